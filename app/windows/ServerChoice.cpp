/*
 * Chooses the speed-test servers, builds their URLs and checks the settings dialog's bandwidth
 * texts, with two helpers for name lookup and the speed log. ChooseServers tries three sources in
 * a fixed order: an explicit first server, then the first non-empty item of serverIpDown, then
 * defaultServer. CheckBandwidths runs each text through BandwidthAccepted, which requires a text
 * that fits the field, reads above 0 through atof and is not infinite or not-a-number. The
 * functions share no state.
 */
#include "EngineCommon.h"

#include "ServerChoice.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The array is sized CityCount + 1, so an initializer with one name too many fails to compile.
const char* const CityNames[CityCount + 1] = {
    "深圳", "广州", "佛山", "东莞", "中山", "惠州", "江门", "汕头", "珠海", "揭阳", "湛江",
    "茂名", "肇庆", "清远", "潮州", "梅州", "韶关", "河源", "阳江", "汕尾", "云浮", ""};

ServerPair ChooseServers(const char* first, const char* second, const char* serverIpDown,
                         const char* defaultServer, const char* secondaryHost) {
    ServerPair pair;
    // An explicit first server wins even when second is null, and serverIpDown and defaultServer
    // are then ignored.
    if (first != nullptr) {
        pair.first = first;
        pair.second = second != nullptr ? second : "";
        return pair;
    }
    if (serverIpDown != nullptr) {
        // The first item that is not empty; commas alone give none.
        std::string list = serverIpDown;
        size_t at = 0;
        // Trace for ",,a,b": the empty items at 0 and 1 are skipped and "a" is taken. For ",," or
        // "" no item is found, at passes list.size() and the default is used.
        while (at <= list.size()) {
            size_t comma = list.find(',', at);
            if (comma == std::string::npos)
                comma = list.size();
            if (comma > at) {
                pair.first = list.substr(at, comma - at);
                pair.second = secondaryHost != nullptr ? secondaryHost : "";
                return pair;
            }
            at = comma + 1;
        }
    }
    // In the default case second stays empty, even when secondaryHost is given.
    pair.first = defaultServer != nullptr ? defaultServer : "";
    return pair;
}

namespace {

std::string UrlFor(const char* format, const std::string& host, int port) {
    char url[ServerUrlSize];
    // snprintf cuts a URL longer than ServerUrlSize - 1 characters, so a very long host gives a
    // truncated URL.
    snprintf(url, sizeof url, format, host.c_str(), port);
    return url;
}

}  // namespace

std::string DownloadUrlFor(const std::string& host, int port) {
    return UrlFor("http://%s:%d/shmfile/2000", host, port);
}

std::string UploadUrlFor(const std::string& host, int port) {
    return UrlFor("http://%s:%d/upload", host, port);
}

std::string HostWithoutPort(const std::string& host) {
    // "[::1]:80" gives "::1". A text with "[" but no "]" is returned whole.
    if (!host.empty() && host[0] == '[') {
        size_t close = host.find(']');
        return close == std::string::npos ? host : host.substr(1, close - 1);
    }
    size_t colon = host.find(':');
    if (colon == std::string::npos || host.find(':', colon + 1) != std::string::npos)
        return host;
    return host.substr(0, colon);
}

std::string AppendLeasedLineSuffix(const std::string& city) {
    return city + " - 专线";
}

namespace {

bool BandwidthAccepted(const char* text) {
    // "" passes. "0", "-3" and "abc" fail because atof gives 0 or less. "12345678" fails the
    // 7-character limit.
    return text[0] == '\0' || (FitsBandwidthField(text) && atof(text) > 0 && ReadsAsFinite(text));
}

}  // namespace

BandwidthCheck CheckBandwidths(const char* down, const char* up) {
    // The downstream is checked first, so when both texts are bad only BandwidthBadDown is
    // reported.
    if (!BandwidthAccepted(down))
        return BandwidthBadDown;
    if (!BandwidthAccepted(up))
        return BandwidthBadUp;
    return BandwidthOk;
}

const char* BandwidthMessage(BandwidthCheck check) {
    switch (check) {
        case BandwidthBadDown:
            return "请输入有效的下行带宽数值";
        case BandwidthBadUp:
            return "请输入有效的上行带宽数值";
        default:
            return "";
    }
}

bool FitsBandwidthField(const char* text) {
    return strlen(text) < BandwidthFieldSize;
}

bool ReadsAsFinite(const char* text) {
    // The C runtime's atof reads "nan" and "inf" as 0, where C reads them as
    // not-a-number and infinite: they are looked for by name.
    const char* at = text;
    while (isspace(static_cast<unsigned char>(*at))) ++at;
    // Only one sign is skipped, so "-nan" and "+inf" are still caught. "infinity" starts with
    // "inf" and is caught too.
    if (*at == '+' || *at == '-')
        ++at;
    for (const char* name : {"nan", "inf"}) {
        size_t i = 0;
        while (i < 3 && tolower(static_cast<unsigned char>(at[i])) == name[i]) ++i;
        if (i == 3)
            return false;
    }
    // Overflowing numbers such as "1e400" reach this line and fail as infinite.
    return std::isfinite(atof(text));
}

bool ResolveHost(const char* host, char* out) {
    if (host == nullptr)
        return false;
    WSADATA data;
    // Winsock must be started before gethostbyname. Only the first address of the host is used.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
    hostent* entry = gethostbyname(host);
    if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr)
        return false;
    in_addr address;
    memcpy(&address, entry->h_addr_list[0], sizeof address);
    const char* dotted = inet_ntoa(address);
    if (dotted == nullptr)
        return false;
    snprintf(out, 16, "%s", dotted);
    return true;
}

void AppendSpeedLog(const char* line) {
    // "a+" creates the file when it is missing and always writes at its end. fwrite adds no
    // newline, so the caller's line must end with one.
    FILE* log = fopen("speed.log", "a+");
    if (log == nullptr)
        return;
    fwrite(line, 1, strlen(line), log);
    fclose(log);
}
