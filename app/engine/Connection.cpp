// Connection worker (see Connection.h for the overall design).
#include "Connection.h"

#include <process.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// The system's own record of a connection (SIO_TCP_INFO, version 0), in its
// documented layout. Windows 10 and later fill it; older systems and Wine
// answer the request with an error. Declared here since MinGW's headers hide
// it below Windows 10, which the program must run without.
struct TcpInfoV0 {
    int32_t state;
    ULONG mss;
    ULONG64 connectionTimeMs;
    BOOLEAN timestampsEnabled;
    ULONG rttUs;
    ULONG minRttUs;
    ULONG bytesInFlight;
    ULONG cwnd;
    ULONG sndWnd;
    ULONG rcvWnd;
    ULONG rcvBuf;
    ULONG64 bytesOut;
    ULONG64 bytesIn;
    ULONG bytesReordered;
    ULONG bytesRetrans;
    ULONG fastRetrans;
    ULONG dupAcksIn;
    ULONG timeoutEpisodes;
    UCHAR synRetrans;
};
constexpr DWORD SioTcpInfo = _WSAIORW(IOC_VENDOR, 39);

// What the peer's system has acknowledged of everything this connection sent,
// or false when the system cannot say. What went out twice (a retransmission)
// is one byte that crossed.
bool AcknowledgedBytes(SOCKET s, uint64_t* bytes) {
    DWORD version = 0, got = 0;
    TcpInfoV0 info{};
    if (WSAIoctl(s, SioTcpInfo, &version, sizeof version, &info, sizeof info, &got, nullptr,
                 nullptr) != 0 ||
        got < sizeof info)
        return false;
    const uint64_t notCrossed = static_cast<uint64_t>(info.bytesInFlight) + info.bytesRetrans;
    *bytes = info.bytesOut > notCrossed ? info.bytesOut - notCrossed : 0;
    return true;
}

// Whether the system keeps twice the send buffer a socket asks for: Linux
// does (it counts its own bookkeeping in the size), and under Wine the
// sockets are the host's. Windows keeps what is asked.
bool HostDoublesSendBuffers() {
    static const bool doubles = [] {
        using HostVersionFn = void(CDECL*)(const char**, const char**);
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        auto hostVersion = ntdll ? reinterpret_cast<HostVersionFn>(reinterpret_cast<void*>(
                                       GetProcAddress(ntdll, "wine_get_host_version")))
                                 : nullptr;
        const char* system = nullptr;
        const char* release = nullptr;
        if (hostVersion)
            hostVersion(&system, &release);
        return system != nullptr && strcmp(system, "Linux") == 0;
    }();
    return doubles;
}

// Asks for the send buffer that may hold holdBytes (see SendBufferMayHold).
void SetSendBufferHolding(SOCKET s, int holdBytes) {
    SetIntOption(s, SO_SNDBUF, HostDoublesSendBuffers() ? holdBytes / 2 : holdBytes);
}

// A thread that made no call on its socket for PauseMs after its last one
// (lastCall) has paused: the pause is left out of the time its count's
// clock (since) has run by `at`.
void LeaveOutPause(DWORD* since, DWORD lastCall, DWORD at) {
    if (at - lastCall >= static_cast<DWORD>(PauseMs))
        *since += at - lastCall;
}

// How one connection moves its bytes. A download receives and counts from
// its first byte. An upload sends callBytes at a time into a send buffer
// that ends at boundBytes (see CrossedCount).
struct TransferPlan {
    int sendCallBytes = UploadSendBytes;
    int boundBytes = 0;              // 0: the connection never bounds its buffer (download)
    bool acknowledgedKnown = false;  // the system tells what the peer acknowledged
    int requestBytes = 0;            // the request, sent before the transfer
};

// What an upload counts: what crossed to its server, never more than that
// and one send call, however the connection ends. What the system took in
// is not it: left to its automatic sizing, the send buffer takes in far more
// than the line carries at the start, and a server that goes early leaves
// all of that unsent.
//
// Where the system tells what the peer acknowledged, that is the count, and
// the buffer is bounded after SendBufferDelayMs. Where it cannot, the count
// is what was sent less all that the send buffer may still hold, so the
// buffer's size is set by the connection from its first byte. What it may
// hold starts at FirstSendBufferBytes and doubles, up to what a buffer of the
// bound's size may hold, each time the count
// shows that the buffer's size has crossed, as the system's own sizing grows
// it with the connection: the count holds back only what the buffer may hold
// now, so a connection that ends early counts all but that, and never nothing
// when more than the first buffer crossed. Every second after the buffer's
// last growth counts what the line carried; a growth holds the count back
// until the bytes that fill the larger buffer are sent.
//
// That count is what crossed, less a constant, only at moments when the
// buffer is equally full: a buffer that refills when a third of it is free
// holds anything from two thirds of it to all of it, and a count read at any
// send runs behind by up to that third, a sawtooth that one-second readings
// sample high and low in turn (their best ten then read high). So it counts
// when a send has just filled the buffer (and UnfilledCountMs after its last
// count when the buffer never fills), and each count is spread over the time
// since the one before (CountCrossed). A count's time is when the buffer was
// seen full, not when the count was made: a thread that stood still between
// the two would otherwise put what crossed meanwhile into a later second.
// A count at a buffer not seen full is sure of less than crossed: what the
// next full count adds beyond it is spread from it, so it is made only after
// the thread has sent for UnfilledCountMs without filling the buffer, its
// pauses (PauseMs) left out. A thread back from a pause finds its buffer
// drained by the line meanwhile; counted then, the bytes that drained it
// would land in the moments the thread takes to fill it again (a program
// held still 150 ms every 1.7 s read 1.3 % above what its server read),
// where the next full count spreads them over the pause.
class CrossedCount {
public:
    CrossedCount(SOCKET s, const TransferPlan& plan, PhaseBlock* phase, int i)
        : socket_(s),
          phase_(phase),
          index_(i),
          acknowledgedKnown_(plan.acknowledgedKnown),
          mayHoldAtMost_(SendBufferMayHold(plan.boundBytes)),
          mayHold_(FirstMayHold(plan.boundBytes)),
          sent_(static_cast<uint64_t>(plan.requestBytes)) {}

    // What the send buffer a connection starts with may hold, when it
    // counts by its size.
    static int FirstMayHold(int boundBytes) {
        const int most = SendBufferMayHold(boundBytes);
        return most < FirstSendBufferBytes ? most : FirstSendBufferBytes;
    }

    // The bytes of the next send, of at most callBytes. Where the count goes
    // by the buffer's size, far less than the third of it that the host
    // frees before it wakes a writer: the send that leaves no room may
    // overfill the wake's level by up to its own size, and the count taken
    // then is off by as much (a call of 16 KB against a 128 KB buffer made
    // one connection's seconds at 5 Mbit/s swing by 1 %, and their ten best
    // read 0.4 % high).
    int CallBytes(int callBytes) const {
        if (acknowledgedKnown_)
            return callBytes;
        int small = mayHold_ / SendBufferCallShare;
        small = small < MinCountedCallBytes ? MinCountedCallBytes : small;
        return callBytes < small ? callBytes : small;
    }

    // The system took bytes of a send; full when its buffer was seen to
    // hold all it could at the moment `at`.
    void Sent(int bytes, bool full, DWORD at) {
        sent_ += static_cast<uint64_t>(bytes);
        LeaveOutPause(&unfilledSince_, lastCall_, at);
        lastCall_ = at;
        if (!acknowledgedKnown_ && !full && at - unfilledSince_ < UnfilledCountMs)
            return;
        Update(at);
        if (!acknowledgedKnown_ && mayHold_ < mayHoldAtMost_ &&
            counted_ >= static_cast<uint64_t>(mayHold_)) {
            mayHold_ = mayHold_ > mayHoldAtMost_ / 2 ? mayHoldAtMost_ : mayHold_ * 2;
            SetSendBufferHolding(socket_, mayHold_);
        }
    }

    // The connection is over: the last word on what crossed, while the
    // system still knows it.
    void Ended() { Update(timeGetTime()); }

private:
    void Update(DWORD now) {
        unfilledSince_ = now;
        uint64_t crossed = 0;
        if (acknowledgedKnown_) {
            if (!AcknowledgedBytes(socket_, &crossed))
                return;  // a reset connection: what it told last stands
        } else {
            const uint64_t mayStillHold = static_cast<uint64_t>(mayHold_);
            crossed = sent_ > mayStillHold ? sent_ - mayStillHold : 0;
        }
        if (crossed <= counted_)
            return;
        phase_->CountCrossed(index_, crossed - counted_, countedAt_, now);
        counted_ = crossed;
        countedAt_ = now;
    }

    SOCKET socket_;
    PhaseBlock* phase_;
    int index_;
    bool acknowledgedKnown_;
    int mayHoldAtMost_;
    int mayHold_;
    uint64_t sent_;
    uint64_t counted_ = 0;
    // Since the last look at the buffer, pauses left out: the thread has
    // sent without filling it from then.
    DWORD unfilledSince_ = timeGetTime();
    DWORD countedAt_ = unfilledSince_;  // what crossed before this is counted
    DWORD lastCall_ = unfilledSince_;
};

// Whether a receive or send that returned result (below 1) was ended by the
// peer, closing or resetting, rather than by the socket's time-out (the peer
// went quiet). It reads the error of that very call, so it must come right
// after it, before any other socket call.
bool EndedByPeer(int result) {
    if (result == 0)
        return true;
    const int error = WSAGetLastError();
    return error != WSAETIMEDOUT && error != WSAEWOULDBLOCK;
}

// Reads, without waiting, what an upload's server has answered so far, far
// enough to know its final status. False once the server has closed its side
// or the connection failed: nothing more will come.
bool PollAnswer(SOCKET s, StatusLineReader* status) {
    // Bounded: a server that answers with a stream is read no further than this.
    for (int reads = 0; reads < 8 && status->Status() == StatusPending; ++reads) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval now = {0, 0};
        if (select(0, &readable, nullptr, nullptr, &now) != 1)
            return true;
        char answer[512];
        const int got = recv(s, answer, sizeof answer, 0);
        if (got < 1) {
            status->Ended();
            return false;
        }
        status->Feed(answer, got);
    }
    return true;
}

// One connection's transfer: receives or sends until its own clock reaches
// the phase length, its server stops, or the phase is retired. Each step of
// the loop is one of the methods below; the loop only orders them.
class Transfer {
public:
    Transfer(SOCKET s, PhaseBlock* phase, int i, const TransferPlan& plan)
        : s_(s),
          phase_(phase),
          index_(i),
          met_(phase->met[i]),
          plan_(plan),
          upload_(phase->isUpload != 0),
          crossed_(s, plan, phase, i),
          boundPending_(upload_ && plan.acknowledgedKnown),
          start_(timeGetTime()),
          lastPoll_(start_),
          limit_(static_cast<DWORD>(phase->phaseSeconds > 0 ? phase->phaseSeconds : 0)) {
    }
    ~Transfer() { delete[] receiveBuffer_; }

    void Run() {
        if (!upload_) {
            receiveBuffer_ = new (std::nothrow) char[ReceiveBufferBytes];
            if (!receiveBuffer_)
                return;
        }
        while (TimeLeft()) {
            if (upload_) {
                BoundSendBufferWhenDue();
                if (!PollUploadAnswer() || !SendOnce())
                    break;
            } else if (!ReceiveOnce()) {
                break;
            }
        }
        // Once the program's end has closed the socket its handle may name
        // another: nothing more is read from it, and no phase is judged then.
        if (!TransfersStopping())
            Finish();
    }

private:
    bool TimeLeft() const {
        return (timeGetTime() - start_) / 1000 < limit_ &&
               !phase_->retired.load(std::memory_order_relaxed) && !TransfersStopping();
    }

    // Where the system tells what the peer acknowledged, the send buffer is
    // bounded once the connection has sent for SendBufferDelayMs.
    void BoundSendBufferWhenDue() {
        if (boundPending_ && timeGetTime() - start_ >= static_cast<DWORD>(SendBufferDelayMs)) {
            SetIntOption(s_, SO_SNDBUF, plan_.boundBytes);
            boundPending_ = false;
        }
    }

    // Now and then, without waiting, whether the upload's server has given
    // its final answer. False when that answer is other than success.
    bool PollUploadAnswer() {
        if (!answerMayCome_ || timeGetTime() - lastPoll_ < static_cast<DWORD>(AnswerPollMs))
            return true;
        lastPoll_ = timeGetTime();
        answerMayCome_ = PollAnswer(s_, &status_);
        if (status_.Status() == StatusPending)
            return true;
        answerMayCome_ = false;
        return NoteStatus();
    }

    // An upload sends only into room a wait in select has seen: a send
    // blocked on a full buffer is not woken when the program's end closes
    // the socket (under Wine not even by a shutdown), while a wait in select
    // is. The socket itself blocks: under Wine, one that did not block let
    // the host take in far more than its send buffer's size on a deep queue
    // (1.9 MB queued against 400 KB asked, at 20 Mbit/s with 500 ms of
    // queue), which the count by the buffer's size took for bytes that had
    // crossed. The
    // host wakes a writer once a third of the buffer is free, and a send is
    // smaller than that (CrossedCount::CallBytes), so it never waits there.
    // When a send has just left no room the buffer is as full as at every
    // such moment, however late a busy machine wakes the wait: the count is
    // taken then.
    bool SendOnce() {
        const DWORD looked = timeGetTime();
        const int ready = SelectWritable(0);
        if (ready == 0) {
            crossed_.Sent(0, true, looked);
            // No room for ConnectionTimeoutMs is a server gone quiet, not
            // one that ended the connection.
            if (SelectWritable(ConnectionTimeoutMs) != 1)
                return false;
        } else if (ready != 1) {
            return false;
        }
        const int sent = send(s_, UploadZeros, crossed_.CallBytes(plan_.sendCallBytes), 0);
        if (sent < 1) {
            NoteEnd(sent);
            return false;
        }
        crossed_.Sent(sent, false, timeGetTime());
        return true;
    }

    int SelectWritable(int waitMs) const {
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s_, &writable);
        timeval wait = {waitMs / 1000, (waitMs % 1000) * 1000};
        return select(0, nullptr, &writable, nullptr, &wait);
    }

    // A download counts what it received once the receives after it show
    // when that came. A receive called with nothing waiting (the system
    // tells; where it cannot, one that took ReceiveWaitedMs) was called when
    // all read before it had arrived, so that is counted up to its call;
    // what a receive finds waiting is counted with what follows. A thread
    // that stood still (a busy machine) reads what came meanwhile in as many
    // receives as it takes, each finding more waiting, however slowly it
    // runs: all of it counts in the seconds it crossed, not in the moment it
    // was read. A line faster than the reader always leaves something
    // waiting, so the count comes at least every DrainCountMs of receiving,
    // pauses (PauseMs) left out: what the first receive after one finds
    // crossed during it. What still waits at such a count arrived before it
    // too, and counts with it: a drain that a busy machine stretched past
    // the count would otherwise put the rest of a backlog into the moments
    // it was read (a program held still 1.3 s read its download up to
    // 0.5 % above what its server sent).
    bool ReceiveOnce() {
        const DWORD called = timeGetTime();
        LeaveOutPause(&receivingSince_, lastReturn_, called);
        u_long waiting = 0;
        const bool toldWaiting = ioctlsocket(s_, FIONREAD, &waiting) == 0;
        const int received = recv(s_, receiveBuffer_, ReceiveBufferBytes, 0);
        if (received < 1) {
            NoteEnd(received);
            return false;
        }
        uint64_t counted = static_cast<uint64_t>(received);
        if (status_.Status() == StatusPending && !HoldUntilStatus(received, &counted))
            return false;
        const uint64_t paid = counted < prepaid_ ? counted : prepaid_;
        prepaid_ -= paid;
        counted -= paid;
        const DWORD now = timeGetTime();
        lastReturn_ = now;
        if (toldWaiting ? waiting == 0 : now - called >= static_cast<DWORD>(ReceiveWaitedMs)) {
            CountReceived(called);
            receivingSince_ = now;
            if (toldWaiting)
                counted = CountHeldBack(counted, called, now);
        }
        if (payload_ == 0)
            payloadSince_ = called;
        payload_ += counted;
        received_ += counted;
        if (now - receivingSince_ >= static_cast<DWORD>(DrainCountMs)) {
            u_long still = 0;
            if (status_.Status() != StatusPending && ioctlsocket(s_, FIONREAD, &still) == 0) {
                received_ += still;
                prepaid_ += still;
            }
            lastReturn_ = timeGetTime();
            CountReceived(lastReturn_);
        }
        return true;
    }

    // A receive called with nothing waiting takes what arrives after its
    // call, but a hole in the stream (a segment lost and sent again) holds
    // back all that arrives behind it until the segment comes, and then
    // hands it over at once. Beyond what the line could have carried while
    // the receive waited (twice the connection's rate since its first byte,
    // and MinHeldBackBytes more), what it took crossed before its call: that
    // is counted over the time the connection's rate takes to carry it, up
    // to the call, not in the moment it was read (a fill at a second's end
    // read that second 5 % above the line). Returns what is left to count
    // with what follows.
    uint64_t CountHeldBack(uint64_t counted, DWORD called, DWORD now) {
        const DWORD known = called - payloadSince_;
        if (payload_ == 0 || known == 0)
            return counted;
        const double perMs = static_cast<double>(payload_) / known;
        const double waited = static_cast<double>(now - called);
        if (static_cast<double>(counted) <= 2.0 * perMs * waited + MinHeldBackBytes)
            return counted;
        const uint64_t held = counted - static_cast<uint64_t>(perMs * waited);
        const double carryMs = static_cast<double>(held) / perMs;
        const DWORD from = carryMs < known ? called - static_cast<DWORD>(carryMs) : payloadSince_;
        phase_->CountCrossed(index_, held, from, called);
        return counted - held;
    }

    // Counts what was received and not yet counted, as having arrived since
    // the last count and before `until`.
    void CountReceived(DWORD until) {
        if (received_ == 0)
            return;
        phase_->CountCrossed(index_, received_, countedUntil_, until);
        received_ = 0;
        countedUntil_ = until;
        receivingSince_ = until;
    }

    // A download's first bytes wait until its final status is read: an error
    // page is no payload. After a success, all that waited counts.
    bool HoldUntilStatus(int received, uint64_t* counted) {
        held_ += *counted;
        *counted = 0;
        if (status_.Feed(receiveBuffer_, received) == StatusPending)
            return true;
        if (!NoteStatus())
            return false;
        *counted = held_;
        return true;
    }

    // Who ended the transfer, read right after the call that failed: the
    // server (a close or a reset), or the socket's time-out.
    void NoteEnd(int result) { endedByServer_ = EndedByPeer(result); }

    // Notes the final status once it is known; false when it is not success.
    bool NoteStatus() {
        met_.status.store(status_.Status(), std::memory_order_relaxed);
        return IsSuccessStatus(status_.Status());
    }

    void Finish() {
        if (status_.Status() == StatusPending) {
            if (upload_ && answerMayCome_) {
                // The server's answer may have come with its close.
                PollAnswer(s_, &status_);
            } else if (!upload_ && endedByServer_ && held_ > 0) {
                // A status line its server cut short is none; one the server
                // left unfinished and went quiet on is a stall, still pending.
                status_.Ended();
            }
            if (status_.Status() != StatusPending)
                NoteStatus();
        }
        if (upload_)
            crossed_.Ended();
        else
            CountReceived(timeGetTime());
        if (endedByServer_)
            met_.endedByServer.store(1, std::memory_order_relaxed);
    }

    SOCKET s_;
    PhaseBlock* phase_;
    const int index_;
    PhaseBlock::Met& met_;
    const TransferPlan& plan_;
    const bool upload_;
    CrossedCount crossed_;
    StatusLineReader status_;
    char* receiveBuffer_ = nullptr;
    uint64_t held_ = 0;
    bool answerMayCome_ = true;
    bool boundPending_;
    bool endedByServer_ = false;
    const DWORD start_;
    // A download's bytes received and not yet counted, the time up to which
    // it has counted, when its receives began to return at once (pauses left
    // out), and when its last receive returned.
    uint64_t received_ = 0;
    // Bytes a count took while they still waited, not yet read.
    uint64_t prepaid_ = 0;
    // The payload counted so far, and when its first byte came.
    uint64_t payload_ = 0;
    DWORD payloadSince_ = start_;
    DWORD countedUntil_ = start_;
    DWORD receivingSince_ = start_;
    DWORD lastReturn_ = start_;
    DWORD lastPoll_;
    const DWORD limit_;
};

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

int SendBufferMayHold(int askedBytes) {
    return HostDoublesSendBuffers() ? 2 * askedBytes : askedBytes;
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

int StatusLineReader::Feed(const char* data, int length) {
    for (int i = 0; i < length && status_ == StatusPending; ++i) {
        if (skipping_) {
            SkipInterimHead(data[i]);
            continue;
        }
        head_[length_] = data[i];
        // A line that can no longer be a status line is judged at once.
        if (++length_ == LineLength || data[i] == '\n' || !Fits(length_ - 1, data[i]))
            JudgeLine();
    }
    return status_;
}

void StatusLineReader::Ended() {
    if (status_ == StatusPending && !skipping_ && length_ > 0)
        JudgeLine();
}

// A status line: "HTTP/1.x", a blank, three digits, and then a blank, the
// line's end or the answer's end.
bool StatusLineReader::Fits(int at, char c) {
    static const char shape[] = "HTTP/1.# ###";
    if (at >= LineLength - 1)
        return c == ' ' || c == '\r' || c == '\n';
    return shape[at] == '#' ? c >= '0' && c <= '9' : c == shape[at];
}

void StatusLineReader::JudgeLine() {
    bool shaped = length_ >= LineLength - 1;
    for (int at = 0; shaped && at < length_; ++at) shaped = Fits(at, head_[at]);
    const int code = shaped ? (head_[9] - '0') * 100 + (head_[10] - '0') * 10 + (head_[11] - '0')
                            : NotAnHttpAnswer;
    if (!IsHttpStatus(code)) {
        status_ = NotAnHttpAnswer;
    } else if (IsInterimStatus(code)) {
        // The final answer follows this one's head.
        skipping_ = true;
        blankLine_ = length_ == LineLength && head_[LineLength - 1] == '\n' ? 1 : 0;
        length_ = 0;
    } else {
        status_ = code;
    }
}

void StatusLineReader::SkipInterimHead(char c) {
    if (c == '\n') {
        if (blankLine_ > 0)
            skipping_ = false;
        blankLine_ = 1;
    } else {
        blankLine_ = c == '\r' && blankLine_ == 1 ? 2 : 0;
    }
}

PhaseBlock::PhaseBlock() {
    for (int i = 0; i < MaxConnections; ++i) ClearEntry(i);
}

void PhaseBlock::ClearEntry(int i) {
    ConnectionBytes[i].store(0, std::memory_order_relaxed);
    for (auto& second : SecondBytes) second[i].store(0, std::memory_order_relaxed);
    ConnectionFinished[i].store(0, std::memory_order_relaxed);
    met[i].connected.store(0, std::memory_order_relaxed);
    met[i].status.store(StatusNone, std::memory_order_relaxed);
    met[i].endedByServer.store(0, std::memory_order_relaxed);
}

void PhaseBlock::CountCrossed(int i, uint64_t bytes, DWORD fromMs, DWORD toMs) {
    if (bytes == 0)
        return;
    ConnectionBytes[i].fetch_add(bytes, std::memory_order_relaxed);
    // Differences of the wrapping clock, read as signed: a count can come
    // before the phase's recorded start only by a scheduling hair.
    const auto sinceStart = [this](DWORD ms) {
        return static_cast<int64_t>(static_cast<int32_t>(ms - startMs));
    };
    SpreadOverSeconds(bytes, sinceStart(fromMs), sinceStart(toMs), MaxPhaseSeconds,
                      [this, i](int second, uint64_t share) {
                          SecondBytes[second][i].fetch_add(share, std::memory_order_relaxed);
                      });
}

void PhaseBlock::Release() {
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

namespace {

// Runs connection i of phase on socket s, from its options to its transfer's end.
void RunConnection(PhaseBlock* phase, int i, SOCKET s) {
    if (phase->bindAddress0[0] != '\0' && phase->bindAddress1[0] != '\0')
        BindLocalAddress(i % 2 == 0 ? phase->bindAddress0 : phase->bindAddress1, s);
    SetIntOption(s, SO_SNDTIMEO, ConnectionTimeoutMs);
    SetIntOption(s, SO_RCVTIMEO, ConnectionTimeoutMs);
    SetIntOption(s, SO_RCVBUF, ReceiveBufferBytes);
    // An upload's send buffer is sized from the round trip once it has
    // connected (see Transfer); left to the system's automatic sizing it
    // would take in seconds of the line at the start and whenever the
    // line's queue grows.
    if (!phase->isUpload)
        SetIntOption(s, SO_SNDBUF, DownloadSendBufferBytes);

    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<u_short>(atoi(phase->url.port)));
    server.sin_addr.s_addr = i < 8 ? phase->primaryTarget : phase->secondaryTarget;
    // A connect that outlived its phase sends nothing: its request would
    // only load the line under the next phase.
    const DWORD connectStart = timeGetTime();
    if (connect(s, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0 ||
        phase->retired.load(std::memory_order_relaxed) || TransfersStopping())
        return;
    NoteConnectTime(phase, static_cast<int32_t>(timeGetTime() - connectStart));
    phase->met[i].connected.store(1, std::memory_order_relaxed);
    TransferPlan plan;
    if (phase->isUpload) {
        plan.boundBytes = UploadSendBufferBytes(phase->uploadBandwidthMbps, phase->connections,
                                                phase->fastestConnectMs.load());
        plan.sendCallBytes = UploadSendCallBytes(plan.boundBytes);
        uint64_t acknowledged = 0;
        plan.acknowledgedKnown = AcknowledgedBytes(s, &acknowledged);
        if (!plan.acknowledgedKnown)
            SetSendBufferHolding(s, CrossedCount::FirstMayHold(plan.boundBytes));
    }
    char request[RequestBufferBytes];
    int len = BuildRequest(phase->url, phase->isUpload, request, sizeof request);
    plan.requestBytes = len;
    if (send(s, request, len, 0) == len)
        Transfer(s, phase, i, plan).Run();
}

}  // namespace

unsigned __stdcall HttpConnectionThread(void* param) {
    // Freed last, as the thread ends: it holds the thread's place in the
    // count of the program's transfers.
    std::unique_ptr<ConnectionCell> cell(static_cast<ConnectionCell*>(param));
    const int i = cell->index;
    PhaseBlock* phase = cell->phase;
    if (i < 0 || i >= MaxConnections) {
        phase->Release();
        return 0;
    }
    phase->ClearEntry(i);

    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s != INVALID_SOCKET) {
        // Refused once the program's end has begun: nothing new starts then.
        if (LendSocket(s)) {
            RunConnection(phase, i, s);
            // Closed under the connection by the program's end, the handle
            // may since name another socket: only ours to close if lent still.
            if (TakeSocketBack(s))
                closesocket(s);
        } else {
            closesocket(s);
        }
    }
    phase->ConnectionFinished[i].store(1, std::memory_order_release);
    phase->Release();
    return 0;
}

bool StartConnection(PhaseBlock* phase, int index) {
    if (!phase || index < 0 || index >= MaxConnections)
        return false;
    if (TransfersStopping()) {
        phase->ConnectionFinished[index].store(1);
        return false;
    }
    auto* cell = new (std::nothrow) ConnectionCell{index, phase, {}};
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
