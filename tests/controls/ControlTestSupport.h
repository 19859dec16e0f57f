// Helpers shared by the tests of the basic controls: a manager on a real
// host window (the one the layout tests use), the program's message loop,
// a control painted onto a DIB canvas, and the box around the pixels of one
// kind that a paint left.
#pragma once

#include "UICommon.h"

#include "UIControl.h"
#include "UIManager.h"

#include "../core/LayoutTestSupport.h"
#include "DibCanvas.h"
#include "WindowHarness.h"

#include <functional>
#include <vector>

namespace controltest {

using layouttest::Event;
using layouttest::HostWindow;
using layouttest::NotifyHook;
using layouttest::NotifyRecorder;
using layouttest::Rc;
using layouttest::RectIs;
using layouttest::Shown;

// The program's loop for a while: a queued message is offered to the
// managers first, as CManagerUI::MessageLoop does.
inline void RunLoop(DWORD ms) {
    const DWORD start = ::GetTickCount();
    do {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!ProbeUI::CManagerUI::PreDispatchMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
        ::Sleep(5);
    } while (::GetTickCount() - start < ms);
}

// The key-up that ends a chord typed on the keyboard, and whether this
// thread has taken it from its queue.
struct TChordEnd {
    WORD key = 0;
    bool taken = false;
};

inline TChordEnd& ChordEnd() {
    static TChordEnd end;
    return end;
}

inline LRESULT CALLBACK WatchChordEnd(int code, WPARAM removal, LPARAM lParam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && removal == PM_REMOVE &&
        (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) &&
        LOWORD(msg->wParam) == ChordEnd().key)
        ChordEnd().taken = true;
    return ::CallNextHookEx(nullptr, code, removal, lParam);
}

// Types the chord on the keyboard (winharness::PressKeys) and runs the
// program's loop until the chord's last key-up has come (the system's input
// reaches the queue a while after it is sent), then a little more for what
// the keys set off. False when they never came (within 3 s).
inline bool TypeOnKeyboard(const std::vector<WORD>& chord) {
    if (chord.empty())
        return false;
    ChordEnd() = TChordEnd{chord.front(), false};
    HHOOK hook = ::SetWindowsHookExA(WH_GETMESSAGE, WatchChordEnd, nullptr, ::GetCurrentThreadId());
    bool came = hook != nullptr && winharness::PressKeys(chord);
    const DWORD start = ::GetTickCount();
    while (came && !ChordEnd().taken) {
        if (::GetTickCount() - start > 3000)
            came = false;
        RunLoop(5);
    }
    if (hook != nullptr)
        ::UnhookWindowsHookEx(hook);
    RunLoop(30);
    return came;
}

// Attaches a control to the host's manager without making it the root,
// and gives it a place.
inline void Attach(HostWindow& host, ProbeUI::CControlUI* control, const RECT& pos) {
    control->SetManager(&host.Manager(), nullptr, false);
    control->SetPos(pos);
}

// Paints the control's whole rectangle onto the canvas.
inline void PaintOn(dibfix::DibCanvas& canvas, ProbeUI::CControlUI* control) {
    control->Paint(canvas.dc(), control->GetPos());
    ::GdiFlush();
}

// The bounding box and the number of the canvas pixels that match.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
};

inline Ink FindInk(const dibfix::DibCanvas& canvas, const std::function<bool(uint32_t)>& match) {
    Ink ink;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (!match(canvas.Rgb(x, y)))
                continue;
            ++ink.count;
            if (x < ink.left)
                ink.left = x;
            if (y < ink.top)
                ink.top = y;
            if (x + 1 > ink.right)
                ink.right = x + 1;
            if (y + 1 > ink.bottom)
                ink.bottom = y + 1;
        }
    }
    return ink;
}

// Pixels clearly of one primary colour (text edges are blended).
inline bool Reddish(uint32_t c) {
    return dibfix::Red(c) > 160 && dibfix::Green(c) < 100 && dibfix::Blue(c) < 100;
}
inline bool Greenish(uint32_t c) {
    return dibfix::Green(c) > 160 && dibfix::Red(c) < 100 && dibfix::Blue(c) < 100;
}
inline bool Bluish(uint32_t c) {
    return dibfix::Blue(c) > 160 && dibfix::Red(c) < 100 && dibfix::Green(c) < 100;
}
inline bool Dark(uint32_t c) {
    return dibfix::Red(c) < 90 && dibfix::Green(c) < 90 && dibfix::Blue(c) < 90;
}
inline bool NotWhite(uint32_t c) {
    return (c & 0xFFFFFF) != 0xFFFFFF;
}

}  // namespace controltest
