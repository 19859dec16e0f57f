// Driving and reading back the program's real windows: a click on a named
// control as the window receives it, the program's own message loop, and the
// pixels a window shows.
#pragma once

#include "UICommon.h"

#include "UIControl.h"
#include "UIManager.h"

#include "DibCanvas.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

// A press and a release of the left button on the middle of the control,
// after the window has had its first paint (which lays it out).
inline void ClickControl(ProbeUI::CManagerUI& manager, HWND hwnd, const char* name) {
    winharness::PumpMessages(100);
    ProbeUI::CControlUI* control = manager.FindControl(name);
    ASSERT_NE(control, nullptr) << name;
    RECT rc = control->GetPos();
    winharness::PostClick(hwnd, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2, true);
    winharness::PumpMessages(200);
}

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
