// The web-service client against the loopback services of
// tests/fixtures/webservice: the lookup with each answer shape, the
// transfers' certificate checks and cuts, and both forms of the result
// upload, read back from the service's recordings.
#include "EngineConfig.h"
#include "Transfers.h"
#include "WebFixture.h"
#include "WebService.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <process.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using webfixture::Request;

const char LookupFile[] = "getServerIps.php";
const char AccountFile[] = "getAccessNum.do";
const char ContentType[] = "application/json; charset=UTF-8";
const char Accept[] = "application/json, text/javascript, */*; q=0.01";
const char City[] = "\xE5\xB9\xBF\xE5\xB7\x9E";  // UTF-8, as the service sends it

std::string delivered;
int deliveries = 0;
void Deliver(const char* answer) {
    delivered = answer;
    ++deliveries;
}

std::string WebUrl(unsigned short port, const std::string& pathAndQuery) {
    return "https://" + webfixture::LaneAddress() + ":" + std::to_string(port) + "/" + pathAndQuery;
}

// "<prefix><n><suffix>" with n a number from 0 to 32767.
bool MatchesRand(const std::string& text, const std::string& prefix, const std::string& suffix) {
    if (text.size() <= prefix.size() + suffix.size() ||
        text.compare(0, prefix.size(), prefix) != 0 ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    std::string n = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    return n.size() <= 5 && n.find_first_not_of("0123456789") == std::string::npos &&
           std::stoi(n) <= 32767;
}

// A working directory of its own, so speed.log can be read back.
class ScratchDirectory {
public:
    ScratchDirectory() {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        path_ = std::string(temp) + "rateprobe-web-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount());
        CreateDirectoryA(path_.c_str(), nullptr);
        GetCurrentDirectoryA(sizeof previous_, previous_);
    }
    ~ScratchDirectory() {
        SetCurrentDirectoryA(previous_);
        DeleteFileA(LogPath().c_str());
        RemoveDirectoryA(path_.c_str());
    }
    void Enter() { SetCurrentDirectoryA(path_.c_str()); }
    const std::string& Path() const { return path_; }
    std::string LogPath() const { return path_ + "\\speed.log"; }
    std::string Log() const {
        std::ifstream in(LogPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string path_;
    char previous_[MAX_PATH] = "";
};

class WebServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(webfixture::Lane(), 0) << "the webservice fixture is not running";
        ASSERT_TRUE(webfixture::ResetLane());
        DebugMode = 0;
    }
    void TearDown() override { DebugMode = 0; }
};

class WebServiceLookup : public WebServiceTest {};
class WebServiceTransfer : public WebServiceTest {};
class WebServiceUpload : public WebServiceTest {};

void ExpectLookupRequest(const Request& r) {
    EXPECT_EQ(r.port, webfixture::WebPort);
    EXPECT_EQ(r.method, "GET");
    EXPECT_TRUE(MatchesRand(r.target, "/getServerIps.php?rand=", "&ip_real=&port_real=0"))
        << r.target;
}

void ExpectAccountRequest(const Request& r) {
    EXPECT_EQ(r.port, webfixture::AccountPort);
    EXPECT_EQ(r.method, "POST");
    EXPECT_TRUE(MatchesRand(r.target, "/zq_Sys/ZqController/getAccessNum.do?rand=", ""))
        << r.target;
    EXPECT_EQ(r.body, "{\"ip\":\"\"}");
    EXPECT_EQ(r.Header("Content-Type"), ContentType);
    EXPECT_EQ(r.Header("Accept"), Accept);
}

TEST_F(WebServiceLookup, EachAnswerShape) {
    const std::string account = R"({"account":"gz1234","city":")" + std::string(City) + R"("})";
    const std::string fromAccountService = R"({"account":"acc9","cirName":"LINE-7"})";
    struct {
        const char* what;
        std::string web;
        int webDelay;
        std::string accountService;
        int accountDelay;
        bool fallback;
        std::string expected;
    } const cases[] = {
        {"an account", account, 0, fromAccountService, 0, false, account},
        {"a byte-order mark", "\xEF\xBB\xBF" + account, 0, fromAccountService, 0, false, account},
        {"not JSON", "<html>busy</html>", 0, fromAccountService, 0, false, "<html>busy</html>"},
        {"empty", "", 0, fromAccountService, 0, true, fromAccountService},
        {"no account", R"({"account":null,"city":"x"})", 0, fromAccountService, 0, true,
         fromAccountService},
        {"both empty", "", 0, "", 0, true, ""},
        // The web service passes the 3-second limit: -1, then the fallback.
        {"slow", account, 8000, fromAccountService, 0, true, fromAccountService},
        // The account service fails: the web service's answer stays.
        {"slow fallback", R"({"account":null})", 0, fromAccountService, 8000, true,
         R"({"account":null})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(webfixture::ResetLane());
        ASSERT_TRUE(webfixture::SetAnswer(LookupFile, c.web, c.webDelay));
        ASSERT_TRUE(webfixture::SetAnswer(AccountFile, c.accountService, c.accountDelay));
        deliveries = 0;
        DWORD start = GetTickCount();
        EXPECT_EQ(ServerApiThread(reinterpret_cast<void*>(&Deliver)), 0u);
        DWORD elapsed = GetTickCount() - start;
        EXPECT_EQ(deliveries, 1);
        EXPECT_EQ(delivered, c.expected);
        EXPECT_STREQ(ServerAnswer, c.expected.c_str());
        // One transfer waits out the program's 3-second limit, the other is
        // quick: a longer limit (or none) ends past 4 seconds.
        if (c.webDelay || c.accountDelay) {
            EXPECT_GE(elapsed, 2900u);
            EXPECT_LT(elapsed, 4000u) << "the wait outlived the 3-second limit";
        }

        std::vector<Request> requests = webfixture::Requests();
        ASSERT_EQ(requests.size(), c.fallback ? 2u : 1u);
        ExpectLookupRequest(requests[0]);
        if (c.fallback)
            ExpectAccountRequest(requests[1]);
    }
}

TEST_F(WebServiceLookup, NoHandlerAndLongAnswers) {
    // Without a handler the lookup still runs and fills ServerAnswer.
    ASSERT_TRUE(webfixture::SetAnswer(LookupFile, R"({"account":"gz1"})"));
    EXPECT_EQ(ServerApiThread(nullptr), 0u);
    EXPECT_STREQ(ServerAnswer, R"({"account":"gz1"})");

    // A 10 KB answer keeps its first 1023 characters.
    std::string big;
    while (big.size() < 10240) big += "{\"account\":\"" + std::to_string(big.size()) + "\"},";
    ASSERT_TRUE(webfixture::SetAnswer(LookupFile, big));
    ServerApiThread(reinterpret_cast<void*>(&Deliver));
    EXPECT_EQ(delivered, big.substr(0, ServerAnswerSize - 1));
}

TEST_F(WebServiceLookup, DebugModeLogsTheAccountServiceBody) {
    ScratchDirectory dir;
    dir.Enter();
    DebugMode = 1;
    ASSERT_TRUE(webfixture::SetAnswer(LookupFile, ""));
    ServerApiThread(nullptr);
    ServerApiThread(nullptr);
    // No line end: the next log text follows on the same line.
    EXPECT_EQ(dir.Log(), "{\"ip\":\"\"}{\"ip\":\"\"}");
    ASSERT_TRUE(webfixture::SetAnswer(LookupFile, R"({"account":"gz1"})"));
    ServerApiThread(nullptr);
    EXPECT_EQ(dir.Log(), "{\"ip\":\"\"}{\"ip\":\"\"}");
}

TEST_F(WebServiceTransfer, CertificatesAreVerified) {
    ASSERT_TRUE(webfixture::SetAnswer("probe.php", "fine"));
    char out[64] = "untouched";
    EXPECT_EQ(HttpGet(WebUrl(webfixture::WebPort, "probe.php").c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out, "fine");

    for (unsigned short port : {webfixture::UnknownCaPort, webfixture::WrongNamePort}) {
        strcpy(out, "untouched");
        testing::internal::CaptureStderr();
        EXPECT_EQ(HttpGet(WebUrl(port, "probe.php").c_str(), out, sizeof out), -1) << port;
        std::string err = testing::internal::GetCapturedStderr();
        const std::string prefix = "curl_easy_perform() failed: ";
        EXPECT_EQ(err.compare(0, prefix.size(), prefix), 0) << err;
        EXPECT_EQ(err.back(), '\n');
        EXPECT_STREQ(out, "untouched");
    }
    // Only the test CA's certificate was answered.
    std::vector<Request> requests = webfixture::Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].port, webfixture::WebPort);
}

// Lookups and uploads overlap: transfers on many threads at once, each
// setting up and releasing libcurl's global state around its own.
TEST_F(WebServiceTransfer, ConcurrentTransfers) {
    ASSERT_TRUE(webfixture::SetAnswer("probe.php", "fine"));
    const std::string url = WebUrl(webfixture::WebPort, "probe.php");
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2; ++i) {
                char out[16] = "";
                if (HttpGet(url.c_str(), out, sizeof out) == 0 && strcmp(out, "fine") == 0)
                    ++good;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(good.load(), 12);
    EXPECT_EQ(webfixture::Requests().size(), 12u);
}

// A child that ended the way the program ends (EndProgram): by itself, with
// 0, saying that none of its transfers was running, its own checks passed.
::testing::AssertionResult EndedWithNoTransferRunning(const winharness::ChildResult& child) {
    const std::string said = "transfer threads at end: ";
    const size_t at = child.output.find(said);
    if (child.finished && child.exitCode == 0 && at != std::string::npos &&
        child.output.compare(at + said.size(), 2, "0\r") == 0 &&
        child.output.find("[  FAILED  ]") == std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "finished " << child.finished << ", exit code " << child.exitCode << "\n"
           << child.output;
}

// The program ends while eight threads are in HTTPS transfers (a window
// closed while its reports go out), half of them quick ones one after the
// other, half waiting for a service slow to answer: its end stops them, and
// the process ends with none running, so its teardown never meets a thread
// inside one.
const char ExitChildVariable[] = "RATEPROBE_TEST_EXIT_CHILD";

class TransfersAtExitChild : public WebServiceTest {};

// Plain data: the threads read it while the process's objects are destroyed.
char ExitChildUrls[2][256];
std::atomic<int> ExitChildTransfers{0};

unsigned __stdcall TransferUntilStopped(void* url) {
    TransferThread transfers;
    while (!TransfersStopping()) {
        char out[16] = "";
        HttpGet(static_cast<const char*>(url), out, sizeof out);
        ++ExitChildTransfers;
    }
    return 0;
}

TEST_F(TransfersAtExitChild, Scenario) {
    if (getenv(ExitChildVariable) == nullptr)
        GTEST_SKIP() << "run by TransfersAtExit in a process of its own";
    ASSERT_TRUE(webfixture::SetAnswer("probe.php", "fine"));
    ASSERT_TRUE(webfixture::SetAnswer("slow.php", "fine", 60000));
    int t = 0;
    for (const char* file : {"probe.php", "slow.php"}) {
        snprintf(ExitChildUrls[t], sizeof ExitChildUrls[t], "%s",
                 WebUrl(webfixture::WebPort, file).c_str());
        for (int i = 0; i < 4; ++i) {
            const uintptr_t thread =
                _beginthreadex(nullptr, 0, TransferUntilStopped, ExitChildUrls[t], 0, nullptr);
            ASSERT_NE(thread, 0u);
            CloseHandle(reinterpret_cast<HANDLE>(thread));
        }
        ++t;
    }
    // The program ends while the threads are in the middle of their
    // transfers: the quick ones have made a few each, and the slow ones
    // (which give up after the lookups' 3 seconds and ask again, all four
    // together) have just asked afresh, so each has seconds left to wait.
    auto slowOnes = [] {
        int n = 0;
        for (const Request& q : webfixture::Requests()) n += q.target == "/slow.php";
        return n;
    };
    while (ExitChildTransfers.load() < 16) Sleep(10);
    // The next whole round of them after the one under way now.
    const int fresh = (slowOnes() + 3) / 4 * 4 + 4;
    for (DWORD start = GetTickCount(); slowOnes() < fresh && GetTickCount() - start < 10000;)
        Sleep(10);
    const DWORD stop = GetTickCount();
    StopTransfers();
    EXPECT_TRUE(WaitForTransfers(TransfersEndWaitMs));
    printf("the transfers ended %lu ms after the stop\n",
           static_cast<unsigned long>(GetTickCount() - stop));
    if (!HasFailure())
        EndProgram(0);
}

TEST(TransfersAtExit, TheProcessEndsCleanly) {
    for (int round = 1; round <= 4; ++round) {
        const winharness::ChildResult child =
            winharness::RunSelf("TransfersAtExitChild.Scenario", ExitChildVariable, "1", 30000);
        EXPECT_TRUE(EndedWithNoTransferRunning(child)) << "round " << round;
        const size_t said = child.output.find("the transfers ended");
        if (said != std::string::npos)
            printf("round %d: %s", round, child.output.substr(said).c_str());
    }
}

// A report and a lookup whose services keep them waiting (silent, or stuck
// in the TLS handshake) end soon after the program's end stops them, and no
// transfer starts after the stop.
const char StopChildVariable[] = "RATEPROBE_TEST_STOP_CHILD";
// Far more than a stop takes, and still within the program's end's wait.
constexpr DWORD StopBoundMs = 1500;

class TransfersStopChild : public WebServiceTest {};

ResultRecord OrdinaryResult();
ResultRecord StopChildRecord;

unsigned __stdcall LookupThread(void*) {
    return ServerApiThread(nullptr);
}

unsigned __stdcall ReportThread(void*) {
    return ResultUploadThread(&StopChildRecord);
}

TEST_F(TransfersStopChild, Scenario) {
    char kind[16] = "";
    if (GetEnvironmentVariableA(StopChildVariable, kind, sizeof kind) == 0)
        GTEST_SKIP() << "run by TransfersStop in a process of its own";
    const bool midTls = strcmp(kind, "midtls") == 0;
    if (midTls) {
        // A server that takes the connection, reads and never answers (the
        // stalling one of tests/fixtures/badservers): the TLS handshake
        // never ends. The host is read on first use, still to come here.
        SetEnvironmentVariableA("RATEPROBE_WEB_SERVICE_HOST", "127.78.0.1:12347");
        // The system's certificates are read by a first transfer that gets
        // through (see WebService.cpp), not within the handshakes stopped here.
        char out[16] = "";
        ASSERT_EQ(HttpGet(WebUrl(webfixture::WebPort, "probe.php").c_str(), out, sizeof out), 0);
    } else {
        for (const char* file : {"getServerIps.php", "proxy_result.s92.php", "proxy_result.php"})
            ASSERT_TRUE(webfixture::SetAnswer(file, "", 60000));
    }
    StopChildRecord = OrdinaryResult();
    for (auto procedure : {LookupThread, ReportThread}) {
        const uintptr_t thread = _beginthreadex(nullptr, 0, procedure, nullptr, 0, nullptr);
        ASSERT_NE(thread, 0u);
        CloseHandle(reinterpret_cast<HANDLE>(thread));
    }
    // The lookup and both copies of the report are under way: their
    // requests have reached the service, or they are in the handshake.
    const size_t waiting = midTls ? 1u : 3u;  // mid-TLS: the first transfer's
    for (DWORD start = GetTickCount();
         webfixture::Requests().size() < waiting && GetTickCount() - start < 10000;)
        Sleep(20);
    ASSERT_EQ(webfixture::Requests().size(), waiting);
    Sleep(midTls ? 1000 : 300);
    // The lookup's thread, the report's and its second copy's.
    EXPECT_EQ(RunningTransferThreads(), 3);

    const DWORD stop = GetTickCount();
    StopTransfers();
    while (RunningTransferThreads() > 0 && GetTickCount() - stop < 10000) Sleep(5);
    const DWORD took = GetTickCount() - stop;
    EXPECT_EQ(RunningTransferThreads(), 0);
    EXPECT_LT(took, StopBoundMs);
    printf("%s: the transfers ended %lu ms after the stop\n", kind,
           static_cast<unsigned long>(took));

    // Nothing starts after the stop.
    const size_t before = webfixture::Requests().size();
    ServerApiThread(nullptr);
    ResultRecord later = OrdinaryResult();
    EXPECT_EQ(ResultUploadThread(&later), 0u);
    char out[16] = "";
    EXPECT_EQ(HttpGet(WebUrl(webfixture::WebPort, "probe.php").c_str(), out, sizeof out), -1);
    EXPECT_EQ(webfixture::Requests().size(), before);
    if (!HasFailure())
        EndProgram(0);
}

TEST(TransfersStop, EachTransferEndsSoonAfterTheStop) {
    for (const char* kind : {"silent", "midtls"}) {
        const winharness::ChildResult child =
            winharness::RunSelf("TransfersStopChild.Scenario", StopChildVariable, kind, 60000);
        EXPECT_TRUE(EndedWithNoTransferRunning(child)) << kind;
        const size_t said = child.output.find(std::string(kind) + ": the transfers ended");
        if (said != std::string::npos)
            printf("%s",
                   child.output.substr(said, child.output.find('\n', said) + 1 - said).c_str());
    }
}

TEST_F(WebServiceTransfer, LongAnswersAreCut) {
    std::string big;
    for (int i = 0; big.size() < 10240; ++i) big += "line " + std::to_string(i) + "\n";
    ASSERT_TRUE(webfixture::SetAnswer("big.php", big));
    ASSERT_TRUE(webfixture::SetAnswer("big.do", big));

    static char out[8192];
    EXPECT_EQ(HttpGet(WebUrl(webfixture::WebPort, "big.php").c_str(), out, sizeof out), 0);
    EXPECT_EQ(std::string(out), big.substr(0, HttpGetCollectSize - 1));
    EXPECT_EQ(HttpGet(WebUrl(webfixture::WebPort, "big.php").c_str(), out, 100), 0);
    EXPECT_EQ(std::string(out), big.substr(0, 99));
    EXPECT_EQ(HttpGet(WebUrl(webfixture::WebPort, "big.php").c_str(), nullptr, 0), 0);

    char answer[ServerAnswerSize];
    std::string url = "http://" + webfixture::LaneAddress() + ":8000/big.do";
    EXPECT_EQ(JsonPost("{}", url.c_str(), answer), 0);
    EXPECT_EQ(std::string(answer), big.substr(0, ServerAnswerSize - 1));
}

TEST(WriteCallback, CollectsCutsAndDropsTheOpeningMark) {
    struct {
        const char* what;
        std::vector<std::string> pieces;
        size_t size;
        std::string expected;
    } const cases[] = {
        {"pieces", {"ab", "cd", "e"}, 16, "abcde"},
        {"opening mark", {"\xEF\xBB\xBF{}", "x"}, 16, "{}x"},
        {"mark alone", {"\xEF\xBB\xBF", "{}"}, 16, "{}"},
        {"mark later on", {"a", "\xEF\xBB\xBF"}, 16, "a\xEF\xBB\xBF"},
        {"NUL ends a piece", {std::string("ab\0cd", 5), "ef"}, 16, "abef"},
        {"cut", {"0123456789", "abcdef"}, 8, "0123456"},
        {"full", {"0123456", "7"}, 8, "0123456"},
    };
    for (const auto& c : cases) {
        std::string storage(c.size, '\0');
        CollectBuffer buffer{&storage[0], c.size, 0};
        for (const std::string& piece : c.pieces) {
            std::string copy = piece;
            EXPECT_EQ(WriteCallback(&copy[0], 1, copy.size(), &buffer), copy.size()) << c.what;
        }
        EXPECT_EQ(std::string(storage.c_str()), c.expected) << c.what;
        EXPECT_EQ(buffer.length, c.expected.size()) << c.what;
    }
}

ResultRecord OrdinaryResult() {
    ResultRecord r;
    memset(&r, 0, sizeof r);
    r.downloadMbps = 95.34;
    r.uploadMbps = 19.567;
    strcpy(r.downloadSamples, "90.1|95.2|");
    strcpy(r.bandwidthDown, "100");
    strcpy(r.bandwidthUp, "20");
    strcpy(r.account, "gz1234");
    strcpy(r.city, City);
    strcpy(r.version, "1.0.0");
    r.connType = 1;
    strcpy(r.localIp, "10.1.2.3");
    return r;
}

std::string ResultQuery(const std::string& file, const std::string& account) {
    return "/" + file +
           "?TestTypeExt=DownloadTest&BandWidth=100&DownloadSpeed=95.3&Logs=90.1|95.2|&city=" +
           City + "&failureValue=&account=" + account +
           "&Client=qvClient&version=1.0.0&connType=1&uploadBandWidth=20&uploadSpeed=19.57";
}

TEST_F(WebServiceUpload, OrdinaryResultIsTwoGets) {
    struct {
        const char* account;
        const char* sent;
    } const cases[] = {
        {"gz1234", "gz1234"},
        // Bytes that would end or split the value, or change its meaning.
        {"a b#c&d%e+f\x01g\x7F", "a%20b%23c%26d%25e%2Bf%01g%7F"},
        {nullptr, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(webfixture::ResetLane());
        ResultRecord r = OrdinaryResult();
        // A field that fills its width without a NUL goes out cut to width less one.
        if (c.account == nullptr)
            memset(r.account, 'a', sizeof r.account);
        else
            strcpy(r.account, c.account);
        EXPECT_EQ(ResultUploadThread(&r), 0u);
        std::vector<Request> requests = webfixture::Requests();
        ASSERT_EQ(requests.size(), 2u);
        std::vector<std::string> targets;
        for (const Request& q : requests) {
            EXPECT_EQ(q.port, webfixture::WebPort);
            EXPECT_EQ(q.method, "GET");
            targets.push_back(q.target);
        }
        // The two copies go at once, in either order.
        std::sort(targets.begin(), targets.end());
        EXPECT_EQ(targets[0], ResultQuery("proxy_result.php", c.sent));
        EXPECT_EQ(targets[1], ResultQuery("proxy_result.s92.php", c.sent));
    }
    EXPECT_EQ(ResultUploadThread(nullptr), static_cast<unsigned>(-1));
}

// Beside the timed transfers: its pauses are seconds long.
using WebServiceRetry = WebServiceUpload;

std::vector<std::string> TargetsOf(const std::string& file) {
    std::vector<std::string> found;
    for (const Request& q : webfixture::Requests())
        if (q.target.compare(0, file.size() + 2, "/" + file + "?") == 0)
            found.push_back(q.target);
    return found;
}

// A result the service does not take (a connection closed after a while
// with no answer, an HTTP error) is sent again after a pause, in the background, until it is
// taken; a copy taken is never sent again; a second test's result sent
// meanwhile is sent beside it, replacing nothing; and what failed goes out in
// failureValue.
TEST_F(WebServiceRetry, AResultNotTakenIsSentAgainUntilItIs) {
    ASSERT_TRUE(webfixture::SetAnswer("proxy_result.php", "", 1500, webfixture::NoAnswer));
    ASSERT_TRUE(webfixture::SetAnswer("proxy_result.s92.php", "busy", 0, 503));
    ResultRecord first = OrdinaryResult(), second = OrdinaryResult();
    strcpy(first.account, "slow01");
    strcpy(first.failureValue, "upload-cut");
    strcpy(second.account, "slow02");
    // Both copies of the account's result reached the service once.
    auto triedOnce = [](const char* account) {
        const std::string mark = std::string("&account=") + account + "&";
        for (int waited = 0; waited < 5000; waited += 50) {
            int copies = 0;
            for (const char* file : {"proxy_result.php", "proxy_result.s92.php"}) {
                for (const std::string& target : TargetsOf(file)) {
                    if (target.find(mark) != std::string::npos) {
                        ++copies;
                        break;
                    }
                }
            }
            if (copies == 2)
                return true;
            Sleep(50);
        }
        return false;
    };
    std::thread one([&] { ResultUploadThread(&first); });
    ASSERT_TRUE(triedOnce("slow01"));
    std::thread two([&] { ResultUploadThread(&second); });
    // Both results' first tries of both copies failed; their retries come
    // after the first pause.
    ASSERT_TRUE(triedOnce("slow02"));
    ASSERT_TRUE(webfixture::SetAnswer("proxy_result.php", ""));
    ASSERT_TRUE(webfixture::SetAnswer("proxy_result.s92.php", ""));
    one.join();
    two.join();

    // Each result: one failed try of each copy, then one that was taken.
    for (const char* file : {"proxy_result.php", "proxy_result.s92.php"}) {
        size_t firstSent = 0, secondSent = 0;
        for (const std::string& target : TargetsOf(file)) {
            if (target.find("&account=slow01&") != std::string::npos) {
                ++firstSent;
                EXPECT_NE(target.find("&failureValue=upload-cut&"), std::string::npos) << target;
            } else if (target.find("&account=slow02&") != std::string::npos) {
                ++secondSent;
                EXPECT_NE(target.find("&failureValue=&"), std::string::npos) << target;
            }
        }
        EXPECT_EQ(firstSent, 2u) << file;
        EXPECT_EQ(secondSent, 2u) << file;
    }
    // Nothing more goes once both were taken.
    const size_t all = webfixture::Requests().size();
    Sleep(FirstResultRetryPauseMs + 1000);
    EXPECT_EQ(webfixture::Requests().size(), all);
}

// A slow answer is still the service taking the report: each copy reaches
// it once, however long the service took to say so.
TEST_F(WebServiceRetry, ASlowAnswerIsTakenAndNeverSentAgain) {
    ASSERT_TRUE(webfixture::SetAnswer("proxy_result.s92.php", "", 4000));
    ASSERT_TRUE(webfixture::SetAnswer("proxy_result.php", "", 8000));
    ResultRecord r = OrdinaryResult();
    EXPECT_EQ(ResultUploadThread(&r), 0u);
    EXPECT_EQ(TargetsOf("proxy_result.s92.php").size(), 1u);
    EXPECT_EQ(TargetsOf("proxy_result.php").size(), 1u);
}

// However long the service takes to answer a report it has, it gets each
// copy once: a try waits for its answer as long as the connection stays
// open. Its own suite, beside the others: it takes a minute.
TEST(WebServiceSlowAnswer, EachCopyReachesTheServiceOnce) {
    ASSERT_NE(webfixture::Lane(), 0) << "the webservice fixture is not running";
    ASSERT_TRUE(webfixture::ResetLane());
    ASSERT_TRUE(webfixture::SetAnswer("proxy_result.s92.php", "", 30000));
    ASSERT_TRUE(webfixture::SetAnswer("proxy_result.php", "", 60000));
    ResultRecord r = OrdinaryResult();
    const DWORD start = GetTickCount();
    EXPECT_EQ(ResultUploadThread(&r), 0u);
    const DWORD took = GetTickCount() - start;
    EXPECT_EQ(TargetsOf("proxy_result.s92.php").size(), 1u);
    EXPECT_EQ(TargetsOf("proxy_result.php").size(), 1u);
    // Both waited at once, and the report ended with the slower answer.
    EXPECT_GE(took, 59000u);
    EXPECT_LT(took, 90000u);
}

// A try whose whole request never went out has not reached the service,
// whatever it met: it ends by its own bound (the report's window is no
// bound for it), and the report goes again after its pause and arrives.
// Both copies' first connections are cut, the next ones answered.
TEST_F(WebServiceRetry, ATryWhoseRequestDidNotGoOutIsSentAgain) {
    struct {
        const char* what;
        int read;    // bytes of the request the service reads
        int holdMs;  // then it says nothing, and closes this much later
        DWORD firstTryMs;
    } const cases[] = {
        {"the handshake never starts", 0, 60000, ResultTrySendMs},
        {"closed after part of the request", 20, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(webfixture::ResetLane());
        ASSERT_TRUE(webfixture::CutConnections(2, c.read, c.holdMs))
            << "the running webservice fixture cannot cut connections (an older copy)";
        static ResultRecord r;
        r = OrdinaryResult();
        const DWORD start = GetTickCount();
        std::thread sending([] { ResultUploadThread(&r); });
        auto arrived = [] {
            return TargetsOf("proxy_result.s92.php").size() == 1 &&
                   TargetsOf("proxy_result.php").size() == 1;
        };
        // The first try's bound and its pause, and room for a loaded machine.
        const DWORD bound = c.firstTryMs + FirstResultRetryPauseMs + 30000;
        while (!arrived() && GetTickCount() - start < bound) Sleep(100);
        const DWORD took = GetTickCount() - start;
        EXPECT_TRUE(arrived()) << "not arrived " << took << " ms after the report began";
        sending.join();
        EXPECT_EQ(webfixture::CutsToCome(), 0);
        EXPECT_EQ(TargetsOf("proxy_result.s92.php").size(), 1u);
        EXPECT_EQ(TargetsOf("proxy_result.php").size(), 1u);
        EXPECT_GE(took, c.firstTryMs + FirstResultRetryPauseMs);
        if (arrived())
            printf("%s: the report arrived after %lu ms\n", c.what,
                   static_cast<unsigned long>(took));
    }
}

// A service that never takes a result is asked a bounded number of times,
// with pauses that grow; a leased-line test that failed is not sent, as its
// message has no place to say so.
TEST_F(WebServiceRetry, TriesAreBoundedAndAFailedLeasedLineIsNotSent) {
    ASSERT_TRUE(webfixture::SetAnswer("proxy_result.php", "", 0, 500));
    ASSERT_TRUE(webfixture::SetAnswer("proxy_result.s92.php", "", 0, 404));
    ResultRecord r = OrdinaryResult();
    const DWORD start = GetTickCount();
    ResultUploadThread(&r);
    const DWORD took = GetTickCount() - start;
    EXPECT_EQ(TargetsOf("proxy_result.php").size(), static_cast<size_t>(ResultAttempts));
    EXPECT_EQ(TargetsOf("proxy_result.s92.php").size(), static_cast<size_t>(ResultAttempts));
    // 3 + 6 + 12 + 24 seconds of pauses. The ten transfers beside them took
    // up to 6 s on a loaded machine; a pause after the last try would add
    // the next one, 48 s: half of it is room enough.
    const DWORD pauses = FirstResultRetryPauseMs * ((1u << (ResultAttempts - 1)) - 1);
    const DWORD nextPause = FirstResultRetryPauseMs << (ResultAttempts - 1);
    EXPECT_GE(took, pauses);
    EXPECT_LT(took, pauses + nextPause / 2);

    ASSERT_TRUE(webfixture::ResetLane());
    ResultRecord leased = OrdinaryResult();
    strcpy(leased.cirName, "LINE-7");
    strcpy(leased.failureValue, "download-noconnect,upload-noconnect");
    EXPECT_EQ(ResultUploadThread(&leased), 0u);
    EXPECT_TRUE(webfixture::Requests().empty());
}

// The inverse of the account service's side, through OpenSSL's own
// interfaces: Base64, AES-128-ECB, then the fill bytes stripped.
std::string Decipher(const std::string& base64) {
    unsigned char raw[256];
    if (base64.empty() || base64.size() > 4 * sizeof raw / 3)
        return std::string();
    int n = EVP_DecodeBlock(raw, reinterpret_cast<const unsigned char*>(base64.data()),
                            static_cast<int>(base64.size()));
    for (size_t i = base64.size(); i > 0 && base64[i - 1] == '='; --i) --n;
    if (n <= 0 || n % 16 != 0)
        return "(bad length)";
    static const unsigned char key[] = "k4tn8wqe2mzr6vhb";
    unsigned char plain[256 + 16];
    int length = 0, last = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_DecryptUpdate(ctx, plain, &length, raw, n);
    EVP_DecryptFinal_ex(ctx, plain + length, &last);
    EVP_CIPHER_CTX_free(ctx);
    length += last;
    int fill = plain[length - 1];
    if (fill >= 1 && fill <= 15)
        length -= fill;
    return std::string(reinterpret_cast<char*>(plain), length);
}

TEST_F(WebServiceUpload, LeasedLineIsOneEncipheredPost) {
    ResultRecord r = OrdinaryResult();
    strcpy(r.cirName, "LINE-7");
    // The widest address the record holds: 35 characters.
    strcpy(r.localIp, "2001:db8:85a3:1234:5678:8a2e:370:73");
    ASSERT_EQ(strlen(r.localIp), 35u);
    EXPECT_EQ(ResultUploadThread(&r), 0u);

    std::vector<Request> requests = webfixture::Requests();
    ASSERT_EQ(requests.size(), 1u);
    const Request& post = requests[0];
    EXPECT_EQ(post.port, webfixture::AccountPort);
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/zq_Sys/ZqController/sendZDMessage.do");
    EXPECT_EQ(post.Header("Content-Type"), ContentType);
    EXPECT_EQ(post.Header("Accept"), Accept);

    const char* const names[] = {
        "accessNum",       "city", "downloadSpeed", "uploadSpeed", "downloadBandWidth",
        "uploadBandWidth", "ip",   "dataFrom"};
    std::string values[8];
    for (int i = 0; i < 8; ++i) {
        std::string key = std::string("\"") + names[i] + "\":\"";
        size_t at = post.body.find(key);
        ASSERT_NE(at, std::string::npos) << names[i];
        at += key.size();
        values[i] = post.body.substr(at, post.body.find('"', at) - at);
        EXPECT_EQ(values[i].find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
    }
    char expectedBody[1024];
    snprintf(
        expectedBody, sizeof expectedBody,
        "{\"accessNum\":\"%s\", \"city\":\"%s\", \"downloadSpeed\":\"%s\",\"uploadSpeed\":\"%s\","
        "\"downloadBandWidth\":\"%s\",\"uploadBandWidth\":\"%s\",\"ip\":\"%s\",\"dataFrom\":\"%s\"}"
        " ",
        values[0].c_str(), values[1].c_str(), values[2].c_str(), values[3].c_str(),
        values[4].c_str(), values[5].c_str(), values[6].c_str(), values[7].c_str());
    EXPECT_EQ(post.body, expectedBody);

    // The account name goes out, not the leased-line name.
    const std::string plain[] = {
        "gz1234", City, "95.3", "19.6", "100", "20", "2001:db8:85a3:1234:5678:8a2e:370:73",
        "client"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Decipher(values[i]), plain[i]) << names[i];
}

bool IsLogTime(const std::string& t) {
    if (t.size() != 19)
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        char want = "dddd-dd-dd dd:dd:dd"[i];
        if (want == 'd' ? !isdigit(static_cast<unsigned char>(t[i])) : t[i] != want)
            return false;
    }
    return true;
}

// How the debug-run child finds its service: the environment names the case.
const char DebugCaseVariable[] = "RATEPROBE_TEST_DEBUG_CASE";
// The child's clock (GetTickCount, one clock for every process) when its test
// ended, written beside its log.
const char TestEndFile[] = "test-end.txt";

// Runs in a child process started by the tests below: it must never return.
// Case "refused": no service listens where the result goes, and the download
// failed. Case "silent": the service takes both copies and never answers.
// Case "slow": it answers each after 10 seconds.
TEST_F(WebServiceUpload, DISABLED_DebugUploadChild) {
    char kind[16] = "";
    GetEnvironmentVariableA(DebugCaseVariable, kind, sizeof kind);
    ResultRecord r = OrdinaryResult();
    if (strcmp(kind, "refused") == 0) {
        // Read on first use, which is still to come in this process.
        SetEnvironmentVariableA("RATEPROBE_WEB_SERVICE_HOST",
                                (webfixture::LaneAddress() + ":1").c_str());
        r.downloadMbps = 0.0;
        strcpy(r.failureValue, "download-http503");
        strcpy(r.downloadFailed, "download-http503");
    } else if (strcmp(kind, "up") != 0) {
        const int status = strcmp(kind, "silent") == 0    ? webfixture::NoAnswer
                           : strcmp(kind, "interim") == 0 ? 100
                                                          : 200;
        for (const char* file : {"proxy_result.s92.php", "proxy_result.php"})
            ASSERT_TRUE(webfixture::SetAnswer(file, "", status == 200 ? 10000 : 60000, status));
    }
    DebugMode = 1;
    if (FILE* f = fopen(TestEndFile, "w")) {
        fprintf(f, "%lu", static_cast<unsigned long>(GetTickCount()));
        fclose(f);
    }
    ResultUploadThread(&r);
    FAIL() << "the debug upload returned";
}

// One debug-run child, watched from outside: when its log appeared and when
// it ended, against the moment its test ended.
struct DebugRun {
    bool ended = false;
    DWORD exitCode = 1;
    long logAfterMs = -1;   // the log's first sight after the test's end
    long exitAfterMs = -1;  // the process's end after the test's end
    SYSTEMTIME exitTime{};
    std::string log;
};

DebugRun RunDebugChild(const char* kind) {
    DebugRun run;
    ScratchDirectory dir;
    char exe[MAX_PATH];
    if (GetModuleFileNameA(nullptr, exe, sizeof exe) == 0)
        return run;
    std::string command = std::string("\"") + exe +
                          "\" --gtest_also_run_disabled_tests"
                          " --gtest_filter=WebServiceUpload.DISABLED_DebugUploadChild";
    SetEnvironmentVariableA(DebugCaseVariable, kind);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const bool started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                        dir.Path().c_str(), &si, &pi);
    SetEnvironmentVariableA(DebugCaseVariable, nullptr);
    if (!started)
        return run;
    const std::string logPath = dir.LogPath();
    DWORD logSeen = 0;
    DWORD waited = WAIT_TIMEOUT;
    for (DWORD start = GetTickCount(); waited == WAIT_TIMEOUT && GetTickCount() - start < 70000;) {
        waited = WaitForSingleObject(pi.hProcess, 20);
        if (logSeen == 0 && GetFileAttributesA(logPath.c_str()) != INVALID_FILE_ATTRIBUTES)
            logSeen = GetTickCount();
    }
    const DWORD exited = GetTickCount();
    GetLocalTime(&run.exitTime);
    run.ended = waited == WAIT_OBJECT_0;
    if (!run.ended)
        TerminateProcess(pi.hProcess, 1);
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);

    std::ifstream in(dir.Path() + "\\" + TestEndFile);
    unsigned long testEnd = 0;
    if (in >> testEnd) {
        if (logSeen != 0)
            run.logAfterMs = static_cast<long>(logSeen - static_cast<DWORD>(testEnd));
        run.exitAfterMs = static_cast<long>(exited - static_cast<DWORD>(testEnd));
    }
    in.close();
    DeleteFileA((dir.Path() + "\\" + TestEndFile).c_str());
    run.log = dir.Log();
    return run;
}

// The log of an ordinary result: the time, then the lines after it.
// Written in text mode: each line end reaches the file as CR LF.
void ExpectLog(const DebugRun& run, const std::string& afterTime) {
    const std::string head = "\r\n测试开始时间:";
    ASSERT_EQ(run.log.size(), head.size() + 19 + afterTime.size()) << run.log;
    EXPECT_EQ(run.log.substr(0, head.size()), head);
    const std::string when = run.log.substr(head.size(), 19);
    EXPECT_TRUE(IsLogTime(when)) << when;
    EXPECT_EQ(run.log.substr(head.size() + 19), afterTime);

    // The process ended about three seconds after it wrote the log.
    int h, m, s;
    ASSERT_EQ(sscanf(when.c_str() + 11, "%d:%d:%d", &h, &m, &s), 3);
    const SYSTEMTIME& ended = run.exitTime;
    int gap = (ended.wHour * 3600 + ended.wMinute * 60 + ended.wSecond) - (h * 3600 + m * 60 + s);
    if (gap < 0)
        gap += 86400;
    EXPECT_GE(gap, 2);
    EXPECT_LE(gap, 10);
}

TEST_F(WebServiceUpload, DebugModeEndsTheProcessAfterTheUpload) {
    const DebugRun run = RunDebugChild("up");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_GE(run.exitAfterMs, static_cast<long>(DebugRunEndMs));

    EXPECT_EQ(webfixture::Requests().size(), 2u);
    const std::vector<std::string> sent = TargetsOf("proxy_result.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], ResultQuery("proxy_result.php", "gz1234"));
    ExpectLog(run,
              "\r\n下载测速结果:95.34 Mbps\r\n上传测速结果:19.57 Mbps\r\n下行带宽:100 Mb\r\n"
              "上行带宽:20 Mbps\r\n");
}

// Whatever the service does, the unattended run logs its result as soon as
// the test ends, sends both copies at once, and ends a few seconds later:
// the log names each copy that never got through (given up) and each that
// went out and is still unanswered (an interim answer is none). A phase
// that failed is logged as what failed, not as a rate.
TEST_F(WebServiceUpload, DebugRunLogsAtOnceAndEndsWhateverTheServiceDoes) {
    const std::string givenUp =
        "结果上报放弃重试:proxy_result.s92.php\r\n结果上报放弃重试:proxy_result.php\r\n";
    const std::string unanswered =
        "结果上报已发出未获应答:proxy_result.s92.php\r\n"
        "结果上报已发出未获应答:proxy_result.php\r\n";
    struct {
        const char* kind;
        const char* download;
        size_t requests;
        const std::string& ends;
    } const cases[] = {
        {"refused", "失败 download-http503", 0, givenUp},
        {"silent", "95.34 Mbps", 2, unanswered},
        {"slow", "95.34 Mbps", 2, unanswered},
        {"interim", "95.34 Mbps", 2, unanswered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(webfixture::ResetLane());
        const DebugRun run = RunDebugChild(c.kind);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_GE(run.logAfterMs, 0);
        EXPECT_LE(run.logAfterMs, 1000) << "the log waited for the service";
        EXPECT_GE(run.exitAfterMs, static_cast<long>(DebugRunEndMs));
        EXPECT_LE(run.exitAfterMs, static_cast<long>(DebugRunEndMs) + 2000)
            << "the run outlived its end";
        EXPECT_EQ(webfixture::Requests().size(), c.requests);
        EXPECT_EQ(TargetsOf("proxy_result.php").size(), c.requests / 2);
        ExpectLog(run,
                  std::string("\r\n下载测速结果:") + c.download +
                      "\r\n上传测速结果:19.57 Mbps\r\n下行带宽:100 Mb\r\n上行带宽:20 Mbps\r\n" +
                      c.ends);
    }
}

}  // namespace
