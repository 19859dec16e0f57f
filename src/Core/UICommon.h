// Common first include of every ProbeUI framework file (src/Core, src/Controls).
//
// Order matters: winsock2.h must come before windows.h (the other order pulls
// in the old winsock.h), with NOMINMAX so std::min/std::max stay usable.
// WIN32_LEAN_AND_MEAN keeps windows.h from dragging in ole2.h, commdlg.h and
// friends: the COM headers a control needs (ocidl.h, exdisp.h, richole.h,
// commctrl.h ...) are then parsed *after* the #undefs below, so their methods
// named TranslateAccelerator or GetObject keep those plain names and our
// overrides of them match.
//
// windows.h turns many names into macros that pick the A or W form
// (LoadImage -> LoadImageA ...). The framework has members of those names
// (CUIRender::LoadImage, CUIRender::DrawText, CControlUI::GetClassName,
// CDelegateBase::GetObject, CWindowWnd::SendMessage/PostMessage,
// ITranslateAccelerator::TranslateAccelerator), so the macros are removed
// here, and framework code calls the A forms by their full names
// (::SendMessageA, ::LoadImageA, ::DrawTextA ...).
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <windows.h>

#undef LoadImage
#undef DrawText
#undef GetClassName
#undef GetObject
#undef SendMessage
#undef PostMessage
#undef TranslateAccelerator

// commctrl.h, windowsx.h and prsht.h define their message helpers through
// SNDMSG, which defaults to the SendMessage macro removed above.
#ifndef SNDMSG
#define SNDMSG ::SendMessageA
#endif

#include <cstddef>
#include <cstdint>
