// What a window shows and which cursor it asks for, read back as a user
// would meet them: the client area copied from the window's DC after its
// pending paint, and the cursor the window sets when the pointer rests on
// a client point. Win32 only; nothing of the framework.
#pragma once

#include "DibCanvas.h"

namespace winread {

// Paints what is invalid and copies the client area from (0, 0) onto the
// canvas (as much as fits).
void CopyClient(HWND hwnd, dibfix::DibCanvas& canvas);

// Puts the pointer on client point (x, y), lets the window answer
// WM_SETCURSOR there and gives the cursor then current. The cursor is set
// to IDC_CROSS first, so a window that sets none answers that. Null when
// other processes kept moving the pointer away.
HCURSOR CursorAt(HWND hwnd, int x, int y);

// What can be seen of a window on the screen: its rectangle cut by its
// window region; empty when it is null or not visible.
RECT SeenOnScreen(HWND hwnd);

}  // namespace winread
