/*
 * Reads back a window's painted client area, its visible rectangle cut by its window region, and
 * the cursor it sets at a client point.
 */
#include "WindowReadback.h"

namespace winread {

void CopyClient(HWND hwnd, dibfix::DibCanvas& canvas) {
    // UpdateWindow paints pending invalid parts first; GdiFlush completes batched drawing before
    // the caller reads the canvas.
    UpdateWindow(hwnd);
    HDC window = GetDC(hwnd);
    BitBlt(canvas.dc(), 0, 0, canvas.width(), canvas.height(), window, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, window);
    GdiFlush();
}

RECT SeenOnScreen(HWND hwnd) {
    RECT none = {0, 0, 0, 0};
    if (hwnd == nullptr || !IsWindowVisible(hwnd))
        return none;
    RECT rc;
    GetWindowRect(hwnd, &rc);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(hwnd, region) != ERROR) {
        RECT box;
        GetRgnBox(region, &box);
        // The region box is relative to the window's top-left, hence the offset.
        OffsetRect(&box, rc.left, rc.top);
        if (!IntersectRect(&rc, &rc, &box))
            rc = none;
    }
    DeleteObject(region);
    return rc;
}

HCURSOR CursorAt(HWND hwnd, int x, int y) {
    POINT screen = {x, y};
    ClientToScreen(hwnd, &screen);
    // The pointer is shared by every test process on the display: an answer
    // counts only when the pointer stayed put across it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Up to 100 tries, 10 ms apart.
        SetCursorPos(screen.x, screen.y);
        SetCursor(LoadCursorA(NULL, IDC_CROSS));
        SendMessageA(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        const HCURSOR shown = GetCursor();
        POINT now;
        if (GetCursorPos(&now) && now.x == screen.x && now.y == screen.y)
            return shown;
        Sleep(10);
    }
    return NULL;
}

}  // namespace winread
