// The engine's text helpers (see EngineText.h).
#include "EngineText.h"

char* TrimSpaces(char* text) {
    if (!text)
        return text;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // Trailing blanks go first, so the leading scan stops at the shortened length; an all-blank
    // text ends with len 0 and nothing to move.
    size_t len = strlen(text);
    while (len > 0 && blank(text[len - 1])) text[--len] = '\0';
    size_t lead = 0;
    while (lead < len && blank(text[lead])) ++lead;
    if (lead > 0)
        memmove(text, text + lead, len - lead + 1);
    return text;
}

int CopyBounded(char* dst, unsigned dstSize, unsigned count, const char* src) {
    if (!dst || !src || dstSize == 0)
        return 0;
    unsigned limit = count == 0 ? dstSize : count;
    unsigned n = 0;
    // Example: dstSize 4, count 0 and src "hello" copy "hel" and return 3.
    while (src[n] != '\0' && n < limit && n + 1 < dstSize) {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = '\0';
    return static_cast<int>(n);
}
