// URL splitting: a URL text into the pieces a measurement connection needs
// (scheme, host, port text, path, file). Nothing is resolved or checked here
// beyond the shape of the text: the measurement run checks the port.
#pragma once

#include "EngineCommon.h"

// A URL split into the pieces a connection needs.
struct UrlParts {
    uint8_t family;  // 0 host name, AF_INET dotted IPv4 literal, AF_INET6 bracketed host
    char scheme[6];  // at most 5 characters; "http" when the URL has none
    char host[64];   // without brackets
    char port[6];    // text; the scheme's default when the URL has none
    char path[256];  // from the first '/' after the host, query included; "/" by default
    char file[256];  // after the last '/' of path; "index.html" for empty http(s) files
};

// Splits url into out. 0 on success, -1 when url or out is null. The port text
// is not checked here: the measurement run does that.
int SplitUrl(const char* url, UrlParts* out);
