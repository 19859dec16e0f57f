// Readers of skin attribute values shared by the base control and the
// concrete controls, so every control reads booleans, colours and number
// lists the same way: booleans are true only for the exact text "true",
// colours are hexadecimal 0xAARRGGBB after one optional '#', and number lists
// are decimal integers each followed by one separator character, missing
// numbers reading as 0.
#pragma once

#include "UICommon.h"

#include <cstdlib>
#include <cstring>

namespace ProbeUI {
namespace UIAttr {

inline bool IsTrue(const char* value) {
    return value != nullptr && strcmp(value, "true") == 0;
}

inline DWORD Color(const char* value) {
    if (value == nullptr)
        return 0;
    if (*value == '#')
        ++value;
    return strtoul(value, nullptr, 16);
}

inline int Int(const char* value) {
    return value != nullptr ? atoi(value) : 0;
}

// Reads count numbers (int or long); a value that ends early leaves the rest
// 0, and the reader never steps past the terminator.
template <class T>
inline void Numbers(const char* value, T* numbers, int count) {
    const char* p = value != nullptr ? value : "";
    for (int i = 0; i < count; ++i) {
        char* end = const_cast<char*>(p);
        numbers[i] = *p ? static_cast<T>(strtol(p, &end, 10)) : 0;
        p = end;
        if (*p)
            ++p;
    }
}

// "l,t,r,b" and "cx,cy", read as Numbers.
inline RECT Rect(const char* value) {
    LONG n[4];
    Numbers(value, n, 4);
    return RECT{n[0], n[1], n[2], n[3]};
}

inline SIZE Size(const char* value) {
    LONG n[2];
    Numbers(value, n, 2);
    return SIZE{n[0], n[1]};
}

}  // namespace UIAttr
}  // namespace ProbeUI
