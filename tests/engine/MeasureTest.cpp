// The measurement run: the sample store's arithmetic, whole runs against the
// nginx speed-test server, runs that fail in the ways a line can, and runs
// stopped by the program's end.
#include "Measure.h"
#include "Transfers.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>
#include <process.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "LoopbackFixtures.h"

namespace {

std::mutex ReportsLock;
std::vector<std::pair<int, int>> Reports;

int RecordReport(int32_t code, int32_t value) {
    std::lock_guard<std::mutex> hold(ReportsLock);
    Reports.emplace_back(code, value);
    return 0;
}

struct MeasuredRun {
    MeasureJob job{};
    int result = 0;
    DWORD millis = 0;
    std::vector<std::pair<int, int>> reports;

    MeasuredRun(const std::string& down, const std::string& up, int connections,
                const std::string& down2 = "", double uploadBandwidth = 0.0) {
        job.callback = RecordReport;
        CopyBounded(job.downloadUrl, sizeof job.downloadUrl, 0, down.c_str());
        CopyBounded(job.uploadUrl, sizeof job.uploadUrl, 0, up.c_str());
        CopyBounded(job.downloadUrl2, sizeof job.downloadUrl2, 0, down2.c_str());
        job.downloadConnections = job.uploadConnections = connections;
        job.uploadBandwidthMbps = uploadBandwidth;
        job.downloadMbps = job.uploadMbps = -1.0;
        {
            std::lock_guard<std::mutex> hold(ReportsLock);
            Reports.clear();
        }
        DWORD start = GetTickCount();
        result = static_cast<int>(MeasureThread(&job));
        millis = GetTickCount() - start;
        std::lock_guard<std::mutex> hold(ReportsLock);
        reports = Reports;
    }
    int count(int code) const {
        int n = 0;
        for (auto& r : reports) n += r.first == code;
        return n;
    }
    std::vector<double> rates(int code) const {
        std::vector<double> out;
        for (auto& r : reports)
            if (r.first == code)
                out.push_back(r.second / 1000.0);
        return out;
    }
    int value(int code) const {
        for (auto& r : reports)
            if (r.first == code)
                return r.second;
        return -1;
    }
};

TEST(SampleStore, KeepsTheTenBestAndAveragesGoodSeconds) {
    const struct {
        const char* name;
        std::vector<double> rates;
        double average;
    } cases[] = {
        {"fifteen ticks keep the ten largest",
         {1, 15, 2, 14, 3, 13, 4, 12, 5, 11, 6, 10, 7, 9, 8},
         (6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15) / 10.0},
        {"equal to the smallest does not replace it",
         {5, 5, 5, 5, 5, 5, 5, 5, 5, 1, 1, 1},
         (9 * 5 + 1) / 10.0},
        {"three good seconds give nothing", {9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
        {"four good seconds give their mean", {2, 4, 6, 8, 0, 0, 0}, 5.0},
        {"rates at the floor do not count", {1e-5, 1e-5, 1e-5, 1e-5, 3, 3, 3}, 0.0},
        {"no samples", {}, 0.0},
    };
    for (const auto& c : cases) {
        SampleStore::Reset();
        for (double r : c.rates) SampleStore::Insert(r);
        EXPECT_DOUBLE_EQ(c.average, SampleStore::Average()) << c.name;
    }
    SampleStore::Reset();
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(0u, SampleStore::Current()->ConnectionBytes[i].load());
        EXPECT_EQ(0, SampleStore::Current()->ConnectionFinished[i].load());
    }
}

// A stall in a deep queue and the second that delivers what it held back:
// the pair must not lift the ten best above the line.
TEST(SampleStore, CatchUpSecondsCountAsThePairTheyCloseAndNoMore) {
    const struct {
        const char* name;
        double beforeDip, previous, rate, counted;
    } cases[] = {
        {"catch-up after a stall: the pair's mean", 19.8, 8.8, 30.9, 19.85},
        {"catch-up after a shallow dip: the level before it", 19.8, 17.0, 21.0, 19.8},
        {"no dip before it: counted as measured", 19.8, 19.9, 25.0, 25.0},
        {"a dip that is not caught up: counted as measured", 19.8, 8.8, 12.0, 12.0},
        {"the ramp at the start: rising seconds count whole", 40.0, 90.0, 99.0, 99.0},
        {"the first two seconds: nothing to compare", -1.0, 8.8, 30.9, 30.9},
        {"the first second", -1.0, -1.0, 30.9, 30.9},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.counted, CountedRate(c.beforeDip, c.previous, c.rate)) << c.name;

    // The seconds of one download on a 20 Mbit/s line with a 500 ms queue:
    // steady but for two stalls and their catch-ups. Counted as measured, the
    // ten best would read 21.49 (1.074 of the line).
    const double seconds[] = {19.8, 19.8, 19.8, 8.8,  30.9, 19.8, 19.8, 19.8,
                              14.1, 25.6, 19.8, 19.8, 19.8, 19.8, 19.8};
    SampleStore::Reset();
    double beforeDip = -1.0, previous = -1.0;
    for (double r : seconds) {
        SampleStore::Insert(CountedRate(beforeDip, previous, r));
        beforeDip = previous;
        previous = r;
    }
    EXPECT_NEAR(19.85, SampleStore::Average(), 0.06);
}

// Each upload connection holds its share of the contracted rate for the round
// trip plus the margin; without a usable rate or round trip, the small fixed size.
TEST(UploadSendBuffer, SizedFromTheContractedRateAndTheRoundTrip) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double mbps;
        int connections, roundTripMs, bytes;
    } cases[] = {
        {20, 1, 30, 200000},     // 2.5 MB/s x 80 ms
        {100, 4, 30, 250000},    // 12.5 MB/s x 80 ms / 4
        {2000, 6, 30, 3333333},  // a fast, distant line keeps room to fill it
        {50, 4, 0, 78125},       // loopback: the margin alone
        {1, 6, 0, MinUploadSendBufferBytes},
        {100000, 1, 1000, MaxUploadSendBufferBytes},
        {20, 0, 30, 200000},  // no connection count: one
        {0, 4, 30, UnknownRateSendBufferBytes},
        {-5, 4, 30, UnknownRateSendBufferBytes},
        {inf, 4, 30, UnknownRateSendBufferBytes},
        {std::nan(""), 4, 30, UnknownRateSendBufferBytes},
        {100, 4, -1, UnknownRateSendBufferBytes},  // never connected
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, UploadSendBufferBytes(c.mbps, c.connections, c.roundTripMs))
            << c.mbps << " Mbit/s, " << c.connections << " connections, " << c.roundTripMs << " ms";
}

TEST(SampleStore, ReportedValuesTruncateToKbps) {
    EXPECT_EQ(0, RateToReport(0.0009999));
    EXPECT_EQ(12345, RateToReport(12.3456));
    EXPECT_EQ(999, RateToReport(0.9999999));
    EXPECT_EQ(0, RateToReport(0.0));
    EXPECT_EQ(2147483647, RateToReport(1e12)) << "clamped, not undefined";
}

// A whole run against nginx: fifteen ticks each way, both results good.
TEST(MeasureRunNginx, WholeRunReportsEveryTickAndBothResults) {
    MeasuredRun run("http://127.0.0.1:12347/shmfile/2000", "http://127.0.0.1:12347/upload", 8);
    ASSERT_EQ(0, run.result);
    EXPECT_EQ(15, run.count(DownloadRate));
    EXPECT_EQ(1, run.count(DownloadDone));
    EXPECT_EQ(15, run.count(UploadRate));
    EXPECT_EQ(1, run.count(UploadDone));
    ASSERT_EQ(32u, run.reports.size());
    // In order: the download's ticks and result, then the upload's.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(DownloadRate, run.reports[i].first);
    EXPECT_EQ(DownloadDone, run.reports[15].first);
    for (int i = 16; i < 31; ++i) EXPECT_EQ(UploadRate, run.reports[i].first);
    EXPECT_EQ(UploadDone, run.reports[31].first);

    EXPECT_GT(run.job.downloadMbps, 1.0);
    EXPECT_GT(run.job.uploadMbps, 1.0);
    EXPECT_EQ(RateToReport(run.job.downloadMbps), run.value(DownloadDone));
    EXPECT_EQ(RateToReport(run.job.uploadMbps), run.value(UploadDone));
    EXPECT_NEAR(run.job.downloadMbps, run.value(DownloadDone) / 1000.0, 0.001);
    EXPECT_NEAR(run.job.uploadMbps, run.value(UploadDone) / 1000.0, 0.001);
    EXPECT_GT(run.job.downloadBytes.load(), 0);
    EXPECT_GT(run.job.uploadBytes.load(), 0);
}

TEST(MeasureRunFailures, RefusedEverywhereEndsQuicklyWithZeroResults) {
    MeasuredRun run("http://127.0.0.1:12351/shmfile/2000", "http://127.0.0.1:12351/upload", 8);
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(0.0, run.job.downloadMbps);
    EXPECT_EQ(0.0, run.job.uploadMbps);
    EXPECT_EQ(1, run.count(DownloadRate));
    EXPECT_EQ(1, run.count(UploadRate));
    EXPECT_EQ(0, run.value(DownloadDone));
    EXPECT_EQ(0, run.value(UploadDone));
    EXPECT_EQ(0, run.job.downloadBytes.load());
    EXPECT_EQ(0, run.job.uploadBytes.load());
    EXPECT_EQ(PhaseNotConnected, run.job.downloadFailure.load());
    EXPECT_EQ(PhaseNotConnected, run.job.uploadFailure.load());
    EXPECT_GE(run.millis, 2500u);
    EXPECT_LT(run.millis, 4500u);
}

// A server that takes a short upload body and closes within milliseconds:
// the phase has no rate to give, but it did reach its server, and its bytes
// say so whether or not the connections size their buffers from a contract.
// What a connection's send buffer may still have held when its server went
// is not counted: at most what a buffer of its bound holds (a loopback
// connect, the round trip it is sized by, takes far less than 20 ms).
TEST(MeasureRunFailures, AnUploadCutShortByItsServerStillCountsWhatWent) {
    for (double contracted : {0.0, 50.0}) {
        SCOPED_TRACE(contracted);
        // The download connects (and so gives the upload its round trip) and
        // is closed at once.
        const std::string base = "http://127.0.0.1:12350", path = fixtures::UniquePath("short-up");
        MeasuredRun run(base + fixtures::UniquePath("short-down"), base + path, 2, "", contracted);
        ASSERT_EQ(0, run.result);
        EXPECT_EQ(2, fixtures::RecordedRequests(path).count);
        EXPECT_EQ(0.0, run.job.uploadMbps) << "one second gives no result";
        EXPECT_EQ(PhaseCut, run.job.uploadFailure.load());
        EXPECT_EQ(PhaseCut, run.job.downloadFailure.load()) << "closed without an answer";
        const int64_t heldAtMost = SendBufferMayHold(UploadSendBufferBytes(contracted, 2, 20));
        EXPECT_GE(run.job.uploadBytes.load(), 2 * (256 * 1024 - heldAtMost));
        EXPECT_GT(run.job.uploadBytes.load(), 0) << "the server read more than a send call";
    }
}

// A phase that cannot start fails as not connected, and so does the upload
// that would have gone to its servers: both results are reported, so the
// window always learns how the test ended.
TEST(MeasureRunFailures, UnusableUrlsAndUnknownHostsFailAsNotConnected) {
    const struct {
        std::string down, up;
        int result;
    } cases[] = {
        {"http://127.0.0.1:0/shmfile/2000", "http://127.0.0.1:12351/upload", -1},
        {"http://127.0.0.1:70000/shmfile/2000", "http://127.0.0.1:12351/upload", -1},
        {"", "http://127.0.0.1:12351/upload", -1},
        {"http:///shmfile/2000", "http://127.0.0.1:12351/upload", -1},
        {"http://no-such-host.invalid:12347/shmfile/2000", "http://127.0.0.1:12351/upload", -2},
        {"http://" + std::string(600, 'a') + "/shmfile/2000", "http://127.0.0.1:12351/upload", -2},
        {"http://[::1]:12347/shmfile/2000", "http://127.0.0.1:12351/upload", -2},
    };
    for (const auto& c : cases) {
        MeasuredRun run(c.down, c.up, 4);
        EXPECT_EQ(c.result, run.result) << c.down;
        ASSERT_EQ(2u, run.reports.size()) << c.down;
        EXPECT_EQ(std::make_pair(int{DownloadDone}, 0), run.reports[0]) << c.down;
        EXPECT_EQ(std::make_pair(int{UploadDone}, 0), run.reports[1]) << c.down;
        EXPECT_EQ(PhaseNotConnected, run.job.downloadFailure.load()) << c.down;
        EXPECT_EQ(PhaseNotConnected, run.job.uploadFailure.load()) << c.down;
        EXPECT_EQ(0.0, run.job.downloadMbps);
        EXPECT_EQ(0.0, run.job.uploadMbps);
    }
    // A failure of the upload phase comes after the download's result.
    MeasuredRun run("http://127.0.0.1:12351/shmfile/2000", "http://127.0.0.1:99999/upload", 4);
    EXPECT_EQ(-1, run.result);
    EXPECT_EQ(1, run.count(DownloadDone));
    EXPECT_EQ(1, run.count(UploadDone));
    EXPECT_EQ(PhaseNotConnected, run.job.uploadFailure.load());
}

// The judgement of an ended phase from what each of its connections met:
// one rule for every cause, and connections answered with an error count
// only when no connection carried payload.
TEST(MeasureRunFailures, APhaseThatMeasuredNothingUsableFailsAndSaysWhy) {
    struct Met {
        int connected, status;
        uint64_t bytes;
        int endedByServer;
    };
    const Met ok{1, 200, 9000, 0}, unanswered{1, StatusNone, 9000, 0}, refused{0, 0, 0, 0},
        silent{1, StatusNone, 0, 0}, e404{1, 404, 0, 0}, e503{1, 503, 0, 0},
        e503bytes{1, 503, 9000, 0}, e503closed{1, 503, 9000, 1}, noHttp{1, NotAnHttpAnswer, 0, 0},
        cut{1, 200, 9000, 1}, cutUnanswered{1, StatusNone, 0, 1};
    const struct {
        const char* name;
        std::vector<Met> connections;
        bool upload;
        int ticks;
        double average;
        PhaseFailure failure;
        int status;
    } cases[] = {
        {"measured", {ok, ok, ok, ok}, false, 15, 95.0, PhaseMeasured, 0},
        {"no answer read, but bytes", {unanswered, unanswered}, true, 15, 20.0, PhaseMeasured, 0},
        {"one served, three answered 503",
         {e503bytes, unanswered, e503bytes, e503},
         true,
         15,
         8.0,
         PhaseMeasured,
         0},
        {"some answered 200", {ok, e503, ok, e503}, false, 15, 20.0, PhaseMeasured, 0},
        {"one refused connect", {refused, ok}, false, 15, 20.0, PhaseMeasured, 0},
        {"refused", {refused, refused, refused, refused}, false, 0, 0.0, PhaseNotConnected, 0},
        {"error page", {e404, e404, e404, e404}, false, 0, 0.0, PhaseHttpError, 404},
        {"error page, bytes all the same",
         {e503bytes, e503bytes},
         true,
         15,
         20.0,
         PhaseHttpError,
         503},
        {"the error most met", {e404, e503, refused, e503}, false, 1, 0.0, PhaseHttpError, 503},
        {"an error before a stall", {silent, e503, e503, e503}, false, 3, 0.0, PhaseHttpError, 503},
        {"no HTTP", {noHttp, noHttp}, false, 1, 0.0, PhaseHttpError, NotAnHttpAnswer},
        {"three good seconds", {ok, ok, ok, ok}, false, 15, 0.0, PhaseStalled, 0},
        {"shows as 0.00", {ok, ok, ok, ok}, false, 15, 0.0049, PhaseStalled, 0},
        {"a stall beside errors the server closed",
         {ok, e503closed, e503closed},
         false,
         15,
         0.0,
         PhaseStalled,
         0},
        {"cut before four seconds", {cut, cut, cut, ok}, false, 2, 0.0, PhaseCut, 0},
        {"closed without an answer", {cutUnanswered, cutUnanswered}, false, 1, 0.0, PhaseCut, 0},
        {"a cut beside errors", {cut, e503, e503, e503}, false, 2, 0.0, PhaseCut, 0},
        {"upload ended by its third tick", {cut, cut, cut, cut}, true, 3, 50.0, PhaseCut, 0},
        {"upload ended on its fifth tick", {cut, cut, cut, cut}, true, 4, 50.0, PhaseMeasured, 0},
    };
    for (const auto& c : cases) {
        PhaseBlock phase;
        phase.connections = static_cast<int32_t>(c.connections.size());
        for (size_t i = 0; i < c.connections.size(); ++i) {
            phase.met[i].connected.store(c.connections[i].connected);
            phase.met[i].status.store(c.connections[i].status);
            phase.met[i].endedByServer.store(c.connections[i].endedByServer);
            phase.ConnectionBytes[i].store(c.connections[i].bytes);
        }
        const PhaseJudgement judged = JudgePhase(TallyPhase(phase), c.upload, c.ticks, c.average);
        EXPECT_EQ(c.failure, judged.failure) << c.name;
        EXPECT_EQ(c.status, judged.status) << c.name;
    }
}

TEST(MeasureRunFailures, NoCallbackStillWritesResults) {
    MeasureJob job{};
    strcpy(job.downloadUrl, "http://127.0.0.1:12351/shmfile/2000");
    strcpy(job.uploadUrl, "http://127.0.0.1:12351/upload");
    job.downloadConnections = job.uploadConnections = 2;
    job.downloadMbps = job.uploadMbps = -1;
    EXPECT_EQ(0u, MeasureThread(&job));
    EXPECT_EQ(0.0, job.downloadMbps);
    EXPECT_EQ(0.0, job.uploadMbps);
}

// More than 32 connections requested run 32; a server that answers at once
// and closes ends each phase after its first tick.
TEST(MeasureRunConnections, AtMostThirtyTwoPerPhase) {
    const std::string down = fixtures::UniquePath("count-dl"),
                      up = fixtures::UniquePath("count-ul");
    MeasuredRun run("http://127.0.0.1:12350" + down, "http://127.0.0.1:12350" + up, 40);
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(32, fixtures::RecordedRequests(down).count);
    EXPECT_EQ(32, fixtures::RecordedRequests(up).count);
    EXPECT_EQ(0.0, run.job.downloadMbps);
}

// A second server takes the connections from index 8 up; one that does not
// resolve leaves them all on the first, silently.
TEST(MeasureRunConnections, SecondServerTakesConnectionsFromEightUp) {
    const std::string down = fixtures::UniquePath("two-dl"), up = fixtures::UniquePath("two-ul");
    // Connections use the first URL's port everywhere; nothing listens on
    // 127.0.0.2 at that port, so the second server refuses its four.
    MeasuredRun run("http://127.0.0.1:12350" + down, "http://127.0.0.1:12350" + up, 12,
                    "http://127.0.0.2:12350/shmfile/2000");
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(8, fixtures::RecordedRequests(down).count) << "4 went to the second server";
    EXPECT_EQ(8, fixtures::RecordedRequests(up).count) << "the upload keeps the download's servers";

    const std::string down2 = fixtures::UniquePath("bad2-dl");
    MeasuredRun bad("http://127.0.0.1:12350" + down2, "http://127.0.0.1:12350" + up, 12,
                    "http://no-such-host.invalid/shmfile/2000");
    EXPECT_EQ(0, bad.result);
    EXPECT_EQ(12, fixtures::RecordedRequests(down2).count);
}

// The mean of the ten best of a phase's seconds, as the run makes its
// result (of fewer seconds, their mean).
double BestTenMean(std::vector<double> seconds) {
    std::sort(seconds.rbegin(), seconds.rend());
    seconds.resize(std::min<size_t>(seconds.size(), SampleCount));
    double sum = 0.0;
    for (double s : seconds) sum += s;
    return seconds.empty() ? 0.0 : sum / seconds.size();
}

// What the server counted, in Mbit/s of whole seconds that start `offset`
// slots after its own start.
std::vector<double> SecondsFrom(const fixtures::CountedSlots& counted, size_t offset) {
    std::vector<double> seconds;
    const size_t perSecond = static_cast<size_t>(1000 / counted.slotMs);
    for (size_t at = offset; at + perSecond <= counted.bytes.size(); at += perSecond) {
        long long bytes = 0;
        for (size_t k = at; k < at + perSecond; ++k) bytes += counted.bytes[k];
        seconds.push_back(bytes * 8.0 * RateOverheadFactor / 1e6);
    }
    return seconds;
}

std::string SecondsText(const std::vector<double>& rates) {
    std::string text;
    char one[32];
    for (double r : rates) {
        snprintf(one, sizeof one, "%.2f ", r);
        text += one;
    }
    return text;
}

// A line paced by the counting server, which reads each upload (and sends
// each download) at a steady pace per connection and counts, every 10 ms,
// what it read (or sent). A result counts only what crossed: it is never
// above the server's ten best seconds times the engine's overhead factor
// (within 0.3 %, the two clocks' ticks falling a little apart), and it reads
// the line, not far below it. Where the engine's seconds start on the
// server's clock is not known, and on a busy machine the server's own pace
// comes in bursts that whole seconds of one alignment catch and another does
// not: the server's seconds are taken at the alignment whose ten best are
// highest, the most the engine's could honestly read.
void ExpectPacedLineRead(int connections, int kbitPerConnection, double contractedUploadMbps,
                         double leastShare = 0.95, double mostShare = 1.003) {
    const std::string key = fixtures::UniquePath("paced").substr(1);
    const std::string base = "http://" + std::string(fixtures::CountingServerAddress) + ":" +
                             std::to_string(fixtures::SpeedServerPort) + "/counted/" +
                             std::to_string(kbitPerConnection) + "/";
    MeasuredRun run(base + key + "-down", base + key + "-up", connections, "",
                    contractedUploadMbps);
    ASSERT_EQ(0, run.result);
    const struct {
        const char* name;
        int32_t code;
        double result;
        std::string key;
    } phases[] = {{"download", DownloadRate, run.job.downloadMbps, key + "-down"},
                  {"upload", UploadRate, run.job.uploadMbps, key + "-up"}};
    for (const auto& phase : phases) {
        const fixtures::CountedSlots counted = fixtures::CountedBytes(phase.key);
        ASSERT_GT(counted.slotMs, 0) << phase.name << ": the counting server answered nothing";
        // The server's seconds run on until its connections close: the last,
        // cut short, only lowers nothing among the best.
        std::vector<double> crossed;
        double ceiling = 0.0;
        for (int offset = 0; offset < 1000 / counted.slotMs; ++offset) {
            std::vector<double> seconds = SecondsFrom(counted, static_cast<size_t>(offset));
            const double best = BestTenMean(seconds);
            if (best > ceiling) {
                ceiling = best;
                crossed.swap(seconds);
            }
        }
        // The live seconds are what the ticks read; the result's, made again
        // at the phase's end, are the ten best the run kept (the upload's,
        // the phase that ran last).
        std::string seen = std::string(phase.name) + ": engine " +
                           SecondsText(run.rates(phase.code)) + "\n  server " +
                           SecondsText(crossed);
        if (phase.code == UploadRate)
            seen += "\n  ten best as counted " +
                    SecondsText(std::vector<double>(SampleStore::Samples,
                                                    SampleStore::Samples + SampleCount));
        printf("%s\n  result %.3f, server's ten best %.3f (%.4f of them)\n", seen.c_str(),
               phase.result, ceiling, ceiling > 0 ? phase.result / ceiling : 0.0);
        ASSERT_GE(crossed.size(), 10u) << seen;
        EXPECT_LE(phase.result, ceiling * mostShare) << seen;
        EXPECT_GE(phase.result, ceiling * leastShare) << seen;
    }
}

TEST(MeasureRunPacedContracted, ReadsWhatCrossedAndNoMore) {
    ExpectPacedLineRead(4, 12500, 50.0);
}

TEST(MeasureRunPacedUnknownRate, ReadsWhatCrossedAndNoMore) {
    ExpectPacedLineRead(4, 12500, 0.0);
}

// Four slow connections against a 16 KiB receive window: each upload's send
// buffer refills in bursts whose seconds, read as the bursts fall, alternate
// high and low.
TEST(MeasureRunPacedSlowConnections, ReadsWhatCrossedAndNoMore) {
    ExpectPacedLineRead(4, 5000, 20.0);
}

// One connection, as a line of 5 or 50 Mbit/s is tested, told no contract.
TEST(MeasureRunPacedOneConnection, ReadsWhatCrossedAndNoMore) {
    ExpectPacedLineRead(1, 5000, 0.0);
}

TEST(MeasureRunPacedOneFastConnection, ReadsWhatCrossedAndNoMore) {
    ExpectPacedLineRead(1, 50000, 0.0);
}

// Makes every other thread of this process stand still for stillMs, every
// everyMs, as a busy machine does to a program, until it goes out of scope.
// It allocates only while every thread runs, so a thread held with a lock
// cannot stop it.
class ProcessStalls {
public:
    ProcessStalls(DWORD stillMs, DWORD everyMs) : stillMs_(stillMs), everyMs_(everyMs) {
        thread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Run, this, 0, nullptr));
    }
    ~ProcessStalls() {
        stop_ = true;
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    int count() const { return count_; }

private:
    static unsigned __stdcall Run(void* self) {
        static_cast<ProcessStalls*>(self)->Loop();
        return 0;
    }
    void Loop() {
        while (!stop_) {
            Sleep(everyMs_ - stillMs_);
            std::vector<HANDLE> held;
            held.reserve(256);
            const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
            THREADENTRY32 entry{};
            entry.dwSize = sizeof entry;
            for (BOOL more = Thread32First(snapshot, &entry); more && held.size() < 256;
                 more = Thread32Next(snapshot, &entry)) {
                if (entry.th32OwnerProcessID != GetCurrentProcessId() ||
                    entry.th32ThreadID == GetCurrentThreadId())
                    continue;
                const HANDLE t = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
                if (t)
                    held.push_back(t);
            }
            CloseHandle(snapshot);
            for (HANDLE t : held) SuspendThread(t);
            Sleep(stillMs_);
            for (HANDLE t : held) ResumeThread(t);
            for (HANDLE t : held) CloseHandle(t);
            ++count_;
        }
    }
    const DWORD stillMs_;
    const DWORD everyMs_;
    HANDLE thread_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
};

// A program that stands still for over a second now and then reads, when it
// runs again, all that arrived meanwhile at once, more than one receive
// takes: it counts in the seconds it crossed, not in those it was read. Its
// upload leaves the line idle meanwhile, and the count after the stall is
// spread over the whole time since the one before, idle and busy alike: the
// seconds beside a stall read lower than the server's, so the least share is
// lower here.
TEST(MeasureRunPacedStalledProgram, ReadsWhatCrossedAndNoMore) {
    ProcessStalls stalls(1300, 7000);
    ExpectPacedLineRead(1, 5000, 0.0, 0.9);
    printf("the program stood still %d times\n", stalls.count());
}

// Brief stillnesses, about what the upload's send buffer takes to drain:
// the bytes that crossed meanwhile count over the stillness, not in the
// moments after it, when the sending thread fills its buffer again. Their period is no divisor of a second,
// so they fall across the seconds' boundaries in turn; the line left idle
// meanwhile is why the least share is lower here. The count still leans
// towards the seconds with a stillness: they read about 1 % above the
// server's and the others 1 % below, though what the send buffer holds when
// seen full stays within 2 KB of 87 KB throughout (the host's socket table
// tells), so the count by its size is right at those moments; what lies
// between it and what the server reads (its receive buffer, its pace's
// catching up after a hold-up) moves around each stillness. The ten best
// read up to 0.6 % above the server's here (0.9-1.3 % before the count
// waited out a pause), where a steady line's are held to 0.3 %.
TEST(MeasureRunPacedBriefStalls, ReadsWhatCrossedAndNoMore) {
    ProcessStalls stalls(150, 1700);
    ExpectPacedLineRead(1, 5000, 0.0, 0.9, 1.0075);
    printf("the program stood still %d times\n", stalls.count());
}

// The program's end stops a run in either phase, whatever its server does:
// the run and every connection end within moments, and nothing starts after.
// The stop is for good, so each case runs in a process of its own.
const char StopChildVariable[] = "RATEPROBE_TEST_MEASURE_STOP_CHILD";

const struct {
    const char* name;
    const char* down;
    const char* up;
    int32_t stoppedIn;  // the stop comes after this phase's second tick
} StopCases[] = {
    {"download, mid-transfer", "http://127.0.0.1:12347/shmfile/2000",
     "http://127.0.0.1:12347/upload", DownloadRate},
    // The download is refused at once, so the upload comes soon; its
    // connections go to the download's host.
    {"upload, mid-transfer", "http://127.0.0.1:12351/shmfile/2000", "http://127.0.0.1:12347/upload",
     UploadRate},
    {"download, the server silent", "http://127.78.0.1:12347/shmfile/2000",
     "http://127.78.0.1:12347/upload", DownloadRate},
    {"upload blocked in send, the server reading nothing", "http://127.78.0.1:12351/shmfile/2000",
     "http://127.78.0.1:12347/upload", UploadRate},
};

// Within this of the stop every measurement thread has ended, on a machine
// however loaded: the stop closes their sockets under them, and the run
// sleeps only until it is told.
constexpr DWORD StopBoundMs = 1500;

MeasureJob StopJob;
std::atomic<int32_t> StopPhase{0};
std::atomic<int> TicksInStopPhase{0};
std::atomic<int> ReportsAfterStop{0};

int CountStopReports(int32_t code, int32_t) {
    if (TransfersStopping())
        ++ReportsAfterStop;
    else if (code == StopPhase.load())
        ++TicksInStopPhase;
    return 0;
}

TEST(MeasureStopChild, Scenario) {
    const char* which = getenv(StopChildVariable);
    if (which == nullptr)
        GTEST_SKIP() << "run by MeasureStop in a process of its own";
    const auto& c = StopCases[atoi(which)];
    StopPhase.store(c.stoppedIn);
    StopJob.callback = CountStopReports;
    CopyBounded(StopJob.downloadUrl, sizeof StopJob.downloadUrl, 0, c.down);
    CopyBounded(StopJob.uploadUrl, sizeof StopJob.uploadUrl, 0, c.up);
    StopJob.downloadConnections = StopJob.uploadConnections = 8;
    const uintptr_t thread = _beginthreadex(nullptr, 0, MeasureThread, &StopJob, 0, nullptr);
    ASSERT_NE(0u, thread);
    const HANDLE run = reinterpret_cast<HANDLE>(thread);
    for (DWORD waited = 0; TicksInStopPhase.load() < 2 && waited < 30000; waited += 10) Sleep(10);
    ASSERT_GE(TicksInStopPhase.load(), 2) << "the phase never came";
    const int running = RunningTransferThreads();
    StopTransfers();
    const DWORD stop = GetTickCount();
    while (RunningTransferThreads() > 0 && GetTickCount() - stop < StopBoundMs) Sleep(5);
    const DWORD took = GetTickCount() - stop;
    printf("%s: %d transfer threads before the stop, %d after %lu ms\n", c.name, running,
           static_cast<int>(RunningTransferThreads()), static_cast<unsigned long>(took));
    EXPECT_EQ(9, running) << "the run and its eight connections";
    EXPECT_EQ(0, RunningTransferThreads());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(run, StopBoundMs - std::min(took, StopBoundMs)))
        << "the run has ended";
    Sleep(500);
    EXPECT_EQ(0, RunningTransferThreads()) << "something started after the stop";
    EXPECT_EQ(0, ReportsAfterStop.load());
    CloseHandle(run);
}

TEST(MeasureStop, EveryMeasurementThreadEndsSoonAfterTheProgramsEnd) {
    for (size_t i = 0; i < sizeof StopCases / sizeof StopCases[0]; ++i) {
        const winharness::ChildResult child = winharness::RunSelf(
            "MeasureStopChild.Scenario", StopChildVariable, std::to_string(i).c_str(), 60000);
        EXPECT_TRUE(child.Passed()) << StopCases[i].name << ": finished " << child.finished
                                    << ", exit code " << child.exitCode << "\n"
                                    << child.output;
    }
}

}  // namespace
