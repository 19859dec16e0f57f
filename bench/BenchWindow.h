// What the windowed framework benchmarks share: the clock, a top-level
// window whose messages go to a manager first, as a framework window's do,
// and a tree filled as an application fills one.
#pragma once

#include "UICommon.h"

#include "UIManager.h"
#include "UITreeView.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace benchwin {

// The processor time this thread has used, in seconds, from Linux's own
// per-thread clock (the i386 clock_gettime system call, which a program
// under Wine may make: its code runs in a Linux process); negative where
// that fails. Wine's GetThreadTimes counts the same time in 10 ms ticks,
// too coarse for a phase of a tenth of a second.
inline double ThreadProcessorTime() {
#if defined(__i386__)
    struct {
        long sec;
        long nsec;
    } now = {0, 0};
    long result;
    const long kClockGettime = 265, kThreadCpuClock = 3;
    __asm__ volatile("int $0x80"
                     : "=a"(result)
                     : "a"(kClockGettime), "b"(kThreadCpuClock), "c"(&now)
                     : "memory");
    if (result == 0)
        return static_cast<double>(now.sec) + static_cast<double>(now.nsec) * 1e-9;
#endif
    return -1;
}

// The benchmarks' clock: the wall clock, or with BENCH_CLOCK=cpu in the
// environment the processor time of the thread that runs the framework
// (every phase runs on it). Processor time leaves out the time the thread
// waited while other processes ran, which on a shared machine is most of
// the noise; what is left is the work done, slowed only by what the other
// processes do to the caches and the cores' speed.
struct Clock {
    using time_point = double;
    static bool ProcessorTime() {
        static const bool chosen = [] {
            const char* clock = getenv("BENCH_CLOCK");
            return clock != nullptr && strcmp(clock, "cpu") == 0 && ThreadProcessorTime() >= 0;
        }();
        return chosen;
    }
    static time_point now() {
        if (ProcessorTime())
            return ThreadProcessorTime();
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

inline double Since(Clock::time_point start) {
    return Clock::now() - start;
}

inline LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ProbeUI::CManagerUI* manager =
        reinterpret_cast<ProbeUI::CManagerUI*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    LRESULT result = 0;
    if (manager != nullptr && manager->HandleWindowMessage(msg, wParam, lParam, result))
        return result;
    return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A shown pop-up window of the given size at the screen's corner, attached
// to manager; CloseHostWindow ends it.
inline HWND OpenHostWindow(const char* name, int width, int height, ProbeUI::CManagerUI& manager) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    ::RegisterClassA(&wc);
    HWND hwnd = ::CreateWindowExA(0, name, name, WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    manager.Init(hwnd);
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&manager));
    return hwnd;
}

inline void CloseHostWindow(HWND hwnd) {
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd);
}

// A tree view with a vertical bar as the window's root, and its one top
// node, which the caller fills; the window is repainted whole once.
inline ProbeUI::CTreeNodeUI* OpenTree(HWND hwnd, ProbeUI::CManagerUI& manager,
                                      ProbeUI::CTreeViewUI** view) {
    *view = new ProbeUI::CTreeViewUI;
    (*view)->SetAttribute("vscrollbar", "true");
    manager.SetRootControl(*view);
    ProbeUI::CTreeNodeUI* top = new ProbeUI::CTreeNodeUI;
    top->SetItemText("top");
    (*view)->Add(top);
    ::InvalidateRect(hwnd, nullptr, FALSE);
    return top;
}

// Gives top n children of type Node one by one, "row 0" onwards.
template <class Node>
void AddChildren(ProbeUI::CTreeNodeUI* top, int n) {
    char text[32];
    for (int i = 0; i < n; ++i) {
        ProbeUI::CTreeNodeUI* child = new Node;
        snprintf(text, sizeof text, "row %d", i);
        child->SetItemText(text);
        top->AddChildNode(child);
    }
}

}  // namespace benchwin
