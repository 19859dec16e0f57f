// The arithmetic and the texts of one test, kept apart from the window so
// they can be checked without one: the connection counts chosen from the
// contracted bandwidths, the list of adapters a gigabit line binds to, the
// verdict, the texts of the live rate, the progress, the result page and the
// side panel, and the per-second rate log kept for the upload.
#pragma once

#include "Adapters.h"
#include "Measure.h"

#include <string>
#include <vector>

// Connection counts for the contracted bandwidths in Mbit/s.
int DownloadConnectionsFor(double downMbps);
int UploadConnectionsFor(double upMbps);

// Lines above this many Mbit/s (strictly) spread over up to two adapters.
constexpr double AdapterChoiceThreshold = 1000.0;

// The adapters a gigabit test binds to: the text of the notice that lists
// every adapter with a gateway and an address, and the first two addresses.
struct AdapterChoice {
    std::string text;
    std::string first;
    std::string second;
};
AdapterChoice ChooseAdapters(const std::vector<NicRecord>& adapters);

// The verdict for the measured and the contracted rates, or "" when a
// contracted rate is not above 0 (no verdict then).
std::string VerdictText(double downMbps, double upMbps, double contractedDown, double contractedUp);

// Appends "%0.1f|" of mbps to a per-second log of size bytes while it holds
// at most LogAppendLimit characters; the text is cut at the field, never
// written past it.
constexpr size_t RateLogAppendLimit = 246;
void AppendRateSample(char* log, size_t size, double mbps);

// Codes of the engine's progress reports that the window shows.
enum : int { LiveDownloadCode = 16, LiveUploadCode = 32, FinishedCode = 64 };
// "即时下载速度: …" or "即时上传速度: …" of the rate in Mbit/s.
std::string LiveRateText(int code, double mbps);

// Phases of the progress display.
enum ProgressPhase : int { ProgressBetween = 0, ProgressDownload = 1, ProgressUpload = 2 };
// "下载测速进度:k%" / "上传测速进度:k%"; "" between the phases.
std::string ProgressText(int phase, int percent);

// How each phase of a test ended: measured, or why it failed (PhaseFailure),
// with the HTTP status its server answered when that was why.
struct PhaseOutcome {
    int failure = PhaseMeasured;
    int status = 0;
};
struct TestOutcome {
    PhaseOutcome download;
    PhaseOutcome upload;
    bool Failed() const {
        return download.failure != PhaseMeasured || upload.failure != PhaseMeasured;
    }
};
// Result page texts. A rate is shown with two decimals, at most
// MaxShownMbps (the largest rate the engine's reports carry), so the longest
// text is known and fits its label; a failed phase shows what failed in
// place of a rate, and when both failed alike, the page says only that.
constexpr double MaxShownMbps = 2147483.647;
std::string ResultSpeedText(double downMbps, double upMbps, TestOutcome outcome = {});
// What stands in place of the verdict when a phase failed: what failed and
// why, then what to do, never the user's computer; "" when both phases
// measured.
std::string FailureText(TestOutcome outcome);
// What failed, for the operator's failureValue: "" for a measured test, else
// "<phase>-<cause>" of each failed phase, joined by ",": phase "download" or
// "upload"; cause "noconnect", "http<status>" (or "http" for an answer that
// was no HTTP), "stalled" or "cut".
std::string FailureValue(TestOutcome outcome);
std::string ResultBandwidthText(const char* down, const char* up);
// "down/up Mbps", or " - " without both bandwidths.
std::string AccountBandwidthText(const char* down, const char* up);
std::string DelayText(unsigned ms);
// Whether an answered bandwidth is one: a whole decimal number above 0 and
// finite, blanks around it allowed. Anything else is no bandwidth.
bool IsBandwidth(const char* text);
// The account panel's words while its retry waits after too many failed
// lookups in a row.
std::string RetryWaitText(int failedLookups, unsigned pauseSeconds);

// Side panel texts.
std::string CpuInfoText(unsigned processors, unsigned maxMhz);
std::string CpuLoadText(double loadPercent);
std::string MemoryText(unsigned long long totalBytes);
std::string MemoryFreeText(unsigned memoryLoad);
std::string WanSpeedText(double mbps);
// The connection type of a WAN adapter's interface type: the panel text and
// the code reported with each result (0 wireless, 1 wired or dial-up, 2 other).
struct ConnectionKind {
    const char* text;
    int code;
};
ConnectionKind ConnectionKindFor(unsigned ifType);
