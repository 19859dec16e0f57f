// Answers read as HTTP reads them: interim answers passed over, a status of
// three digits and no other, a status line its server left unfinished read as
// a stall; and whole runs against servers that answer so, or that serve one
// connection and refuse the others (tests/fixtures/answers), or whose limit
// comes mid-phase (tests/fixtures/lateanswers).
#include "Measure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackFixtures.h"

namespace {

TEST(StatusLineReader, PassesOverInterimAnswersAndReadsThreeDigitsOnly) {
    const struct {
        std::vector<std::string> pieces;
        bool ended;
        int status;
    } cases[] = {
        {{"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n"}, false, 200},
        {{"HTTP/1.1 100 Contin", "ue\r\nX-A: b\r", "\n\r", "\nHTTP/1.0 204 x"}, false, 204},
        {{"HTTP/1.1 100\n\nHTTP/1.1 102 x\r\n\r\nHTTP/1.1 404 Not Found"}, false, 404},
        {{"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 503\r\n"}, false, 503},
        {{"HTTP/1.1 100 Continue\r\n\r\n"}, false, StatusPending},
        {{"HTTP/1.1 100 Continue\r\n\r\n"}, true, StatusPending},
        {{"HTTP/1.1 100 Continue\r\nHTTP/1.1 200 OK\r\n"}, false, StatusPending},
        {{"HTTP/1.1 2000000000000 x\r\n"}, false, NotAnHttpAnswer},
        {{"HTTP/1.1 200", "0 OK\r\n"}, false, NotAnHttpAnswer},
        {{"HTTP/1.1 200x"}, false, NotAnHttpAnswer},
        {{"HTTP/1.1 200\r\n"}, false, 200},
        {{"HTTP/1.1 200\n"}, false, 200},
        {{"HTTP/1.1 200"}, false, StatusPending},
        {{"HTTP/1.1 200"}, true, 200},
        {{"HTTP/1.1 2"}, false, StatusPending},
        {{"HTTP/1.1 20\r\n"}, false, NotAnHttpAnswer},
    };
    for (const auto& c : cases) {
        std::string all;
        StatusLineReader reader;
        for (const std::string& piece : c.pieces) {
            reader.Feed(piece.data(), static_cast<int>(piece.size()));
            all += piece + "|";
        }
        if (c.ended)
            reader.Ended();
        EXPECT_EQ(c.status, reader.Status()) << all << (c.ended ? " (ended)" : "");
    }
}

std::mutex RatesLock;
std::vector<int> Rates;

int KeepRate(int32_t code, int32_t value) {
    std::lock_guard<std::mutex> hold(RatesLock);
    if (code == DownloadRate || code == UploadRate)
        Rates.push_back(value);
    return 0;
}

// A whole run of four connections each way against one of the answering
// servers, its per-second reports as text.
struct AnswersRun {
    MeasureJob job{};
    std::string seconds;

    explicit AnswersRun(const char* server) {
        WSADATA wsa;
        WSAStartup(0x202, &wsa);
        const std::string base = std::string("http://") + server + ":12347";
        job.callback = KeepRate;
        const std::string down = base + fixtures::UniquePath("answers-dl"),
                          up = base + fixtures::UniquePath("answers-ul");
        CopyBounded(job.downloadUrl, sizeof job.downloadUrl, 0, down.c_str());
        CopyBounded(job.uploadUrl, sizeof job.uploadUrl, 0, up.c_str());
        job.downloadConnections = job.uploadConnections = 4;
        job.downloadMbps = job.uploadMbps = -1.0;
        {
            std::lock_guard<std::mutex> hold(RatesLock);
            Rates.clear();
        }
        EXPECT_EQ(0u, MeasureThread(&job));
        std::lock_guard<std::mutex> hold(RatesLock);
        for (int r : Rates) seconds += std::to_string(r / 1000.0) + " ";
    }
};

// 8 Mbit/s a served connection, as the engine counts it.
const double OneServed = 8.0 * RateOverheadFactor;

// A phase in which some connection carried payload is measured from those
// alone, and one that measured nothing says why.
TEST(MeasureRunAnswers, ServedInPartInterimAnswersAndMalformedStatusLines) {
    const struct {
        const char* name;
        const char* server;
        PhaseFailure failure;
        int status;
        double mbps;  // each phase's result
    } cases[] = {
        {"one of four served, three answered 503", "127.79.0.1", PhaseMeasured, 0, OneServed},
        {"100 Continue before the answer", "127.79.0.2", PhaseMeasured, 0, 4 * OneServed},
        {"a status of thirteen digits", "127.79.0.3", PhaseHttpError, NotAnHttpAnswer, 0.0},
        {"a status line cut short, then silence", "127.79.0.4", PhaseStalled, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnswersRun run(c.server);
        SCOPED_TRACE("seconds: " + run.seconds);
        EXPECT_EQ(c.failure, run.job.downloadFailure.load());
        EXPECT_EQ(c.failure, run.job.uploadFailure.load());
        EXPECT_EQ(c.status, run.job.downloadStatus.load());
        EXPECT_EQ(c.status, run.job.uploadStatus.load());
        EXPECT_NEAR(c.mbps, run.job.downloadMbps, c.mbps * 0.1);
        EXPECT_NEAR(c.mbps, run.job.uploadMbps, c.mbps * 0.1);
    }
}

// Two of four upload connections carry payload for 2 s and are then answered
// 503, beside two served throughout: those two count nothing, in the result
// as in the phase's bytes, whichever second their answer came in. The
// result is the two served connections' line, and not below what the
// phase's byte total gives over its fifteen seconds (the ten best seconds of
// a busy machine's uneven ones read a little above their mean, never below).
TEST(MeasureRunAnswers, AConnectionAnsweredWithAnErrorCountsNothingWheneverItsAnswerCame) {
    AnswersRun run("127.80.0.1");
    SCOPED_TRACE("seconds: " + run.seconds);
    EXPECT_EQ(PhaseMeasured, run.job.uploadFailure.load());
    const double fromBytes = static_cast<double>(run.job.uploadBytes.load()) * 8.0 *
                             RateOverheadFactor / (DefaultPhaseSeconds * 1e6);
    printf("upload result %.2f Mbit/s, its bytes %lld (%.2f Mbit/s)\n", run.job.uploadMbps,
           static_cast<long long>(run.job.uploadBytes.load()), fromBytes);
    EXPECT_GE(run.job.uploadMbps, fromBytes * 0.97);
    EXPECT_NEAR(2 * OneServed, run.job.uploadMbps, 2 * OneServed * 0.03);
    EXPECT_NEAR(4 * OneServed, run.job.downloadMbps, 4 * OneServed * 0.03);
}

}  // namespace
