/*
 * Talks to the loopback test servers over plain TCP. TcpExchange sends one request and collects
 * the reply until the peer closes or the receive time-out passes. RecordedRequests, BodyReadBy and
 * CountedBytes each send one control GET to their server and parse its text reply into a struct.
 * UniquePath builds path prefixes that keep separate processes' recordings apart.
 */
#include "LoopbackFixtures.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace fixtures {

namespace {
// The static local's initialiser runs once, on first call, even with several threads; 0x202 asks
// for Winsock 2.2.
void StartWinsock() {
    static bool started = [] {
        WSADATA wsa;
        return WSAStartup(0x202, &wsa) == 0;
    }();
    (void)started;
}
}  // namespace

std::string TcpExchange(unsigned short port, const std::string& request, int timeoutMs) {
    return TcpExchange("127.0.0.1", port, request, timeoutMs);
}

std::string TcpExchange(const char* address, unsigned short port, const std::string& request,
                        int timeoutMs) {
    StartWinsock();
    std::string answer;
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    // On failure the result is the same empty string as no reply at all.
    if (s == INVALID_SOCKET)
        return answer;
    DWORD timeout = static_cast<DWORD>(timeoutMs);
    // On Windows SO_RCVTIMEO is a DWORD in milliseconds; a timed-out recv returns an error, which
    // ends the read loop with what came so far.
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = inet_addr(address);
    // The reply is read only when connect succeeded and send took the whole request in one call.
    if (connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
        send(s, request.data(), static_cast<int>(request.size()), 0) ==
            static_cast<int>(request.size())) {
        char buf[65536];
        int n;
        while ((n = recv(s, buf, sizeof buf, 0)) > 0) answer.append(buf, n);
    }
    closesocket(s);
    return answer;
}

Recorded RecordedRequests(const std::string& path) {
    Recorded r;
    // The reply is a head starting with "COUNT n" and perhaps holding "PEERS a,b", then a blank
    // line, then the bytes of the last request.
    std::string answer = TcpExchange(RecordPort, "GET /__recorded" + path + " HTTP/1.1\r\n\r\n");
    size_t end = answer.find("\r\n\r\n");
    if (end == std::string::npos)
        return r;
    std::string head = answer.substr(0, end);
    r.last = answer.substr(end + 4);
    // count stays 0 when the head does not start with "COUNT".
    sscanf(head.c_str(), "COUNT %d", &r.count);
    size_t peers = head.find("PEERS ");
    if (peers != std::string::npos) {
        std::string list = head.substr(peers + 6);
        size_t start = 0;
        // The rest of the head after "PEERS " is split at commas: "a,b" gives the two peers a and
        // b.
        while (start < list.size()) {
            size_t comma = list.find(',', start);
            if (comma == std::string::npos)
                comma = list.size();
            r.peers.push_back(list.substr(start, comma - start));
            start = comma + 1;
        }
    }
    return r;
}

BodyRead BodyReadBy(const std::string& path) {
    BodyRead r;
    std::string answer = TcpExchange(EndsPort, "GET /__read" + path + " HTTP/1.1\r\n\r\n");
    // read becomes -1 unless both numbers parse.
    if (sscanf(answer.c_str(), "READ %lld RCVBUF %lld", &r.read, &r.receiveBuffer) != 2)
        r.read = -1;
    return r;
}

CountedSlots CountedBytes(const std::string& key) {
    CountedSlots slots;
    const std::string answer = TcpExchange(CountingServerAddress, SpeedServerPort,
                                           "GET /__counted/" + key + " HTTP/1.1\r\n\r\n");
    int count = 0, slotMs = 0;
    const size_t body = answer.find("\r\n\r\n");
    // The reply is "SLOTS count slotMs", a blank line, then count whitespace-separated numbers;
    // any failure here returns no slots and slotMs 0.
    if (sscanf(answer.c_str(), "SLOTS %d %d", &count, &slotMs) != 2 || body == std::string::npos ||
        slotMs < 1)
        return slots;
    const char* at = answer.c_str() + body + 4;
    for (int t = 0; t < count; ++t) {
        char* end = nullptr;
        const long long bytes = strtoll(at, &end, 10);
        // One missing number discards every slot read so far.
        if (end == at)
            return {};
        slots.bytes.push_back(bytes);
        at = end;
    }
    // slotMs is set only after every slot parsed, so a non-zero slotMs means a complete result.
    slots.slotMs = slotMs;
    return slots;
}

std::string UniquePath(const std::string& name) {
    char buf[64];
    // The process ID and tick count give prefixes such as "/t1234-56789-" before name.
    snprintf(buf, sizeof buf, "/t%lu-%lu-", GetCurrentProcessId(), GetTickCount());
    return buf + name;
}

}  // namespace fixtures
