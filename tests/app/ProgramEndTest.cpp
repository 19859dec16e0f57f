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
// And a close asked while the program waits in a window of its own over
// its main window (the settings dialog, the adapter notice, the dialog's
// refusal of a bandwidth), by command 250 or WM_CLOSE, posted or sent: the
// program ends the same way, the window it waited in cancelled.
//
// The unattended run's own end is read back too: the log it leaves names
// the moment its test started, not the moment it was written.
#include "UICommon.h"

#include "UIFrame.h"
#include "UIUserInfo.h"

#include "AppTestSupport.h"
#include "MainWindowFixture.h"

#include "Connection.h"
#include "LoopbackFixtures.h"
#include "WebFixture.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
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
    // Asks the window to close in round n; none: WM_CLOSE posted.
    std::function<void(HWND, int)> close = nullptr;
    int rounds = Rounds;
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
        for (int round = 1; round <= test.rounds; ++round) {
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
                const DWORD asked = GetTickCount();
                if (test.close)
                    test.close(window, round);
                else
                    PostMessageA(window, WM_CLOSE, 0, 0);
                const DWORD left = GetTickCount() - asked;
                took = left + program.WaitForEnd(GoneWithinMs > left ? GoneWithinMs - left : 0);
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
               test.name, gone, test.rounds, static_cast<unsigned long>(GoneWithinMs),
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

// A close asked while the program waits in a window of its own over the
// main window: the settings dialog, or one of its message boxes. The close
// comes from outside, as command 250 or WM_CLOSE, posted or sent (a sender
// waits at most as long as the program has to end).

// A visible window of the program's thread with that class, and that
// caption unless it is null.
struct WindowSearch {
    const char* className;
    const char* caption;
    HWND found;
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM lParam) {
        WindowSearch* s = reinterpret_cast<WindowSearch*>(lParam);
        char cls[64] = "", text[256] = "";
        GetClassNameA(hwnd, cls, sizeof cls);
        if (!IsWindowVisible(hwnd) || strcmp(cls, s->className) != 0)
            return TRUE;
        if (s->caption != nullptr) {
            GetWindowTextA(hwnd, text, sizeof text);
            if (strcmp(text, s->caption) != 0)
                return TRUE;
        }
        s->found = hwnd;
        return FALSE;
    }
};

HWND ThreadWindow(DWORD thread, const char* className, const char* caption) {
    WindowSearch search = {className, caption, nullptr};
    EnumThreadWindows(thread, WindowSearch::Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ProgramWindow(HWND main, const char* className, const char* caption) {
    return ThreadWindow(GetWindowThreadProcessId(main, nullptr), className, caption);
}

HWND SettingsDialog(HWND main) {
    return ProgramWindow(main, "UserInfo", "UserInfo");
}

// Where a named control of the settings dialog is, in the dialog.
POINT DialogControlMiddle(const char* name) {
    ProbeUI::CManagerUI::SetInstance(GetModuleHandleA(nullptr));
    UIUserInfo probe(nullptr);
    const POINT middle = ControlMiddle(probe.GetManager(), name);
    DestroyWindow(probe.GetHWND());
    winharness::PumpMessages(50);
    return middle;
}

// Clicks at a point of a window again and again, a pause between, until
// done() answers true: a click before the window's first layout finds
// nothing to press.
class ClickUntil {
public:
    bool operator()(HWND hwnd, POINT at, const std::function<bool()>& done) {
        if (done())
            return true;
        if (GetTickCount() - last_ > 2000) {
            winharness::PostClick(hwnd, at.x, at.y, true);
            last_ = GetTickCount();
        }
        return false;
    }

private:
    DWORD last_ = GetTickCount() - 10000;
};

// Command 250 or WM_CLOSE, posted in odd rounds and sent in even ones.
std::function<void(HWND, int)> CloseBy(UINT message, WPARAM wParam) {
    return [message, wParam](HWND window, int round) {
        if (round % 2 == 1) {
            PostMessageA(window, message, wParam, 0);
            return;
        }
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(window, message, wParam, 0, SMTO_NORMAL, GoneWithinMs, &answer);
    };
}

// The way to one of the program's windows over its main window, a step
// each time it is asked, from a fresh start of the program.
class WayIn {
public:
    WayIn() {
        start_ = ProgramControlMiddle("bt_start_speed");
        settings_ = ProgramControlMiddle("setbtn");
        field_ = DialogControlMiddle("EditBandDown");
        save_ = DialogControlMiddle("ButtonUISave");
    }
    bool Measured() const {
        return start_.x >= 0 && settings_.x >= 0 && field_.x >= 0 && save_.x >= 0;
    }
    void Reset() {
        answered_ = 0;
        typed_ = false;
        open_ = fieldClick_ = saveClick_ = ClickUntil();
    }

    // The settings dialog, opened by its button once the account lookup
    // has been answered (its thread gone: the end finds no lookup running).
    bool SettingsOpen(HWND window) {
        return Answered() &&
               open_(window, settings_, [&] { return SettingsDialog(window) != nullptr; });
    }
    // The gigabit line's adapter notice, which a start on such a line shows
    // (a start before the answer is in would test the line as unknown).
    bool NoticeOpen(HWND window) {
        return Answered() && open_(window, start_, [&] {
                   return ProgramWindow(window, "#32770", "2000M测速启用网卡") != nullptr;
               });
    }
    // The dialog's refusal of a download bandwidth of 0, typed into its
    // field's native edit (opened by a click) and saved.
    bool RefusalOpen(HWND window) {
        if (!SettingsOpen(window))
            return false;
        if (ProgramWindow(window, "#32770", "错误提示") != nullptr)
            return true;
        HWND dialog = SettingsDialog(window);
        if (!typed_) {
            HWND edit = ChildWindowFromPointEx(dialog, field_, CWP_SKIPINVISIBLE);
            if (edit == nullptr || edit == dialog)
                return fieldClick_(dialog, field_, [] { return false; });
            PostMessageA(edit, WM_CHAR, '0', 1);
            typed_ = true;
        }
        return saveClick_(dialog, save_, [] { return false; });
    }

private:
    bool Answered() {
        if (answered_ == 0 && ServiceGot("getServerIps.php"))
            answered_ = GetTickCount();
        return answered_ != 0 && GetTickCount() - answered_ >= 1000;
    }

    POINT start_, settings_, field_, save_;
    DWORD answered_ = 0;
    bool typed_ = false;
    ClickUntil open_, fieldClick_, saveClick_;
};

// An account answer for the round: a line above 1000 Mbit/s for the notice,
// else no bandwidths, so the settings dialog's fields are empty.
std::function<bool()> AnswerFor(WayIn& way, bool gigabit) {
    return [&way, gigabit] {
        way.Reset();
        return webfixture::SetAnswer(
            "getServerIps.php",
            Answer("acc-close", "127.0.0.3", gigabit ? "2000" : "", gigabit ? "20" : ""));
    };
}

using CommandDuringSettings = ProgramEnd;
using CloseDuringSettings = ProgramEnd;
using CloseDuringMessageBox = ProgramEnd;

TEST_F(CommandDuringSettings, EndsTheProgramEveryTime) {
    WayIn way;
    ASSERT_TRUE(way.Measured());
    Run({"command 250 during the settings dialog", false, AnswerFor(way, false),
         [&](HWND window) { return way.SettingsOpen(window); }, CloseBy(WM_COMMAND, 250)});
}

TEST_F(CloseDuringSettings, EndsTheProgramEveryTime) {
    WayIn way;
    ASSERT_TRUE(way.Measured());
    Run({"WM_CLOSE during the settings dialog", false, AnswerFor(way, false),
         [&](HWND window) { return way.SettingsOpen(window); }, CloseBy(WM_CLOSE, 0)});
}

// The notice over the main window, and the refusal over the settings
// dialog over it; each asked to close both ways, posted and sent.
TEST_F(CloseDuringMessageBox, EndsTheProgramEveryTime) {
    WayIn way;
    ASSERT_TRUE(way.Measured());
    for (const bool notice : {true, false}) {
        for (const UINT message : {WM_COMMAND, WM_CLOSE}) {
            const std::string name =
                std::string(message == WM_COMMAND ? "command 250" : "WM_CLOSE") +
                (notice ? " during the adapter notice" : " during the refusal");
            Run({name.c_str(), false, AnswerFor(way, notice),
                 [&](HWND window) {
                     return notice ? way.NoticeOpen(window) : way.RefusalOpen(window);
                 },
                 CloseBy(message, message == WM_COMMAND ? 250 : 0), 2});
        }
    }
}

// The real main window, as the app tests open it: a close asked from
// another thread while its settings dialog is open ends the window, and the
// dialog's loop with it, as a cancel, every way the close may come. What is
// still open or waiting 2 s after the close is ended by the test, so it goes
// on to tell.
using CloseWithSettingsOpen = MainWindowFixture;

TEST_F(CloseWithSettingsOpen, EndsTheWindowAndCancelsTheDialog) {
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        bool sent;
    } ways[] = {
        {"command 250, posted", WM_COMMAND, 250, false},
        {"command 250, sent", WM_COMMAND, 250, true},
        {"WM_CLOSE, posted", WM_CLOSE, 0, false},
        {"WM_CLOSE, sent", WM_CLOSE, 0, true},
    };
    const DWORD ui = GetCurrentThreadId();
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // No server list in the answer: a save would add the second server.
        ASSERT_TRUE(OpenFor("acc-close", "", "20", "20"));
        const HWND main = frame->GetHWND();
        std::atomic<bool> asked{false}, returned{false};
        std::atomic<DWORD> tookMs{0};
        std::atomic<int> leftOpen{0};
        std::thread closer([&] {
            HWND dialog = nullptr;
            for (int i = 0; i < 500 && dialog == nullptr; ++i, Sleep(10))
                dialog = ThreadWindow(ui, "UserInfo", "UserInfo");
            if (dialog == nullptr)
                return;
            Sleep(200);
            asked = true;
            const DWORD start = GetTickCount();
            if (way.sent) {
                DWORD_PTR answer = 0;
                SendMessageTimeoutA(main, way.message, way.wParam, 0, SMTO_NORMAL, GoneWithinMs,
                                    &answer);
            } else {
                PostMessageA(main, way.message, way.wParam, 0);
            }
            while (!returned && GetTickCount() - start <= GoneWithinMs) Sleep(10);
            tookMs = GetTickCount() - start;
            for (int i = 0; i < 100 && !returned; ++i, Sleep(100)) {
                for (HWND left; (left = ThreadWindow(ui, "UserInfo", "UserInfo")) != nullptr;
                     Sleep(100)) {
                    ++leftOpen;
                    PostMessageA(left, WM_CLOSE, IDCANCEL, 0);
                }
                PostThreadMessageA(ui, WM_NULL, 0, 0);
            }
        });
        // The dialog's loop runs inside the click.
        Click("setbtn");
        returned = true;
        closer.join();
        ASSERT_TRUE(asked) << "the settings dialog did not open";
        EXPECT_LE(tookMs.load(), GoneWithinMs) << "the click's dialog loop still waited";
        EXPECT_FALSE(IsWindow(main)) << "the main window stayed";
        EXPECT_EQ(leftOpen.load(), 0) << "settings dialogs open after the close";
        EXPECT_EQ(frame->ServerIndex(), -1) << "the dialog was saved";
        EXPECT_STREQ(frame->DownloadUrl2(), "");
    }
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
