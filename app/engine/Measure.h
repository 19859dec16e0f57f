// The measurement run: one thread measures the download rate and then the
// upload rate of the line against a speed-test server. Each phase starts up to
// 32 connections (Connection.h) and lets them run for PhaseSeconds seconds.
// Each connection keeps what crossed in each second of the phase's clock
// (spread over the time since its last count), and at the end of every
// second the run reports that second's rate. Once the phase's connections
// have stopped, each second is made again from the connections that count;
// the ten best of those one-second rates are kept (SampleStore), and their
// mean is the phase's result. Every rate is reported through the job's
// callback as kbit/s.
//
// A phase is judged from what each of its connections met. A connection its
// server answered with an error (or with no HTTP) counts nothing, whenever its
// answer came, and fails nothing while others measure: a phase where some
// connections were refused is measured from those that carried payload. A
// phase fails only when it measured nothing usable, and then says why
// (PhaseFailure): no connection reached the server (or its host did not
// resolve), the server answered every connection that got an answer with
// something other than success and none carried payload, or the phase has no
// rate to show (fewer than four good seconds, a result that would show as
// 0.00 Mbit/s, or an upload that ended before it could be timed) because the
// server cut the connections or went quiet. A failed phase's result is 0.0;
// its report comes as any other's.
//
// The run and every connection are transfers of the program (Transfers.h):
// the program's end stops them within moments, whatever the server does.
#pragma once

#include "Connection.h"

#include <atomic>

// Receives the progress reports on the measurement thread; the result is ignored.
using MeasureProgressFn = int (*)(int32_t code, int32_t value);

// What the start of a test hands to the measurement thread. One process-wide
// record, reused by every test.
struct MeasureJob {
    MeasureProgressFn callback;
    char downloadUrl[512];
    char uploadUrl[512];
    char downloadUrl2[512];  // a second download server, or empty
    char uploadUrl2[512];    // never read by the run
    int32_t downloadConnections;
    int32_t uploadConnections;
    int32_t reserved;
    // The contracted upload rate in Mbit/s, from which the upload connections
    // size their send buffers; 0 (or anything not a positive, finite number)
    // when unknown, and they keep a small fixed buffer.
    double uploadBandwidthMbps;
    double downloadMbps;
    double uploadMbps;
    // The bytes each phase moved in all (but for its connections answered
    // with an error), written by the measurement thread before it reports
    // that phase done (DownloadDone, UploadDone); 0 when the phase never
    // started. A caller reads them from its callback, or after.
    std::atomic<int64_t> downloadBytes;
    std::atomic<int64_t> uploadBytes;
    // Why each phase failed (PhaseFailure; PhaseMeasured when it did not),
    // and the status its server answered when that was why; written before
    // the phase's result is reported.
    std::atomic<int32_t> downloadFailure;
    std::atomic<int32_t> uploadFailure;
    std::atomic<int32_t> downloadStatus;
    std::atomic<int32_t> uploadStatus;
};

enum PhaseFailure : int32_t {
    PhaseMeasured = 0,
    PhaseNotConnected = 1,  // no connection reached the server
    PhaseHttpError = 2,     // the server answered, but not with success (or not with HTTP)
    PhaseStalled = 3,       // connected, but the server sent or took next to nothing
    PhaseCut = 4,           // the server ended the connections before a rate was measured
};

// A result below this shows as 0.00 Mbit/s: no measurement to show.
constexpr double UsableRateFloorMbps = 0.005;
// A phase has a rate only from this many good seconds: the mean of fewer is
// none, and an upload whose connections all ended before this many ticks
// counted could not be timed.
constexpr int MinimumGoodSeconds = 4;

// Each connection's own bytes in each second of a phase's clock: the
// seconds of the phase's result are made from these at its end, once it is
// known which connections count.
struct PhaseSecondsRecord {
    int seconds = 0;  // ticks recorded
    uint64_t bytes[MaxPhaseSeconds][MaxConnections] = {};
};

// Reads the first seconds of the phase's clock, as its first n connections
// have counted them so far, into record.
void ReadSeconds(const PhaseBlock& phase, int n, int seconds, PhaseSecondsRecord* record);

// What an ended phase's connections moved and met, with the one rule for
// what a connection counts applied once to all of it (PhaseBlock::Counts):
// one answered with an error (or with no HTTP) counts nothing, whenever its
// answer came, neither in any second of the result, nor in the phase's
// bytes, nor as payload carried.
struct PhaseTally {
    int connections = 0;
    bool counts[MaxConnections] = {};
    int64_t bytes = 0;           // what the connections that count moved in all
    bool connected = false;      // some connection reached the server
    bool carried = false;        // some connection that counts moved a byte
    bool cut = false;            // the server ended one that counts before its time
    int32_t error = StatusNone;  // the error status most of the others met
};

// The tally of a phase from what each of its connections (its first
// phase.connections entries) met and moved so far.
PhaseTally TallyPhase(const PhaseBlock& phase);

// The rate of second t of the record in Mbit/s, from the connections counts
// marks (of the first n).
double SecondRate(const PhaseSecondsRecord& record, int t, const bool* counts, int n);

// The result of an ended phase: each second's rate made again from the
// connections that count, offered to the sample store as the ticks offer
// them (CountedRate), and the store's Average.
double PhaseResult(const PhaseSecondsRecord& record, const PhaseTally& tally);

// How an ended phase is judged: measured, or why it failed, with the status
// its server answered when that was why (NotAnHttpAnswer for no HTTP).
struct PhaseJudgement {
    PhaseFailure failure = PhaseMeasured;
    int32_t status = 0;
};

// The judgement of an ended phase: its tally, the tick counter at the end of
// its loop and its result.
PhaseJudgement JudgePhase(const PhaseTally& tally, bool upload, int ticks, double average);

// The first argument of the progress callback.
enum MeasureCode : int32_t {
    DownloadRate = 16,  // after every tick of the download phase
    UploadRate = 32,    // after every tick of the upload phase
    DownloadDone = 48,  // end of the download phase: downloadMbps
    UploadDone = 64,    // end of the upload phase: uploadMbps
};

// Each rate counts every byte moved in the second, scaled by this factor for
// the protocol overhead below the payload.
constexpr double RateOverheadFactor = 1.0373;
constexpr int SampleCount = 10;

// Engine state, process-wide and reused by every run. The measurement thread
// (or the start of a test, for the bind addresses) writes these before the
// connections of a phase start; when it starts them it copies them into the
// phase's PhaseBlock, which is all the connections read.
extern std::atomic<int32_t> PhaseSeconds;
extern std::atomic<int32_t> IsUploadPhase;
extern char CurrentUrl[512];
extern UrlParts PrimaryUrlParts;
extern UrlParts SecondaryUrlParts;
extern uint32_t PrimaryTarget;    // network byte order; connections 0 to 7
extern uint32_t SecondaryTarget;  // network byte order; connections 8 and above
extern char BindAddress0[16];
extern char BindAddress1[16];

// The counters and flags of the current phase, and the phase's one-second samples.
struct SampleStore {
    static double Samples[SampleCount];

    // Clears the samples and gives the next phase fresh counters and flags.
    static void Reset();
    // Clears the samples only.
    static void ClearSamples();
    // Keeps the ten largest rates: replaces the first of the smallest samples
    // when x is strictly greater.
    static void Insert(double x);
    // Mean of the samples above 1e-5 Mbit/s when there are MinimumGoodSeconds
    // or more, else 0.0.
    static double Average();

    // The current phase's counters (never null after the first Reset).
    static PhaseBlock* Current();
};

// The rate a tick offers to the sample store. A second that follows a dip
// (previous below beforeDip) and rises above the rate before the dip mostly
// delivers what the dip held back: after a loss in a deep queue the
// connections deliver nothing for a while and then everything at once. Such a
// second counts as no more than the mean of the dip and itself, and no less
// than the rate before the dip. Negative arguments are seconds not yet seen.
double CountedRate(double beforeDip, double previous, double rate);

// Thread procedure (started detached with _beginthreadex, argument a MeasureJob*).
// 0 after both phases; -1 when a phase's URL is unusable; -2 when its host does
// not resolve; -3 when the program's end stopped it (StopTransfers), which
// is reported no further. A phase that cannot start fails as not connected,
// and so does the upload after it: both results are reported all the same.
unsigned __stdcall MeasureThread(void* job);

// Converts a rate in Mbit/s to the callback's kbit/s value (truncated toward zero).
int32_t RateToReport(double mbps);
