// The program's end, in the real rateprobe.exe: its window closed (WM_CLOSE
// posted to it, as the system's close does) while one of its transfers is
// under way, on a machine whose every core is busy. The process is gone
// within 2 s, and its last words on the standard output say that none of
// its transfer threads was left running.
//
// Each case holds one transfer open with a loopback server and learns the
// moment from that server's own record of what reached it:
//   - upload: the held-upload server refuses the downloads at once and reads
//     the upload slowly, never answering (the unattended run starts the test
//     by itself once the account answer is in);
//   - report: the web service takes a result report and says nothing (the
//     test is started by a click; its servers refuse, so the report follows
//     at once);
//   - lookup: the web service takes the account lookup and says nothing.
//
// The unattended run's own end is read back too: the log it leaves names
// the moment its test started, not the moment it was written.
#include "UICommon.h"

#include "UIFrame.h"

#include "AppTestSupport.h"
#include "MainWindowFixture.h"

#include "Connection.h"
#include "LoopbackFixtures.h"
#include "WebFixture.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned short HeldUploadControlPort = 12490;  // tests/fixtures/heldupload
constexpr int Rounds = 20;
constexpr DWORD GoneWithinMs = 2000;
// A start of the program and its way to the transfer, on busy cores.
constexpr DWORD ReachMs = 30000;
constexpr char EndLine[] = "transfer threads at end: ";
// Long past every round: the answer never comes while the test looks.
constexpr int SilentMs = 120000;

// A thread spinning on every core of the machine for as long as it lives.
class BusyCores {
public:
    BusyCores() {
        SYSTEM_INFO info = {};
        GetSystemInfo(&info);
        for (DWORD i = 0; i < info.dwNumberOfProcessors; ++i)
            loops_.emplace_back([this] {
                volatile unsigned spin = 0;
                while (!stop_.load(std::memory_order_relaxed)) ++spin;
            });
    }
    ~BusyCores() {
        stop_.store(true);
        for (std::thread& loop : loops_) loop.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> loops_;
};

std::string HeldUploadAddress() {
    return "127.86.0." + std::to_string(webfixture::Lane());
}

// The uploads that have reached this process's lane of the held-upload
// server; -1 when it does not answer.
int HeldUploads() {
    std::istringstream counts(fixtures::TcpExchange(
        HeldUploadControlPort, "count " + std::to_string(webfixture::Lane()) + "\n", 2000));
    int downloads = -1, uploads = -1;
    counts >> downloads >> uploads;
    return uploads;
}

bool ServiceGot(const char* file) {
    for (const webfixture::Request& r : webfixture::Requests())
        if (r.target.find(std::string("/") + file) == 0)
            return true;
    return false;
}

HWND FindProgramWindow() {
    return FindWindowA("rateprobe", "汀岚网探");
}

// A copy of the program, its standard output (and error) in a file of its
// own. Whatever way the test leaves, the copy does not outlive it.
class StartedProgram {
public:
    ~StartedProgram() {
        if (info_.hProcess != nullptr) {
            if (WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0)
                TerminateProcess(info_.hProcess, 1);
            WaitForSingleObject(info_.hProcess, 5000);
            CloseHandle(info_.hProcess);
            CloseHandle(info_.hThread);
        }
        if (!output_.empty())
            DeleteFileA(output_.c_str());
    }

    bool Start(bool debugRun) {
        char folder[MAX_PATH], file[MAX_PATH];
        if (GetTempPathA(MAX_PATH, folder) == 0 || GetTempFileNameA(folder, "end", 0, file) == 0)
            return false;
        output_ = file;
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE out =
            CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE)
            return false;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        // Not in front: the tests beside this one keep their keyboard focus.
        startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWNOACTIVATE;
        startup.hStdOutput = out;
        startup.hStdError = out;
        char commandLine[MAX_PATH + 16];
        snprintf(commandLine, sizeof commandLine, "\"%s\"%s", RATEPROBE_EXE,
                 debugRun ? " debug" : "");
        const bool started = CreateProcessA(RATEPROBE_EXE, commandLine, nullptr, nullptr, TRUE, 0,
                                            nullptr, nullptr, &startup, &info_) != 0;
        CloseHandle(out);
        return started;
    }

    HWND WaitForWindow() {
        HWND window = nullptr;
        winharness::PumpUntil([&] { return (window = FindProgramWindow()) != nullptr || Ended(); },
                              ReachMs);
        return window;
    }
    bool Ended() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0; }
    // Milliseconds until the process has ended, up to ms (more: it had not).
    DWORD WaitForEnd(DWORD ms) const {
        const DWORD start = GetTickCount();
        if (WaitForSingleObject(info_.hProcess, ms) != WAIT_OBJECT_0)
            return ms + 1;
        return GetTickCount() - start;
    }
    DWORD ExitCode() const {
        DWORD code = 1;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }
    // The count the program's last line gives, or "" when it gave none.
    std::string EndCount() const {
        const std::string text = Output();
        const size_t at = text.rfind(EndLine);
        if (at == std::string::npos)
            return "";
        const size_t from = at + sizeof EndLine - 1;
        return text.substr(from, text.find_first_of("\r\n", from) - from);
    }
    std::string Output() const {
        std::ifstream in(output_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    PROCESS_INFORMATION info_ = {};
    std::string output_;
};

struct Case {
    const char* name;
    bool debugRun;
    // Sets the lane's answers for one round.
    std::function<bool()> prepare;
    // Answers true once the transfer is under way; may act on the window
    // to bring it about.
    std::function<bool(HWND)> reached;
};

class ProgramEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(configured);
        ASSERT_NE(webfixture::Lane(), 0) << "web service fixture not reachable";
        ASSERT_GE(HeldUploads(), 0) << "held-upload fixture not reachable";
        // The account answers name the test's servers; both servers of a
        // test are the one given.
        SetEnvironmentVariableA("RATEPROBE_DEFAULT_SERVER", HeldUploadAddress().c_str());
        SetEnvironmentVariableA("RATEPROBE_SECONDARY_SERVER_HOST", HeldUploadAddress().c_str());
    }

    // Each round: start the program, wait for the transfer, close the window,
    // and see how the process ends.
    void Run(const Case& test) {
        ASSERT_EQ(FindProgramWindow(), nullptr) << "a copy of the program is running already";
        int gone = 0, counted = 0;
        DWORD slowest = 0;
        for (int round = 1; round <= Rounds; ++round) {
            SCOPED_TRACE(std::string(test.name) + ", round " + std::to_string(round));
            // The program's first lookup reads the system's certificates
            // within its 3-second limit: on a busy machine it can run out
            // before its request goes (the account service is asked
            // instead), and the program asks no more by itself. The round
            // then starts it again (the copy before ends with its object).
            std::unique_ptr<StartedProgram> started;
            HWND window = nullptr;
            bool reached = false;
            for (int start = 1; start <= 4 && !reached; ++start) {
                started.reset();
                ASSERT_TRUE(webfixture::ResetLane());
                ASSERT_TRUE(test.prepare());
                started.reset(new StartedProgram);
                ASSERT_TRUE(started->Start(test.debugRun));
                window = started->WaitForWindow();
                ASSERT_NE(window, nullptr) << "the program's window did not open";
                winharness::PumpUntil(
                    [&] { return test.reached(window) || ServiceGot("getAccessNum.do"); }, ReachMs);
                reached = test.reached(window);
            }
            ASSERT_TRUE(reached) << "the transfer was not reached";
            StartedProgram& program = *started;
            ASSERT_FALSE(program.Ended()) << "the program ended by itself";
            // Every core is busy while the program ends. Not before: the
            // lookup that leads to the transfer keeps its 3-second limit.
            DWORD took = 0;
            bool ended = false;
            {
                BusyCores busy;
                PostMessageA(window, WM_CLOSE, 0, 0);
                took = program.WaitForEnd(GoneWithinMs);
                ended = took <= GoneWithinMs || program.WaitForEnd(10000) <= 10000;
            }
            const std::string left = program.EndCount();
            EXPECT_LE(took, GoneWithinMs) << (ended ? "ended late" : "still running 12 s on");
            EXPECT_EQ(left, "0") << "its output: \"" << program.Output() << "\"";
            if (ended) {
                EXPECT_EQ(program.ExitCode(), 0u);
            }
            gone += took <= GoneWithinMs;
            counted += left == "0";
            slowest = took > slowest ? took : slowest;
        }
        printf("%s: %d of %d rounds gone within %lu ms (slowest %lu ms), %d said \"%s0\"\n",
               test.name, gone, Rounds, static_cast<unsigned long>(GoneWithinMs),
               static_cast<unsigned long>(slowest), counted, EndLine);
    }
};

// Each case is an entry of its own in the suite's run, so none waits for
// the others' rounds to have its time.
using EndDuringUpload = ProgramEnd;
using EndDuringReport = ProgramEnd;
using EndDuringLookup = ProgramEnd;

TEST_F(EndDuringUpload, GoneWithNoTransferLeft) {
    int before = -1;
    Run({"upload", true,
         [&] {
             before = HeldUploads();
             return before >= 0 && webfixture::SetAnswer(
                                       "getServerIps.php",
                                       Answer("acc-end", HeldUploadAddress().c_str(), "20", "20"));
         },
         [&](HWND) { return HeldUploads() > before; }});
}

TEST_F(EndDuringReport, GoneWithNoTransferLeft) {
    const POINT start = ProgramControlMiddle("bt_start_speed");
    ASSERT_GE(start.x, 0);
    DWORD clicked = 0;
    Run({"report", false,
         [&] {
             clicked = 0;
             // Nothing listens on 127.0.0.3: the test fails at once, and its
             // report goes.
             return webfixture::SetAnswer("getServerIps.php",
                                          Answer("acc-end", "127.0.0.3", "20", "20")) &&
                    webfixture::SetAnswer("proxy_result.s92.php", "", SilentMs) &&
                    webfixture::SetAnswer("proxy_result.php", "", SilentMs);
         },
         [&](HWND window) {
             if (ServiceGot("proxy_result"))
                 return true;
             // A click before the first layout finds no button; one on the
             // page of a test that runs or has ended leads to its report too.
             if (GetTickCount() - clicked > 500) {
                 winharness::PostClick(window, start.x, start.y, true);
                 clicked = GetTickCount();
             }
             return false;
         }});
}

TEST_F(EndDuringLookup, GoneWithNoTransferLeft) {
    Run({"lookup", false, [] { return webfixture::SetAnswer("getServerIps.php", "", SilentMs); },
         [](HWND) { return ServiceGot("getServerIps.php"); }});
}

// Seconds on the local clock, from a SYSTEMTIME.
long long LocalSeconds(const SYSTEMTIME& when) {
    FILETIME file = {};
    if (!SystemTimeToFileTime(&when, &file))
        return -1;
    return ((static_cast<long long>(file.dwHighDateTime) << 32) | file.dwLowDateTime) / 10000000;
}

// The program's log, beside it, as it stands.
std::string ProgramLog() {
    std::string path = RATEPROBE_EXE;
    path = path.substr(0, path.rfind('\\') + 1) + "speed.log";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The unattended run logs its result when its test has ended, both phases
// later: the log's start line is the moment the test began, between the
// program's start and both phases before its end.
TEST(UnattendedRun, ItsLogNamesTheTestsStart) {
    ASSERT_TRUE(configured);
    ASSERT_NE(webfixture::Lane(), 0) << "web service fixture not reachable";
    ASSERT_TRUE(webfixture::ResetLane());
    ASSERT_TRUE(
        webfixture::SetAnswer("getServerIps.php", Answer("start01", "127.0.0.1", "100", "20")));
    ASSERT_EQ(FindProgramWindow(), nullptr) << "a copy of the program is running already";
    // The log grows by each run's lines.
    const size_t before = ProgramLog().size();
    SYSTEMTIME launched = {}, ended = {};
    GetLocalTime(&launched);
    {
        StartedProgram program;
        ASSERT_TRUE(program.Start(true));
        ASSERT_LE(program.WaitForEnd(180000), 180000u) << "the unattended run did not end";
        GetLocalTime(&ended);
        EXPECT_EQ(program.ExitCode(), 0u);
    }
    const std::string all = ProgramLog();
    const std::string log = all.size() > before ? all.substr(before) : std::string();

    const std::string head = "测试开始时间:";
    const size_t at = log.find(head);
    ASSERT_NE(at, std::string::npos) << "the run's log: \"" << log << "\"";
    SYSTEMTIME started = {};
    ASSERT_EQ(
        sscanf(log.c_str() + at + head.size(), "%4hu-%2hu-%2hu %2hu:%2hu:%2hu", &started.wYear,
               &started.wMonth, &started.wDay, &started.wHour, &started.wMinute, &started.wSecond),
        6)
        << log;
    // Both phases measured: each took its whole time.
    EXPECT_EQ(log.find("失败"), std::string::npos) << log;
    const long long logged = LocalSeconds(started);
    EXPECT_GE(logged, LocalSeconds(launched)) << log;
    EXPECT_LE(logged, LocalSeconds(ended) - 2 * DefaultPhaseSeconds)
        << "the start line holds a time after the test began: " << log;
    printf("the test started %lld s after the program, %lld s before its end\n",
           logged - LocalSeconds(launched), LocalSeconds(ended) - logged);
}

}  // namespace
