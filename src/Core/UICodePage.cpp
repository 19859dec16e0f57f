// The lead-byte table is built once, on first use, from the system's answer
// for every byte value: a table look-up is what the XML parser needs per
// byte, and a function-local static is built safely by whichever thread
// comes first.
#include "UICommon.h"

#include "UICodePage.h"

#include <cstdlib>

namespace ProbeUI {

namespace {

struct TLeadBytes {
    bool lead[256];
    TLeadBytes() {
        for (int c = 0; c < 256; ++c) lead[c] = ::IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE;
    }
};

}  // namespace

bool UIIsLeadByte(unsigned char c) {
    static const TLeadBytes table;
    return table.lead[c];
}

int UILastSeparator(const char* path, bool slashToo) {
    int found = -1;
    if (path == nullptr)
        return found;
    for (const char* p = path; *p != '\0'; p = UICharNext(p)) {
        if (*p == '\\' || (slashToo && *p == '/'))
            found = static_cast<int>(p - path);
    }
    return found;
}

char* UIWideToAnsi(const wchar_t* wide, int count, int* length) {
    if (wide == nullptr && count != 0)
        return nullptr;
    int n = 0;
    if (count != 0) {
        n = ::WideCharToMultiByte(CP_ACP, 0, wide, count, nullptr, 0, nullptr, nullptr);
        if (n <= 0)
            return nullptr;
    }
    char* text = static_cast<char*>(malloc(static_cast<size_t>(n) + 1));
    if (text == nullptr)
        return nullptr;
    if (n > 0 && ::WideCharToMultiByte(CP_ACP, 0, wide, count, text, n, nullptr, nullptr) <= 0) {
        free(text);
        return nullptr;
    }
    // A count of -1 converts the terminator too.
    if (count < 0)
        --n;
    text[n] = '\0';
    if (length != nullptr)
        *length = n;
    return text;
}

}  // namespace ProbeUI
