// What the windowed framework benchmarks share: the clock, a top-level
// window whose messages go to a manager first, as a framework window's do,
// and a tree filled as an application fills one.
#pragma once

#include "UICommon.h"

#include "UIManager.h"
#include "UITreeView.h"

#include <chrono>
#include <cstdio>

namespace benchwin {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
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
