#include "WindowReadback.h"

namespace winread {

void CopyClient(HWND hwnd, dibfix::DibCanvas& canvas) {
    UpdateWindow(hwnd);
    HDC window = GetDC(hwnd);
    BitBlt(canvas.dc(), 0, 0, canvas.width(), canvas.height(), window, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, window);
    GdiFlush();
}

HCURSOR CursorAt(HWND hwnd, int x, int y) {
    POINT screen = {x, y};
    ClientToScreen(hwnd, &screen);
    SetCursorPos(screen.x, screen.y);
    SetCursor(LoadCursorA(NULL, IDC_CROSS));
    SendMessageA(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
}

}  // namespace winread
