// Helpers for tests that open real windows under Xvfb: pumping the thread's
// messages for a while, finding a top-level window by class and caption
// (a message box, to close it), and running this test executable again as a
// child process with a GoogleTest filter, for paths that end the process.
// Win32 only; nothing of the framework.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace winharness {

// Dispatches the calling thread's messages until none is left, and goes on
// doing so until ms milliseconds have passed (0: only what is queued now).
void PumpMessages(DWORD ms = 0);

// Dispatches messages until done() answers true or ms milliseconds pass;
// answers done()'s last answer.
template <class Done>
bool PumpUntil(Done done, DWORD ms) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        PumpMessages();
        Sleep(5);
    }
    return true;
}

// Mouse messages as the system sends them for the pointer at client point
// (x, y): straight through the window procedure (Send...), or queued for the
// thread's loop (Post...). keys: the MK_ bits.
LRESULT SendMouse(HWND hwnd, UINT msg, int x, int y, WPARAM keys = 0);
void PostMouse(HWND hwnd, UINT msg, int x, int y, WPARAM keys = 0);
// A left click there: a press and a release, after a move there when
// moveFirst (a pointer that arrives, rather than one already over the point).
void SendClick(HWND hwnd, int x, int y, bool moveFirst = false);
void PostClick(HWND hwnd, int x, int y, bool moveFirst = false);

// Makes hwnd the foreground and active window and waits (at most 3 s) until
// it is. A window must be active before a child of it takes the focus: a
// late activation would hand the focus back to the window itself.
void ActivateWindow(HWND hwnd);

// Keys through the system's input (SendInput), as the keyboard types them:
// the keys of the chord pressed in order and released in reverse (e.g.
// {VK_CONTROL, 'C'}). They reach the window that has the keyboard focus of
// the active window, as queued messages for the thread's loop, and the key
// state (GetKeyState) follows them there. True when every event was taken.
bool PressKeys(const std::vector<WORD>& chord);

// A visible top-level window of this process with that class (null: any)
// and caption, or null.
HWND FindProcessWindow(const char* className, const char* caption);

// Steps run one at a time from a thread timer, in whatever loop runs (the
// program's, a modal dialog's, a message box's). A step that answers false
// is asked again at the next tick: it waits for what it needs. One runner
// at a time.
class TimerSteps {
public:
    explicit TimerSteps(std::vector<std::function<bool()>> steps, UINT tickMs = 60)
        : steps_(std::move(steps)) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, tickMs, Tick);
    }
    ~TimerSteps() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    TimerSteps(const TimerSteps&) = delete;
    TimerSteps& operator=(const TimerSteps&) = delete;
    bool Done() const { return next_ == steps_.size(); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        TimerSteps* self = current_;
        if (self == nullptr || self->running_ || self->Done())
            return;
        // A step may open a message box, whose loop ticks too.
        self->running_ = true;
        if (self->steps_[self->next_]())
            ++self->next_;
        self->running_ = false;
    }
    static inline TimerSteps* current_ = nullptr;
    std::vector<std::function<bool()>> steps_;
    size_t next_ = 0;
    bool running_ = false;
    UINT_PTR timer_ = 0;
};

struct ChildResult {
    bool started = false;
    bool finished = false;  // within the time limit (else it was ended)
    DWORD exitCode = 0;
    std::string output;  // what the child wrote to its standard output
    // The child's own GoogleTest report, written as its last test ended:
    bool reportWhole = false;   // there, and written to its closing tag
    bool reportPassed = false;  // whole, and every test that ran passed
    int testsRun = 0;           // tests the report says ran (skipped ones too)
    int testsSkipped = 0;       // of those, the ones that skipped
    // The child's tests passed: it ended by itself with 0, and its report
    // says that at least one test ran, that none failed and none skipped.
    // The exit code alone does not tell: under Wine a child killed by a
    // Linux signal (Wine's own exit race is one) reads 0 when it dies before
    // its exit code is set, and its own code when it dies after. Nor does the
    // report alone: a child that crashes at its exit has written a passing
    // one. And a filter that matches nothing (a suite renamed) or a test that
    // skips passes without having tested anything. A child that is meant to
    // skip says so in its report, and its parent asks Skipped().
    bool Passed() const {
        return finished && exitCode == 0 && reportPassed && testsRun > 0 && testsSkipped == 0;
    }
    // It ended by itself with 0, and every test its report names skipped.
    bool Skipped() const {
        return finished && exitCode == 0 && reportPassed && testsRun > 0 &&
               testsSkipped == testsRun;
    }
};

// Runs this executable again with --gtest_filter=filter and the environment
// variable name=value set for it; waits at most ms milliseconds. A child
// still running then is ended. The child writes its report to a file of its
// own, read (into reportWhole and reportPassed) and removed here.
ChildResult RunSelf(const std::string& filter, const char* name, const char* value, DWORD ms);

}  // namespace winharness
