// A click on a named control of a real window, as the window receives it.
#pragma once

#include "UICommon.h"

#include "UIControl.h"
#include "UIManager.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

// A press and a release of the left button on the middle of the control,
// after the window has had its first paint (which lays it out).
inline void ClickControl(ProbeUI::CManagerUI& manager, HWND hwnd, const char* name) {
    winharness::PumpMessages(100);
    ProbeUI::CControlUI* control = manager.FindControl(name);
    ASSERT_NE(control, nullptr) << name;
    RECT rc = control->GetPos();
    LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    PostMessageA(hwnd, WM_MOUSEMOVE, 0, at);
    PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(hwnd, WM_LBUTTONUP, 0, at);
    winharness::PumpMessages(200);
}
