// One parallel connection of a measurement phase. A connection opens one TCP connection to the
// speed-test server, sends one HTTP/1.1 request and then receives (download) or sends (upload) as
// fast as the socket allows until its own clock reaches the phase length. A download adds what it
// receives to its counter; an upload what crossed to its server, not what its own send buffer
// still holds. Each count is spread over the time since the connection's last one into the
// phase's one-second slots, so a second holds what crossed in it. A download reads the status of
// its answer before it counts: interim answers (1xx) are passed over, a final answer other than
// success (an error page) counts nothing and ends the connection; after a success the status lines
// and headers count as payload like everything else. An upload looks for an answer now and then
// without waiting, and stops on a final one other than success. What each connection met
// (connected, its final status, whether its server ended it before its time) is noted in its own
// entry of its phase's block, beside its byte count, so the phase is judged from what each of its
// connections met. A connection lends its socket to the program's registry of transfers
// (Transfers.h) while it uses it, so the program's end closes it under a blocked connect or
// receive, or an upload's wait for room, and the connection then ends at once.
#pragma once

#include "EngineCommon.h"
#include "EngineText.h"
#include "HttpStatus.h"
#include "Transfers.h"
#include "UrlParts.h"

#include <atomic>

// Binds s to the local IPv4 address in dotted text with any port; returns bind's result.
int BindLocalAddress(const char* address, SOCKET s);

constexpr int MaxConnections = 32;
// The length of a phase in whole seconds, set again at the start of each phase.
constexpr int DefaultPhaseSeconds = 15;
// The longest phase whose seconds are kept (a phase runs PhaseSeconds of
// them, and its connections a little past its end).
constexpr int MaxPhaseSeconds = 60;
constexpr int ConnectionTimeoutMs = 5000;
constexpr int ReceiveBufferBytes = 524288;
// Where the system cannot tell what waits on a download's socket, a receive
// that returns sooner than this after its call took bytes that were waiting
// already. Receives that find bytes waiting go uncounted for DrainCountMs at
// the most: a backlog is read in far less.
constexpr int ReceiveWaitedMs = 10;
constexpr int DrainCountMs = 100;
// What a receive may take beyond what its connection's rate carries while it
// waits, before the rest counts as held back by a hole in the stream.
constexpr int MinHeldBackBytes = 65536;
// A connection's thread that made no call on its socket for this long after
// the last one returned (a busy machine held it still, or an upload waited
// for room) has paused: the pause is left out of the time it has received or
// sent since its last count, after which it counts what it is not sure of.
constexpr int PauseMs = 50;
// One send call of an upload: this many zero bytes, again and again.
constexpr int UploadSendBytes = 65536;
// The send buffer a download asks for (it only sends its request).
constexpr int DownloadSendBufferBytes = 65536;
// The send buffer of an upload connection. Whatever a send buffer holds
// beyond what the line carries in a round trip only waits: it adds to the
// line's queue and, where the count goes by the buffer's size, it is held
// back from the count. An upload connection therefore asks for its share of
// the contracted upload rate times the round trip plus a margin; the round
// trip is the fastest connect of the test so far (a connect is one round trip
// over an empty queue). Without a contracted rate it keeps the fixed, safe
// size.
constexpr int UnknownRateSendBufferBytes = 65536;
constexpr int SendBufferMarginMs = 50;
// Where the system tells what the peer acknowledged, the bound is set once
// the connection has sent for this long, not from its first byte: with the
// size fixed from the start, the receiving server's window sometimes never
// grew past its first 56 KB (one connection then carried 15.3 of 20 Mbit/s
// at 30 ms for the whole phase, in about one run of five), while its
// automatic growth always started within this time. Where the system cannot
// tell, the connection counts by the size of its send buffer, so it sets
// that size from its first byte, small, and grows it up to the bound.
constexpr int SendBufferDelayMs = 200;
// Where the system cannot tell, an upload's send buffer starts so that it
// holds at most this much (or what the bound holds, when less) and grows
// from there.
constexpr int FirstSendBufferBytes = 65536;
constexpr int MinUploadSendBufferBytes = 16384;
constexpr int MaxUploadSendBufferBytes = 33554432;
constexpr int RequestBufferBytes = 1024;
constexpr int UploadDeclaredLength = 1073741824;
// How often an upload looks, without waiting, for an answer of its server.
constexpr int AnswerPollMs = 250;
// Where an upload counts by the size of its send buffer, it counts when the
// buffer is full (then what it was handed less what it holds is what
// crossed), and when it has sent this long without filling the buffer.
constexpr int UnfilledCountMs = 100;
// There, each send is at most this share of what the buffer may hold (and
// no smaller than the least below), so that the count taken when a send
// fills the buffer is off by little.
constexpr int SendBufferCallShare = 32;
constexpr int MinCountedCallBytes = 2048;

// The status of an HTTP answer, read from its first bytes ("HTTP/1.x NNN"): three digits,
// then a blank or the line's end.
constexpr int StatusPending = -1;   // no final status line read so far
constexpr int StatusNone = 0;       // a connection's status before its final answer is read
constexpr int NotAnHttpAnswer = 1;  // bytes that are no HTTP answer

class StatusLineReader {
public:
    // Takes the next bytes of the answer; returns Status().
    int Feed(const char* data, int length);
    // StatusPending, NotAnHttpAnswer, or the final status code (200 to 999).
    int Status() const { return status_; }
    // The answer has ended: a status line cut short by its end is none. After
    // an interim answer the final one is still pending.
    void Ended();

private:
    static bool Fits(int at, char c);
    void JudgeLine();
    void SkipInterimHead(char c);
    static constexpr int LineLength = 13;  // "HTTP/1.1 200" and the character after it
    char head_[LineLength] = {};
    int length_ = 0;
    // Passing over an interim answer's head, and how far the blank line that
    // ends it has come (0 inside a line, 1 at a line's start, 2 after a '\r'
    // there).
    bool skipping_ = false;
    int blankLine_ = 0;
    int status_ = StatusPending;
};

// What a connection counted at one moment crossed the line since its count
// before: a download's receive returns what arrived while it was away (a
// busy machine, or a hole in the stream that a retransmission fills at once),
// an upload's count moves when its send buffer frees room. So the bytes are
// spread evenly over the milliseconds from its last count (fromMs) to this one
// (toMs), both counted from the phase's start, into its one-second slots:
// add(second, bytes) for each share in the first `seconds` slots, the shares
// of the whole interval summing to bytes exactly. Bytes before the start go
// to the first second; an empty interval puts all of them in the second of
// toMs.
template <typename Add>
void SpreadOverSeconds(uint64_t bytes, int64_t fromMs, int64_t toMs, int seconds, Add add) {
    fromMs = fromMs < 0 ? 0 : fromMs;
    toMs = toMs < 0 ? 0 : toMs;
    if (toMs <= fromMs) {
        if (toMs / 1000 < seconds)
            add(static_cast<int>(toMs / 1000), bytes);
        return;
    }
    const long double perMs = static_cast<long double>(bytes) / (toMs - fromMs);
    uint64_t given = 0;
    for (int64_t second = fromMs / 1000; second < seconds && second * 1000 < toMs; ++second) {
        const int64_t end = (second + 1) * 1000 < toMs ? (second + 1) * 1000 : toMs;
        // Whole shares up to the end of this second, so rounding loses no byte.
        const uint64_t upToEnd =
            end == toMs ? bytes : static_cast<uint64_t>(perMs * (end - fromMs));
        if (upToEnd > given)
            add(static_cast<int>(second), upToEnd - given);
        given = upToEnd;
    }
}

// Everything the connections of one phase read, and the counters they write.
// When a phase starts, the measurement thread copies the process-wide engine
// state of Measure.h into the phase's block: PhaseSeconds, IsUploadPhase,
// PrimaryUrlParts, PrimaryTarget, SecondaryTarget, BindAddress0 and
// BindAddress1. The connections read only this block, never those globals, so
// a later phase (or a later test writing the bind addresses) cannot change
// what a running connection sees. Each phase has its own block: a connection
// of an earlier phase that is still blocked in a receive or a connect writes
// only to the block of its own phase, never into the counters the current
// phase sums. The block lives as long as its phase or its last connection,
// whichever ends later (reference counted).
struct PhaseBlock {
    int32_t phaseSeconds = DefaultPhaseSeconds;
    int32_t isUpload = 0;
    UrlParts url{};
    uint32_t primaryTarget = 0;    // network byte order
    uint32_t secondaryTarget = 0;  // network byte order
    char bindAddress0[16] = {};
    char bindAddress1[16] = {};
    // The contracted upload rate (Mbit/s; 0 when unknown) and the phase's
    // connection count, from which each upload connection sizes its send buffer.
    double uploadBandwidthMbps = 0.0;
    int32_t connections = 0;
    // The fastest connect of this phase (or, for an upload, of the download
    // before it) in milliseconds; -1 until one has connected.
    std::atomic<int32_t> fastestConnectMs{-1};

    std::atomic<uint64_t> ConnectionBytes[MaxConnections];
    std::atomic<int32_t> ConnectionFinished[MaxConnections];

    // The millisecond clock at the phase's start, written before its
    // connections start: second t of the phase is the thousand milliseconds
    // from startMs + 1000 t.
    DWORD startMs = 0;
    // What connection i carried in each second of the phase, as its counts
    // are spread (CountCrossed); what came after the last slot is in its
    // ConnectionBytes entry only.
    std::atomic<uint64_t> SecondBytes[MaxPhaseSeconds][MaxConnections];
    // Connection i counts bytes that crossed between fromMs and toMs (the
    // millisecond clock). The connection knows when its bytes may have
    // crossed, so it names the time they are spread over.
    void CountCrossed(int i, uint64_t bytes, DWORD fromMs, DWORD toMs);

    // What connection i met, written by that connection alone: whether it
    // connected, the final status its server answered (StatusNone while none
    // was read, NotAnHttpAnswer for bytes that were no HTTP answer), and
    // whether its server ended it (closed or reset) before its time. The
    // payload it moved is its ConnectionBytes entry.
    struct Met {
        std::atomic<int32_t> connected{0};
        std::atomic<int32_t> status{StatusNone};
        std::atomic<int32_t> endedByServer{0};
    };
    Met met[MaxConnections];

    // Whether connection i counts: one answered with an error (or with no
    // HTTP) counts nothing, whenever its answer came, and fails nothing
    // while others measure.
    bool Counts(int i) const {
        const int32_t status = met[i].status.load(std::memory_order_relaxed);
        return status == StatusNone || IsSuccessStatus(status);
    }

    // Set when a later phase has started: a connection still running then
    // stops at its next chance instead of loading the line under the new phase.
    std::atomic<int32_t> retired{0};

    PhaseBlock();
    // Gives connection i a fresh count, finished flag and record of what it met.
    void ClearEntry(int i);
    void AddRef() { refs.fetch_add(1, std::memory_order_relaxed); }
    void Release();

private:
    std::atomic<int32_t> refs{1};
};

// The send buffer one upload connection asks for: its share of the rate for
// the round trip plus SendBufferMarginMs, within the bounds above, or
// UnknownRateSendBufferBytes when the rate is unknown (not a positive, finite
// number) or no round trip has been seen.
int UploadSendBufferBytes(double uploadMbps, int connections, int roundTripMs);

// What a send buffer asked to be askedBytes may hold: twice that under Wine on
// Linux, whose sockets keep twice what they are asked for (the host counts
// its bookkeeping in the size, and the bound's size counts only bytes).
int SendBufferMayHold(int askedBytes);

// The bytes of one send call of an upload: UploadSendBytes, or a quarter of
// the connection's send buffer when that is less. The count of a connection
// moves one whole call at a time, so a call that is large beside a small
// buffer makes its one-second rates jump by that much from second to second,
// and the ten best of them read high.
int UploadSendCallBytes(int sendBufferBytes);

// Builds the request of one connection into buf (each line cut to the room
// left). Returns its length.
int BuildRequest(const UrlParts& url, int isUpload, char* buf, int bufSize);

// Thread procedure of one connection. cell is a heap-allocated ConnectionCell,
// freed by the thread as it ends; the thread holds one reference on
// cell->phase. The cell holds the connection's place among the program's
// transfer threads, taken by whoever made it: a connection is counted from
// before its thread starts to its end, so the program's end never sees none
// running while one is about to start.
struct ConnectionCell {
    int32_t index;
    PhaseBlock* phase;
    TransferThread running;
};
unsigned __stdcall HttpConnectionThread(void* cell);

// Starts connection index of phase as a detached thread (takes a reference).
// Returns false when the thread could not be created, or the program's
// transfers are stopping; the connection then counts as finished.
bool StartConnection(PhaseBlock* phase, int index);
