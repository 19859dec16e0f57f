// Connection worker (see Connection.h for the overall design).
#include "Connection.h"

#include <process.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The upload body: zero bytes, sent again and again. Read-only, so every
// upload connection can share it.
const char UploadZeros[UploadSendBytes] = {};

// Appends one formatted line to the request, cut to the room left.
void AppendLine(char* buf, int bufSize, int* len, const char* fmt, ...) {
    int room = bufSize - *len;
    if (room <= 1)
        return;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf + *len, room, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    *len += (n >= room) ? room - 1 : n;
}

void SetIntOption(SOCKET s, int option, int value) {
    setsockopt(s, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value);
}

// How one connection moves its bytes. A download receives and counts from
// its first byte. An upload sends callBytes at a time and, once it has sent
// for SendBufferDelayMs, bounds its send buffer to boundBytes.
struct TransferPlan {
    int sendCallBytes = UploadSendBytes;
    int boundBytes = 0;  // 0: the connection never bounds its buffer (download)
};

// Receives or sends until the connection's own clock reaches the phase
// length, the peer stops, or the phase is retired.
//
// An upload holds back what it sends before its bound is set: the system's
// automatic sizing takes in far more than the line carries at the start, so
// while the connection goes on, those bytes would lift its first second far
// above the line. A connection that ends before its bound is set (a server
// that takes a short body and closes, or resets) counts them after all: they
// are no longer in a buffer the line has yet to carry, they went.
void Transfer(SOCKET s, PhaseBlock* phase, int i, const TransferPlan& plan) {
    char* receiveBuffer = nullptr;
    if (!phase->isUpload) {
        receiveBuffer = new (std::nothrow) char[ReceiveBufferBytes];
        if (!receiveBuffer)
            return;
    }
    enum class Counting { Everything, HeldUntilBound };
    Counting counting = plan.boundBytes > 0 ? Counting::HeldUntilBound : Counting::Everything;
    uint64_t held = 0;
    const DWORD start = timeGetTime();
    const DWORD limit = static_cast<DWORD>(phase->phaseSeconds > 0 ? phase->phaseSeconds : 0);
    while ((timeGetTime() - start) / 1000 < limit &&
           !phase->retired.load(std::memory_order_relaxed)) {
        if (counting == Counting::HeldUntilBound && timeGetTime() - start >= SendBufferDelayMs) {
            SetIntOption(s, SO_SNDBUF, plan.boundBytes);
            counting = Counting::Everything;
            held = 0;
        }
        int moved = phase->isUpload ? send(s, UploadZeros, plan.sendCallBytes, 0)
                                    : recv(s, receiveBuffer, ReceiveBufferBytes, 0);
        if (moved < 1)
            break;
        if (counting == Counting::HeldUntilBound)
            held += static_cast<uint64_t>(moved);
        else
            phase->ConnectionBytes[i].fetch_add(static_cast<uint64_t>(moved),
                                                std::memory_order_relaxed);
    }
    if (counting == Counting::HeldUntilBound)
        phase->ConnectionBytes[i].fetch_add(held, std::memory_order_relaxed);
    delete[] receiveBuffer;
}

// Keeps the fastest connect of the phase. A connection that starts late on a
// loaded line waits behind the others' data in the line's queue; the fastest
// connect is the round trip of the empty line.
void NoteConnectTime(PhaseBlock* phase, int32_t ms) {
    if (ms < 0)
        return;
    int32_t seen = phase->fastestConnectMs.load();
    while ((seen < 0 || ms < seen) && !phase->fastestConnectMs.compare_exchange_weak(seen, ms)) {
    }
}

}  // namespace

int UploadSendBufferBytes(double uploadMbps, int connections, int roundTripMs) {
    if (!(uploadMbps > 0.0) || !std::isfinite(uploadMbps) || roundTripMs < 0)
        return UnknownRateSendBufferBytes;
    if (connections < 1)
        connections = 1;
    const double bytes =
        uploadMbps * 1e6 / 8.0 * (roundTripMs + SendBufferMarginMs) / 1000.0 / connections;
    if (bytes >= MaxUploadSendBufferBytes)
        return MaxUploadSendBufferBytes;
    if (bytes <= MinUploadSendBufferBytes)
        return MinUploadSendBufferBytes;
    return static_cast<int>(bytes);
}

int UploadSendCallBytes(int sendBufferBytes) {
    const int quarter = sendBufferBytes / 4;
    return quarter >= UploadSendBytes ? UploadSendBytes : (quarter < 1 ? 1 : quarter);
}

int BindLocalAddress(const char* address, SOCKET s) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = 0;
    local.sin_addr.s_addr = inet_addr(address ? address : "");
    return bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local);
}

int BuildRequest(const UrlParts& url, int isUpload, char* buf, int bufSize) {
    if (!buf || bufSize <= 0)
        return 0;
    int len = 0;
    buf[0] = '\0';
    AppendLine(buf, bufSize, &len, "%s %s HTTP/1.1\r\n", isUpload ? "POST" : "GET", url.path);
    if (atoi(url.port) == 80)
        AppendLine(buf, bufSize, &len, "Host: %s\r\n", url.host);
    else
        AppendLine(buf, bufSize, &len, "Host: %s:%s\r\n", url.host, url.port);
    AppendLine(buf, bufSize, &len,
               "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; "
               "Trident/5.0);\r\n");
    AppendLine(buf, bufSize, &len, "Accept: */*\r\n");
    AppendLine(buf, bufSize, &len, "Accept-Encoding: gzip, deflate\r\n");
    AppendLine(buf, bufSize, &len, "Connection: close\r\n");
    if (isUpload) {
        AppendLine(buf, bufSize, &len, "Content-Type: application/x-www-form-urlencoded\r\n");
        AppendLine(buf, bufSize, &len, "Content-Length: %d\r\n", UploadDeclaredLength);
    }
    AppendLine(buf, bufSize, &len, "\r\n");
    return len;
}

PhaseBlock::PhaseBlock() {
    for (int i = 0; i < MaxConnections; ++i) {
        ConnectionBytes[i].store(0, std::memory_order_relaxed);
        ConnectionFinished[i].store(0, std::memory_order_relaxed);
    }
}

void PhaseBlock::Release() {
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

unsigned __stdcall HttpConnectionThread(void* param) {
    auto* cell = static_cast<ConnectionCell*>(param);
    const int i = cell->index;
    PhaseBlock* phase = cell->phase;
    delete cell;
    if (i < 0 || i >= MaxConnections) {
        phase->Release();
        return 0;
    }
    phase->ConnectionBytes[i].store(0, std::memory_order_relaxed);
    phase->ConnectionFinished[i].store(0, std::memory_order_relaxed);

    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s != INVALID_SOCKET) {
        if (phase->bindAddress0[0] != '\0' && phase->bindAddress1[0] != '\0')
            BindLocalAddress(i % 2 == 0 ? phase->bindAddress0 : phase->bindAddress1, s);
        SetIntOption(s, SO_SNDTIMEO, ConnectionTimeoutMs);
        SetIntOption(s, SO_RCVTIMEO, ConnectionTimeoutMs);
        SetIntOption(s, SO_RCVBUF, ReceiveBufferBytes);
        // An upload's send buffer is sized from the round trip once it has
        // connected, and bounded once it has sent for a moment (Transfer);
        // left to the system's automatic sizing it would take in seconds of
        // the line at the start and whenever the line's queue grows, and all
        // of it would be counted.
        if (!phase->isUpload)
            SetIntOption(s, SO_SNDBUF, DownloadSendBufferBytes);

        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<u_short>(atoi(phase->url.port)));
        server.sin_addr.s_addr = i < 8 ? phase->primaryTarget : phase->secondaryTarget;
        // A connect that outlived its phase sends nothing: its request would
        // only load the line under the next phase.
        const DWORD connectStart = timeGetTime();
        if (connect(s, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0 &&
            !phase->retired.load(std::memory_order_relaxed)) {
            NoteConnectTime(phase, static_cast<int32_t>(timeGetTime() - connectStart));
            TransferPlan plan;
            if (phase->isUpload) {
                plan.boundBytes = UploadSendBufferBytes(
                    phase->uploadBandwidthMbps, phase->connections, phase->fastestConnectMs.load());
                plan.sendCallBytes = UploadSendCallBytes(plan.boundBytes);
            }
            char request[RequestBufferBytes];
            int len = BuildRequest(phase->url, phase->isUpload, request, sizeof request);
            if (send(s, request, len, 0) == len)
                Transfer(s, phase, i, plan);
        }
        closesocket(s);
    }
    phase->ConnectionFinished[i].store(1, std::memory_order_release);
    phase->Release();
    return 0;
}

bool StartConnection(PhaseBlock* phase, int index) {
    if (!phase || index < 0 || index >= MaxConnections)
        return false;
    auto* cell = new (std::nothrow) ConnectionCell{index, phase};
    if (!cell) {
        phase->ConnectionFinished[index].store(1);
        return false;
    }
    phase->AddRef();
    uintptr_t thread = _beginthreadex(nullptr, 0, HttpConnectionThread, cell, 0, nullptr);
    if (thread == 0) {
        delete cell;
        phase->ConnectionFinished[index].store(1);
        phase->Release();
        return false;
    }
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}
