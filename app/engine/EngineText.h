// The engine's text helpers: bounded copies into fixed-width fields, and the
// trimming of a text in place. Every engine record is a set of fixed-width
// NUL-terminated fields, so every copy into one goes through CopyBounded, and
// every field read back as a whole text goes through BoundedText (a field that
// was filled to the brim, by the system or by a caller, has no NUL).
#pragma once

#include "EngineCommon.h"

#include <cstring>
#include <string>

// Removes blanks, tabs, CR and LF at both ends in place; returns text.
char* TrimSpaces(char* text);

// Copies src into dst until its NUL, until count characters (0: dstSize) or until
// one byte of dst is left, then terminates. Returns the characters copied.
int CopyBounded(char* dst, unsigned dstSize, unsigned count, const char* src);

// A fixed-width text field up to its NUL or its width.
template <size_t N>
std::string BoundedText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}
