// A real top-level window under Xvfb that hands every message to a
// CManagerUI first (its HandleWindowMessage) and then to the default
// procedure, for tests of the manager and of controls in a live tree.
// The window is a borderless popup at the screen's origin, so client and
// screen coordinates agree.
#pragma once

#include "UICommon.h"

#include "UIManager.h"

#include <functional>

namespace hostwin {

class CHostWindow {
public:
    // Owns a manager of its own unless one is given (the test then owns it).
    // With an owner, the window is that window's owned pop-up (a dialog).
    CHostWindow(int width = 320, int height = 240, ProbeUI::CManagerUI* manager = nullptr,
                HWND owner = NULL);
    ~CHostWindow();
    CHostWindow(const CHostWindow&) = delete;
    CHostWindow& operator=(const CHostWindow&) = delete;

    HWND Hwnd() const { return m_hwnd; }
    ProbeUI::CManagerUI& Manager() { return *m_manager; }
    // Forget the manager (the test destroyed it); messages then go straight
    // to the default procedure.
    void DropManager() { m_manager = nullptr; }

    // Sent through the window procedure, as the system would.
    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMouse(UINT msg, int x, int y, WPARAM wParam = 0);
    // Lays out and paints what is invalid now (WM_PAINT through the manager).
    void Paint();
    // The colour shown at a client point (COLORREF), read from the window DC.
    COLORREF PixelAt(int x, int y);

    // Runs before the manager sees a message; answering true ends its handling.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> onMessage;

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    HWND m_hwnd;
    ProbeUI::CManagerUI* m_manager;
    bool m_ownsManager;
};

// The colour that any window shows at a client point (COLORREF).
COLORREF WindowPixel(HWND hwnd, int x, int y);

}  // namespace hostwin
