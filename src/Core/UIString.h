// CUIString: the framework's 8-bit text (system code page).
//
// Texts of up to 62 characters live in a buffer inside the object, longer ones
// in a heap block of exactly length + 1 bytes (no spare capacity). Every
// operation that takes a const char* accepts a pointer into the string's own
// text (s.Assign(s.GetData() + 3), s += s): the source is copied before the
// storage it lives in is reused, grown or freed.
//
// Case changes and the case-insensitive compare touch ASCII letters only and
// step over double-byte characters of the system code page (GBK under code
// page 936), whose trail bytes may look like ASCII letters.
#pragma once

#include "UICommon.h"

#include <cstdio>  // __MINGW_PRINTF_FORMAT, the format checking of Format

namespace ProbeUI {

class CUIString {
public:
    // Longest text kept inside the object: 62, although the buffer could hold 63.
    enum { MAX_LOCAL_STRING_LEN = 62 };
    // The inline buffer's size in bytes.
    enum { LOCAL_BUFFER_SIZE = 64 };
    // FormatShort keeps at most this many characters.
    enum { MAX_SHORT_FORMAT_LEN = 63 };

    CUIString();
    CUIString(char ch);
    CUIString(const char* text, int len = -1);
    CUIString(const CUIString& src);
    ~CUIString();

    void Empty();
    bool IsEmpty() const;
    int GetLength() const;
    const char* GetData() const;
    operator const char*() const;

    // No range test: index must lie inside the text.
    char GetAt(int index) const;
    void SetAt(int index, char ch);

    // Copies at most len characters (len < 0: up to the terminator), stopping
    // at the source's terminator; a null text assigns the empty text.
    void Assign(const char* text, int len = -1);
    // A null text appends nothing.
    void Append(const char* text);

    CUIString& operator=(const CUIString& src);
    CUIString& operator=(const char* text);
    CUIString& operator=(char ch);
    // UTF-16 converted to the system's ANSI code page (GetACP); null empties.
    CUIString& operator=(const wchar_t* text);

    CUIString& operator+=(const CUIString& src);
    CUIString& operator+=(const char* text);
    CUIString& operator+=(char ch);
    CUIString& operator+=(const wchar_t* text);

    CUIString operator+(const CUIString& src) const;
    CUIString operator+(const char* text) const;

    // Byte-wise comparisons (strcmp); a null text compares as the empty text.
    bool operator==(const CUIString& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const CUIString& other) const;
    bool operator!=(const char* text) const;
    bool operator<(const CUIString& other) const;
    bool operator<(const char* text) const;
    bool operator<=(const CUIString& other) const;
    bool operator<=(const char* text) const;
    bool operator>(const CUIString& other) const;
    bool operator>(const char* text) const;
    bool operator>=(const CUIString& other) const;
    bool operator>=(const char* text) const;
    int Compare(const char* text) const;
    // ASCII letters compared without case (as by lower-case folding, like
    // _stricmp); double-byte characters compared exactly.
    int CompareNoCase(const char* text) const;

    void MakeUpper();
    void MakeLower();

    CUIString Left(int n) const;
    // start below 0 reads as 0; len < 0 means to the end.
    CUIString Mid(int start, int len = -1) const;
    // n below 0 gives the empty text; n above the length the whole text.
    CUIString Right(int n) const;

    int Find(char ch, int start = 0) const;
    int Find(const char* text, int start = 0) const;
    int ReverseFind(char ch) const;
    int Replace(const char* from, const char* to);

    // printf-style, any length; returns the new length.
    int Format(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));
    // wvsprintfA conversion rules (no floating point), cut to 63 characters;
    // returns the new length.
    int FormatShort(const char* format, ...);

    // True while the text lives in the inline buffer (for tests and checks).
    bool IsInline() const { return m_pstr == m_szBuffer; }

private:
    bool PointsIntoSelf(const char* p) const;
    void AssignNoAlias(const char* text, size_t len);
    void AppendNoAlias(const char* text, size_t len);

    char* m_pstr;
    char m_szBuffer[LOCAL_BUFFER_SIZE];
};

// With the text on the left, so "x" == s never compares pointers.
bool operator==(const char* text, const CUIString& s);
bool operator!=(const char* text, const CUIString& s);
bool operator<(const char* text, const CUIString& s);
bool operator<=(const char* text, const CUIString& s);
bool operator>(const char* text, const CUIString& s);
bool operator>=(const char* text, const CUIString& s);
CUIString operator+(const char* text, const CUIString& s);

}  // namespace ProbeUI
