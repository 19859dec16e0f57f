// CUIString.
//
// Storage: m_pstr points at m_szBuffer for texts of up to 62 characters and
// at a malloc'd block of exactly length + 1 bytes beyond. Assign and Append
// are the only places that change the storage; every other mutating
// operation goes through them. Both check whether their source lies inside
// this string's own storage and, if so, copy it first: growing or freeing the
// block would otherwise pull the source text away mid-copy.
#include "UICommon.h"

#include "UIString.h"

#include "UICodePage.h"

#include <shlwapi.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ProbeUI {

namespace {

// The framework treats memory as always available; stop at
// once rather than write through a null block.
void* CheckedRealloc(void* block, size_t size) {
    void* p = realloc(block, size);
    if (!p)
        abort();
    return p;
}

}  // namespace

CUIString::CUIString() : m_pstr(m_szBuffer) {
    m_szBuffer[0] = '\0';
}

CUIString::CUIString(char ch) : m_pstr(m_szBuffer) {
    m_szBuffer[0] = ch;
    m_szBuffer[1] = '\0';
}

CUIString::CUIString(const char* text, int len) : m_pstr(m_szBuffer) {
    m_szBuffer[0] = '\0';
    Assign(text, len);
}

CUIString::CUIString(const CUIString& src) : m_pstr(m_szBuffer) {
    m_szBuffer[0] = '\0';
    AssignNoAlias(src.m_pstr, strlen(src.m_pstr));
}

CUIString::~CUIString() {
    if (m_pstr != m_szBuffer)
        free(m_pstr);
}

void CUIString::Empty() {
    if (m_pstr != m_szBuffer)
        free(m_pstr);
    m_pstr = m_szBuffer;
    m_szBuffer[0] = '\0';
}

bool CUIString::IsEmpty() const {
    return m_pstr[0] == '\0';
}

int CUIString::GetLength() const {
    return static_cast<int>(strlen(m_pstr));
}

const char* CUIString::GetData() const {
    return m_pstr;
}

CUIString::operator const char*() const {
    return m_pstr;
}

char CUIString::GetAt(int index) const {
    return m_pstr[index];
}

void CUIString::SetAt(int index, char ch) {
    m_pstr[index] = ch;
}

bool CUIString::PointsIntoSelf(const char* p) const {
    // Compared as integers: relational operators on pointers into different
    // objects are unspecified.
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t inl = reinterpret_cast<uintptr_t>(m_szBuffer);
    if (a >= inl && a < inl + sizeof(m_szBuffer))
        return true;
    if (m_pstr != m_szBuffer) {
        const uintptr_t heap = reinterpret_cast<uintptr_t>(m_pstr);
        if (a >= heap && a <= heap + strlen(m_pstr))
            return true;
    }
    return false;
}

void CUIString::AssignNoAlias(const char* text, size_t len) {
    if (len > MAX_LOCAL_STRING_LEN) {
        if (m_pstr == m_szBuffer)
            m_pstr = static_cast<char*>(CheckedRealloc(nullptr, len + 1));
        else if (len > strlen(m_pstr))
            m_pstr = static_cast<char*>(CheckedRealloc(m_pstr, len + 1));
        // else: the block already holds at least len + 1 bytes.
    } else if (m_pstr != m_szBuffer) {
        free(m_pstr);
        m_pstr = m_szBuffer;
    }
    memcpy(m_pstr, text, len);
    m_pstr[len] = '\0';
}

void CUIString::Assign(const char* text, int len) {
    if (!text)
        text = "";
    // The copy stops at the source's terminator, so "ab" with len 3 is "ab";
    // measuring first keeps a short result inline.
    const size_t n = len < 0 ? strlen(text) : strnlen(text, static_cast<size_t>(len));
    if (text == m_pstr && n == strlen(m_pstr))
        return;
    if (PointsIntoSelf(text)) {
        char* copy = static_cast<char*>(CheckedRealloc(nullptr, n + 1));
        memcpy(copy, text, n);
        AssignNoAlias(copy, n);
        free(copy);
        return;
    }
    AssignNoAlias(text, n);
}

void CUIString::AppendNoAlias(const char* text, size_t len) {
    const size_t cur = strlen(m_pstr);
    const size_t total = cur + len;
    if (total <= MAX_LOCAL_STRING_LEN) {
        // A heap text shortened in place (SetAt of a terminator) comes home.
        if (m_pstr != m_szBuffer) {
            memcpy(m_szBuffer, m_pstr, cur + 1);
            free(m_pstr);
            m_pstr = m_szBuffer;
        }
    } else if (m_pstr == m_szBuffer) {
        char* block = static_cast<char*>(CheckedRealloc(nullptr, total + 1));
        memcpy(block, m_szBuffer, cur + 1);
        m_pstr = block;
    } else {
        m_pstr = static_cast<char*>(CheckedRealloc(m_pstr, total + 1));
    }
    memcpy(m_pstr + cur, text, len);
    m_pstr[total] = '\0';
}

void CUIString::Append(const char* text) {
    if (!text)
        return;
    const size_t n = strlen(text);
    if (n == 0)
        return;
    if (PointsIntoSelf(text)) {
        char* copy = static_cast<char*>(CheckedRealloc(nullptr, n + 1));
        memcpy(copy, text, n + 1);
        AppendNoAlias(copy, n);
        free(copy);
        return;
    }
    AppendNoAlias(text, n);
}

CUIString& CUIString::operator=(const CUIString& src) {
    if (&src != this)
        Assign(src.m_pstr);
    return *this;
}

CUIString& CUIString::operator=(const char* text) {
    Assign(text);
    return *this;
}

CUIString& CUIString::operator=(char ch) {
    const char text[2] = {ch, '\0'};
    Assign(text);
    return *this;
}

namespace {

// UTF-16 to the system's ANSI code page; false for a null or unconvertible text.
bool WideToAnsi(const wchar_t* text, CUIString& out) {
    int length = 0;
    char* converted = UIWideToAnsi(text, -1, &length);
    if (converted == nullptr)
        return false;
    out.Assign(converted, length);
    free(converted);
    return true;
}

}  // namespace

CUIString& CUIString::operator=(const wchar_t* text) {
    CUIString converted;
    if (WideToAnsi(text, converted))
        Assign(converted.m_pstr);
    else
        Empty();
    return *this;
}

CUIString& CUIString::operator+=(const CUIString& src) {
    Append(src.m_pstr);
    return *this;
}

CUIString& CUIString::operator+=(const char* text) {
    Append(text);
    return *this;
}

CUIString& CUIString::operator+=(char ch) {
    const char text[2] = {ch, '\0'};
    Append(text);
    return *this;
}

CUIString& CUIString::operator+=(const wchar_t* text) {
    CUIString converted;
    if (WideToAnsi(text, converted))
        Append(converted.m_pstr);
    return *this;
}

CUIString CUIString::operator+(const CUIString& src) const {
    CUIString result(*this);
    result.Append(src.m_pstr);
    return result;
}

CUIString CUIString::operator+(const char* text) const {
    CUIString result(*this);
    result.Append(text);
    return result;
}

namespace {
inline const char* OrEmpty(const char* text) {
    return text ? text : "";
}
}  // namespace

int CUIString::Compare(const char* text) const {
    return strcmp(m_pstr, OrEmpty(text));
}

int CUIString::CompareNoCase(const char* text) const {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(m_pstr);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(OrEmpty(text));
    // Both sides stay in step: up to the first difference their bytes are
    // equal after folding, and folding only touches ASCII letters, which are
    // never lead bytes, so a double-byte pair starts at the same place in both.
    bool trail = false;
    for (;; ++a, ++b) {
        unsigned char ca = *a;
        unsigned char cb = *b;
        if (trail) {
            trail = false;
        } else if (UIIsDoubleByteAt(reinterpret_cast<const char*>(a)) &&
                   UIIsDoubleByteAt(reinterpret_cast<const char*>(b)) && ca == cb) {
            trail = true;
        } else {
            ca = static_cast<unsigned char>(UIAsciiLower(static_cast<char>(ca)));
            cb = static_cast<unsigned char>(UIAsciiLower(static_cast<char>(cb)));
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == '\0')
            return 0;
    }
}

bool CUIString::operator==(const CUIString& other) const {
    return Compare(other.m_pstr) == 0;
}
bool CUIString::operator==(const char* text) const {
    return Compare(text) == 0;
}
bool CUIString::operator!=(const CUIString& other) const {
    return Compare(other.m_pstr) != 0;
}
bool CUIString::operator!=(const char* text) const {
    return Compare(text) != 0;
}
bool CUIString::operator<(const CUIString& other) const {
    return Compare(other.m_pstr) < 0;
}
bool CUIString::operator<(const char* text) const {
    return Compare(text) < 0;
}
bool CUIString::operator<=(const CUIString& other) const {
    return Compare(other.m_pstr) <= 0;
}
bool CUIString::operator<=(const char* text) const {
    return Compare(text) <= 0;
}
bool CUIString::operator>(const CUIString& other) const {
    return Compare(other.m_pstr) > 0;
}
bool CUIString::operator>(const char* text) const {
    return Compare(text) > 0;
}
bool CUIString::operator>=(const CUIString& other) const {
    return Compare(other.m_pstr) >= 0;
}
bool CUIString::operator>=(const char* text) const {
    return Compare(text) >= 0;
}

bool operator==(const char* text, const CUIString& s) {
    return s.Compare(text) == 0;
}
bool operator!=(const char* text, const CUIString& s) {
    return s.Compare(text) != 0;
}
bool operator<(const char* text, const CUIString& s) {
    return s.Compare(text) > 0;
}
bool operator<=(const char* text, const CUIString& s) {
    return s.Compare(text) >= 0;
}
bool operator>(const char* text, const CUIString& s) {
    return s.Compare(text) < 0;
}
bool operator>=(const char* text, const CUIString& s) {
    return s.Compare(text) <= 0;
}

CUIString operator+(const char* text, const CUIString& s) {
    CUIString result(text);
    result.Append(s.GetData());
    return result;
}

// The C runtime's _strupr/_strlwr are not used: under a double-byte code
// page they may change trail bytes (Wine's _strupr turns the GBK pair C4 E3
// into two blanks). Only ASCII letters change; double-byte pairs are skipped.
void CUIString::MakeUpper() {
    for (char* p = m_pstr; *p; ++p) {
        if (UIIsDoubleByteAt(p))
            ++p;
        else
            *p = UIAsciiUpper(*p);
    }
}

void CUIString::MakeLower() {
    for (char* p = m_pstr; *p; ++p) {
        if (UIIsDoubleByteAt(p))
            ++p;
        else
            *p = UIAsciiLower(*p);
    }
}

CUIString CUIString::Left(int n) const {
    const int length = GetLength();
    if (n < 0)
        n = 0;
    if (n > length)
        n = length;
    return CUIString(m_pstr, n);
}

CUIString CUIString::Mid(int start, int len) const {
    const int length = GetLength();
    if (start < 0)
        start = 0;
    if (start >= length)
        return CUIString();
    if (len < 0 || len > length - start)
        len = length - start;
    return CUIString(m_pstr + start, len);
}

CUIString CUIString::Right(int n) const {
    const int length = GetLength();
    if (n <= 0)
        return CUIString();
    if (n > length)
        n = length;
    return CUIString(m_pstr + (length - n), n);
}

int CUIString::Find(char ch, int start) const {
    if (start != 0 && (start < 0 || start >= GetLength()))
        return -1;
    if (ch == '\0')
        return -1;
    const char* p = strchr(m_pstr + start, ch);
    return p ? static_cast<int>(p - m_pstr) : -1;
}

int CUIString::Find(const char* text, int start) const {
    if (!text)
        return -1;
    if (start != 0 && (start < 0 || start > GetLength()))
        return -1;
    const char* p = strstr(m_pstr + start, text);
    return p ? static_cast<int>(p - m_pstr) : -1;
}

int CUIString::ReverseFind(char ch) const {
    if (ch == '\0')
        return -1;
    const char* p = strrchr(m_pstr, ch);
    return p ? static_cast<int>(p - m_pstr) : -1;
}

int CUIString::Replace(const char* from, const char* to) {
    if (!from || !*from)
        return 0;
    // Own copies: from or to may point into this string's text, which each
    // round replaces.
    const CUIString what(from);
    const CUIString with(to);
    const int whatLen = what.GetLength();
    const int withLen = with.GetLength();
    int count = 0;
    int pos = Find(what.m_pstr, 0);
    while (pos != -1) {
        CUIString next = Left(pos);
        next.Append(with.m_pstr);
        next.Append(Mid(pos + whatLen).m_pstr);
        *this = next;
        ++count;
        // Resume after the inserted text so it is never searched again.
        pos = Find(what.m_pstr, pos + withLen);
    }
    return count;
}

int CUIString::Format(const char* format, ...) {
    if (!format) {
        Empty();
        return 0;
    }
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        Empty();
        return 0;
    }
    char* buffer = static_cast<char*>(calloc(static_cast<size_t>(n) + 1, 1));
    if (!buffer)
        abort();
    vsnprintf(buffer, static_cast<size_t>(n) + 1, format, again);
    va_end(again);
    Assign(buffer, n);
    free(buffer);
    return GetLength();
}

int CUIString::FormatShort(const char* format, ...) {
    if (!format) {
        Empty();
        return 0;
    }
    // wvnsprintfA takes the buffer's size and never writes past it (the
    // unbounded wvsprintfA may write up to 1024 bytes). A longer result is cut.
    char buffer[MAX_SHORT_FORMAT_LEN + 1] = {};
    va_list args;
    va_start(args, format);
    wvnsprintfA(buffer, sizeof(buffer), format, args);
    va_end(args);
    buffer[MAX_SHORT_FORMAT_LEN] = '\0';
    Assign(buffer);
    return GetLength();
}

}  // namespace ProbeUI
