// Helpers for text of the system's ANSI code page, which is what every skin
// text, file name and window text of the framework is.
//
// Under a double-byte code page (GBK under code page 936) a character may be
// a lead byte followed by a trail byte, and a trail byte may look like an
// ASCII letter or a backslash. So walks over such text step by characters,
// case changes touch ASCII letters only (the C runtime's may change trail
// bytes), and a lead byte right before the terminator stands alone.
#pragma once

#include "UICommon.h"

namespace ProbeUI {

// A lead byte of a double-byte character in the system code page (read once
// per process: the code page does not change while it runs).
bool UIIsLeadByte(unsigned char c);

// p starts a double-byte character: a lead byte with its trail byte.
inline bool UIIsDoubleByteAt(const char* p) {
    return p[1] != '\0' && UIIsLeadByte(static_cast<unsigned char>(p[0]));
}

// The character after the one p starts (one or two bytes on).
inline const char* UICharNext(const char* p) {
    return p + (UIIsDoubleByteAt(p) ? 2 : 1);
}

// Where the last path separator of path (a backslash, or with slashToo a
// slash too) stands, in bytes from its start; -1 when there is none or path
// is null. A trail byte of 0x5C, a backslash by its value, belongs to its
// character and separates nothing.
int UILastSeparator(const char* path, bool slashToo);

inline char UIAsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline char UIAsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// count UTF-16 units of wide (-1: up to its terminator) in the system code
// page, as a terminated malloc block the caller frees; length (when given)
// gets its size without the terminator. Null when wide is null (with a
// non-zero count), the text cannot be converted, or memory runs out.
char* UIWideToAnsi(const wchar_t* wide, int count, int* length = nullptr);

}  // namespace ProbeUI
