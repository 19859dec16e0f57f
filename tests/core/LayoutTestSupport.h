// Helpers shared by the container, layout and scroll bar tests: rectangle
// checks, a host window with a manager under Xvfb, a notification recorder
// and a control that reports its own deletion.
#pragma once

#include "UICommon.h"

#include "UIContainer.h"
#include "UIControl.h"
#include "UIManager.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace layouttest {

inline RECT Rc(int l, int t, int r, int b) {
    return RECT{l, t, r, b};
}

inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline ::testing::AssertionResult RectIs(const RECT& actual, const RECT& expected) {
    if (SameRect(actual, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.left << "," << actual.top << "," << actual.right << "," << actual.bottom
           << ") != (" << expected.left << "," << expected.top << "," << expected.right << ","
           << expected.bottom << ")";
}

// A top-level window whose messages go to its manager first.
class HostWindow {
public:
    HostWindow(int width, int height) {
        static const char* const kClass = "LayoutTestHost";
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &HostWindow::Proc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = kClass;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        ::RegisterClassA(&wc);  // fails harmlessly when already registered
        m_hwnd = ::CreateWindowExA(0, kClass, "layout test", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                   height, nullptr, nullptr, wc.hInstance, this);
        m_manager.Init(m_hwnd);
    }
    ~HostWindow() {
        if (m_hwnd != nullptr) {
            ::SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
            ::DestroyWindow(m_hwnd);
        }
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND Hwnd() const { return m_hwnd; }
    ProbeUI::CManagerUI& Manager() { return m_manager; }

    // Handles everything that is queued for the window (the delayed
    // clean-up message among it).
    void Pump() {
        MSG msg;
        while (::PeekMessageA(&msg, m_hwnd, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    // A full paint: lays out what waits for it.
    void Paint() {
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
        ::UpdateWindow(m_hwnd);
    }
    LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam) {
        return ::SendMessageA(m_hwnd, msg, wParam, lParam);
    }
    void Click(int x, int y) { winharness::SendClick(m_hwnd, x, y); }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_NCCREATE) {
            const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            ::SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        }
        HostWindow* self = reinterpret_cast<HostWindow*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (self != nullptr && self->m_hwnd == hwnd) {
            LRESULT result = 0;
            if (self->m_manager.HandleWindowMessage(msg, wParam, lParam, result))
                return result;
        }
        return ::DefWindowProcA(hwnd, msg, wParam, lParam);
    }

    HWND m_hwnd = nullptr;
    ProbeUI::CManagerUI m_manager;
};

// Notifications of one type, in order.
class NotifyRecorder : public ProbeUI::INotifyUI {
public:
    explicit NotifyRecorder(const char* type) : m_type(type) {}
    void Notify(ProbeUI::TUINotify& msg) override {
        if (m_type == msg.type.GetData())
            m_seen.push_back(msg);
    }
    std::string m_type;
    std::vector<ProbeUI::TUINotify> m_seen;
};

// Runs a function on one notification of one control.
class NotifyHook : public ProbeUI::INotifyUI {
public:
    NotifyHook(const char* type, ProbeUI::CControlUI* sender, std::function<void()> run)
        : m_type(type), m_sender(sender), m_run(std::move(run)) {}
    void Notify(ProbeUI::TUINotify& msg) override {
        if (msg.sender == m_sender && msg.type == m_type.c_str())
            m_run();
    }

private:
    std::string m_type;
    ProbeUI::CControlUI* m_sender;
    std::function<void()> m_run;
};

// Each child of the container by name, "+" when it shows, "-" when not.
inline std::string Shown(ProbeUI::CContainerUI* container) {
    std::string out;
    for (int i = 0; i < container->GetCount(); ++i) {
        ProbeUI::CControlUI* child = container->GetItemAt(i);
        if (!out.empty())
            out += ' ';
        out += child->GetName().GetData();
        out += child->IsVisible() ? '+' : '-';
    }
    return out;
}

// A control that clears a flag when it is deleted, and answers "ListItem"
// when asked to.
class TrackedControl : public ProbeUI::CControlUI {
public:
    explicit TrackedControl(bool* alive, bool listItem = false)
        : m_alive(alive), m_listItem(listItem) {
        if (m_alive != nullptr)
            *m_alive = true;
    }
    ~TrackedControl() override {
        if (m_alive != nullptr)
            *m_alive = false;
    }
    void* GetInterface(const char* name) override {
        if (m_listItem && strcmp(name, "ListItem") == 0)
            return this;
        return CControlUI::GetInterface(name);
    }

private:
    bool* m_alive;
    bool m_listItem;
};

// A new control with a fixed size (0: the layout decides).
inline ProbeUI::CControlUI* Sized(int width, int height) {
    ProbeUI::CControlUI* c = new ProbeUI::CControlUI;
    c->SetFixedWidth(width);
    c->SetFixedHeight(height);
    return c;
}

// A plain event of the given kind at a point.
inline ProbeUI::TUIEvent Event(int kind, int x = 0, int y = 0, WPARAM wParam = 0) {
    ProbeUI::TUIEvent e = {};
    e.kind = kind;
    e.mousePos = POINT{x, y};
    e.wParam = wParam;
    e.timestamp = ::GetTickCount();
    return e;
}

}  // namespace layouttest
