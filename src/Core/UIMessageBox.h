// UIMessageBox: the program's message boxes.
//
// A message box runs the system's own loop, which no manager sees, and
// takes the keyboard from the window under it. The key that showed it - a
// Return or Space on a button, a Return in a field - is usually still
// down: its auto-repeats would press the box's default button a moment
// later and its release would click the focused one, so the box would be
// gone before it was read. A box shown through here takes nothing of a key
// pressed before it appeared, neither its repeats nor its release (one
// press, one action: the rule at CUIKeyPresses); a new press in it works
// as ever. Takes and answers what MessageBoxA does.
#pragma once

#include "UICommon.h"

namespace ProbeUI {

int UIMessageBox(HWND owner, const char* text, const char* caption, UINT type);

}  // namespace ProbeUI
