// Driving and reading back the program's real windows: a click on a named
// control and a key as the window receives them, the program's own message
// loop, the message boxes it opens, and the pixels a window shows.
#pragma once

#include "UICommon.h"

#include "UIControl.h"
#include "UIManager.h"

#include "DibCanvas.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The middle of a named control in its window, after the window has had
// its first paint (which lays it out); (-1, -1) for a control the skin lacks.
inline POINT ControlMiddle(ProbeUI::CManagerUI& manager, const char* name) {
    winharness::PumpMessages(100);
    ProbeUI::CControlUI* control = manager.FindControl(name);
    if (control == nullptr)
        return {-1, -1};
    RECT rc = control->GetPos();
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// A press and a release of the left button on the middle of the control.
inline void ClickControl(ProbeUI::CManagerUI& manager, HWND hwnd, const char* name) {
    POINT middle = ControlMiddle(manager, name);
    ASSERT_GE(middle.x, 0) << name;
    winharness::PostClick(hwnd, middle.x, middle.y, true);
    winharness::PumpMessages(200);
}

// A key as the system queues it for the focused window: down, its
// character (Return and Escape have one), up.
inline void PostKey(HWND hwnd, WPARAM key) {
    PostMessageA(hwnd, WM_KEYDOWN, key, 0x00000001);
    if (key == VK_RETURN || key == VK_ESCAPE)
        PostMessageA(hwnd, WM_CHAR, key == VK_RETURN ? '\r' : 27, 0x00000001);
    PostMessageA(hwnd, WM_KEYUP, key, 0xC0000001);
}

// The keypad's Enter as the system queues it: Return's key code with the
// extended-key bit, and the same character.
inline void PostKeypadEnter(HWND hwnd) {
    PostMessageA(hwnd, WM_KEYDOWN, VK_RETURN, 0x01000001);
    PostMessageA(hwnd, WM_CHAR, '\r', 0x01000001);
    PostMessageA(hwnd, WM_KEYUP, VK_RETURN, 0xC1000001);
}

// Shift as held for the keys the loop reads next (a queued key carries no
// modifier state: the manager asks the keyboard state).
inline void HoldShift(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// The name of the control that holds a window's focus, or "(none)".
inline std::string FocusName(ProbeUI::CManagerUI& manager) {
    ProbeUI::CControlUI* focus = manager.GetFocus();
    return focus ? focus->GetName().GetData() : "(none)";
}

// Every visible top-level window of this process with that class and caption.
struct ProcessWindowSearch {
    const char* className;
    const char* caption;
    std::vector<HWND> found;
    static BOOL CALLBACK Match(HWND hwnd, LPARAM lParam) {
        ProcessWindowSearch* search = reinterpret_cast<ProcessWindowSearch*>(lParam);
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        char cls[256] = "";
        GetClassNameA(hwnd, cls, sizeof cls);
        if (pid != GetCurrentProcessId() || !IsWindowVisible(hwnd) ||
            strcmp(cls, search->className) != 0)
            return TRUE;
        // Asking for the caption sends to the window's thread: only the
        // windows of the class are asked.
        char text[256] = "";
        GetWindowTextA(hwnd, text, sizeof text);
        if (strcmp(text, search->caption) == 0)
            search->found.push_back(hwnd);
        return TRUE;
    }
};
inline std::vector<HWND> ProcessWindows(const char* className, const char* caption) {
    ProcessWindowSearch search = {className, caption, {}};
    EnumWindows(ProcessWindowSearch::Match, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Answers every message box of this process with that caption with OK, from
// a thread of its own (a box runs its own loop inside the code that opens
// it), and counts them: a box opened inside another's loop is counted too.
// The first box stands holdMs before any is answered; onFirst runs, on the
// closer's thread, as it appears.
class MessageBoxCloser {
public:
    explicit MessageBoxCloser(const char* caption, DWORD holdMs = 0,
                              std::function<void()> onFirst = nullptr)
        : caption_(caption),
          holdMs_(holdMs),
          onFirst_(std::move(onFirst)),
          thread_([this] { Run(); }) {}
    // The closer may be asking a box of this thread for its text: this
    // thread answers until the closer has stopped.
    ~MessageBoxCloser() {
        stop_ = true;
        while (!stopped_) winharness::PumpMessages(10);
        thread_.join();
    }
    int count() const { return count_; }
    std::string last() const {
        std::lock_guard<std::mutex> hold(lock_);
        return last_;
    }

private:
    void Run() {
        std::vector<HWND> seen;
        DWORD answerFrom = 0;
        while (!stop_) {
            seen.erase(
                std::remove_if(seen.begin(), seen.end(), [](HWND box) { return !IsWindow(box); }),
                seen.end());
            std::vector<HWND> boxes = ProcessWindows("#32770", caption_);
            for (HWND box : boxes) {
                if (std::find(seen.begin(), seen.end(), box) != seen.end())
                    continue;
                seen.push_back(box);
                char text[256] = "";
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                {
                    std::lock_guard<std::mutex> hold(lock_);
                    last_ = text;
                }
                if (++count_ == 1) {
                    if (onFirst_)
                        onFirst_();
                    answerFrom = GetTickCount() + holdMs_;
                }
            }
            if (count_ > 0 && static_cast<LONG>(GetTickCount() - answerFrom) >= 0)
                for (HWND box : boxes) PostMessageA(box, WM_COMMAND, IDOK, 0);
            Sleep(20);
        }
        stopped_ = true;
    }
    const char* caption_;
    DWORD holdMs_;
    std::function<void()> onFirst_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<int> count_{0};
    mutable std::mutex lock_;
    std::string last_;
    std::thread thread_;
};

// Dispatches the thread's messages as the program's own loop does: each is
// first offered to the managers (their filters, Tab and shortcut keys).
inline void PumpLikeTheProgram(DWORD ms) {
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!ProbeUI::CManagerUI::PreDispatchMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

// The colours (COLORREF) shown in a window's client rectangle, row by row,
// read back from the window's DC after its pending paint.
inline std::vector<COLORREF> ReadPixels(HWND hwnd, const RECT& rc) {
    UpdateWindow(hwnd);
    GdiFlush();
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    std::vector<COLORREF> pixels;
    if (width <= 0 || height <= 0)
        return pixels;
    dibfix::DibCanvas canvas(width, height);
    HDC window = GetDC(hwnd);
    BitBlt(canvas.dc(), 0, 0, width, height, window, rc.left, rc.top, SRCCOPY);
    ReleaseDC(hwnd, window);
    pixels.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t c = canvas.Rgb(x, y);
            pixels.push_back(RGB(dibfix::Red(c), dibfix::Green(c), dibfix::Blue(c)));
        }
    return pixels;
}

// How many pixels are near colour (COLORREF), within tolerance per channel.
inline size_t CountNear(const std::vector<COLORREF>& pixels, COLORREF colour, int tolerance) {
    return std::count_if(pixels.begin(), pixels.end(), [&](COLORREF c) {
        return abs(GetRValue(c) - GetRValue(colour)) <= tolerance &&
               abs(GetGValue(c) - GetGValue(colour)) <= tolerance &&
               abs(GetBValue(c) - GetBValue(colour)) <= tolerance;
    });
}

// The skins' teal and its lighter shade (the artwork script's palette).
const COLORREF kTeal = RGB(18, 112, 128);
const COLORREF kTealLight = RGB(38, 146, 160);
