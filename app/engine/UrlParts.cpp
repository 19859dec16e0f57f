// URL splitting (see UrlParts.h).
#include "UrlParts.h"

#include "EngineText.h"

#include <cstring>

namespace {

// Copies the characters in [from, to) into dst, cut to dstSize - 1.
void CopyRange(char* dst, unsigned dstSize, const char* from, const char* to) {
    // An empty or reversed range yields an empty string.
    if (to <= from) {
        dst[0] = '\0';
        return;
    }
    CopyBounded(dst, dstSize, static_cast<unsigned>(to - from), from);
}

void FileOfPath(UrlParts* out) {
    const char* slash = strrchr(out->path, '/');
    // A path with no '/' is taken whole as the file.
    CopyBounded(out->file, sizeof out->file, 0, slash ? slash + 1 : out->path);
}

bool IsDottedQuad(const char* host) {
    int dots = 0;
    for (const char* c = host; *c; ++c) {
        if (*c == '.')
            ++dots;
        else if (*c < '0' || *c > '9')
            return false;
    }
    return dots == 3;
}

const char* DefaultPort(const char* scheme) {
    if (_stricmp(scheme, "https") == 0)
        return "443";
    if (_stricmp(scheme, "ftp") == 0)
        return "21";
    if (_stricmp(scheme, "uxm") == 0)
        return "9000";
    if (_stricmp(scheme, "col") == 0)
        return "8611";
    return "80";
}

}  // namespace

int SplitUrl(const char* url, UrlParts* out) {
    if (!url || !out)
        return -1;
    // Zeroing leaves family at 0 (a host name) and leaves port and file empty, which is what the
    // defaults at the end look for.
    memset(out, 0, sizeof *out);
    strcpy(out->scheme, "http");
    strcpy(out->path, "/");

    // Trimming works on a copy cut to this buffer, so url itself is not changed.
    char local[512];
    CopyBounded(local, sizeof local, 0, url);
    char* p = TrimSpaces(local);

    const char* h;
    const char* sep;
    size_t sepLen;
    const char* mark;
    if (p[0] == '[') {
        out->family = AF_INET6;
        h = p + 1;
        // The separator is "]:" so that the colons inside an IPv6 literal are never taken for the
        // port's.
        sep = strstr(h, "]:");
        sepLen = 2;
    } else if ((mark = strstr(p, "://[")) != nullptr) {
        out->family = AF_INET6;
        CopyRange(out->scheme, sizeof out->scheme, p, mark);
        h = mark + 4;
        sep = strstr(h, "]:");
        sepLen = 2;
    } else if ((mark = strstr(p, "://")) != nullptr) {
        CopyRange(out->scheme, sizeof out->scheme, p, mark);
        h = mark + 3;
        sep = strchr(h, ':');
        sepLen = 1;
    } else {
        h = p;
        sep = strchr(h, ':');
        sepLen = 1;
    }

    const char* s = strchr(h, '/');
    // A colon counts as the port's only when no '/' comes before it. "host:8443/a/b.txt" gives
    // host "host", port "8443", path "/a/b.txt" and file "b.txt", while "host/a:b" has no port and
    // the path "/a:b".
    if (sep && (!s || s > sep)) {
        CopyRange(out->host, sizeof out->host, h, sep);
        const char* portText = sep + sepLen;
        const char* slash = strchr(portText, '/');
        if (slash) {
            CopyRange(out->port, sizeof out->port, portText, slash);
            CopyBounded(out->path, sizeof out->path, 0, slash);
            FileOfPath(out);
        } else {
            CopyBounded(out->port, sizeof out->port, 0, portText);
        }
    } else if (s) {
        CopyRange(out->host, sizeof out->host, h, s);
        CopyBounded(out->path, sizeof out->path, 0, s);
        FileOfPath(out);
    } else {
        CopyBounded(out->host, sizeof out->host, 0, h);
    }

    if (out->family == AF_INET6) {
        // With no port, the host runs to the '/' or the end and keeps its ']'. "[::1]/x" gives
        // "::1]", which is cut here to "::1".
        char* bracket = strrchr(out->host, ']');
        if (bracket)
            *bracket = '\0';
    } else if (out->host[0] != '\0' && IsDottedQuad(out->host)) {
        out->family = AF_INET;
    }

    if (out->port[0] == '\0')
        strcpy(out->port, DefaultPort(out->scheme));
    // Only http and https get a default file.
    if (out->file[0] == '\0' &&
        (_stricmp(out->scheme, "http") == 0 || _stricmp(out->scheme, "https") == 0))
        strcpy(out->file, "index.html");
    return 0;
}
