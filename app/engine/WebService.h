// The client of the operator's two services, over libcurl.
//
// The web service (WebServiceHost, HTTPS) names the caller's account, city,
// bandwidths and speed-test servers and receives every ordinary result; the
// account service (AccountServiceHost, plain HTTP on port 8000) answers the
// lookup when the web service knows no account, and receives the results of
// leased-line accounts, enciphered value by value (TextCipher.h).
//
// Every transfer stands alone: libcurl's global state is set up, one handle
// makes one request within its time limit (3 seconds for a lookup; for a
// result report, whose service may be slow to answer, as long as the report
// may still be sent, with a bound of its own until its request is out), and
// both are released again. The answer is collected into a fixed buffer (a
// longer one is cut, never failed) and copied out. TLS verifies the peer and
// the host name against the system's certificate store, plus the CA file a
// test rig names (EngineConfig.h).
//
// Every transfer is one of the program's transfers (Transfers.h): it is
// counted while it runs, never starts once the program is ending, and ends
// within a short while of the stop, wherever it stands (resolving,
// connecting, in the TLS handshake, waiting for the answer).
#pragma once

#include "EngineCommon.h"

#include <cstddef>

// The finished result handed to ResultUploadThread. One process-wide record,
// filled by the main window.
struct ResultRecord {
    double downloadMbps;
    double uploadMbps;
    char downloadSamples[256];  // one-second rates, each "%0.1f|"
    char uploadSamples[256];    // the same for the upload; not sent
    char bandwidthDown[16];     // contracted, Mbit/s as text
    char bandwidthUp[16];
    char account[32];
    char city[16];     // UTF-8 bytes as the web service sent them
    char version[32];  // "%d.%d.%d"
    int32_t connType;  // 0 wireless, 1 wired or dial-up, 2 other
    char cirName[32];  // leased-line name; empty for an ordinary account
    char localIp[36];
    // When the test began (time()); 0 in a record no test filled.
    int64_t testStart;
    // What failed in the test, for the operator; empty for a measured test
    // (see FailureValue in the main window's test logic).
    char failureValue[64];
    // What failed in each phase, its own item of failureValue
    // ("download-http503"); empty for a phase that measured.
    char downloadFailed[32];
    char uploadFailed[32];
};

constexpr unsigned ServerAnswerSize = 1024;
// The text of the last lookup; overwritten by the next one.
extern char ServerAnswer[ServerAnswerSize];

// Receives ServerAnswer when a lookup is done (on the lookup's thread).
using ServerAnswerHandler = void (*)(const char* answer);

// What an answer is collected into; size counts the terminating NUL.
struct CollectBuffer {
    char* data;
    size_t size;
    size_t length;
};
constexpr size_t HttpGetCollectSize = 4096;
constexpr size_t JsonPostCollectSize = 8192;

// libcurl write function: appends the piece (up to its first NUL, and without
// a byte-order mark that opens the answer) as far as room is left. Always
// reports the whole piece taken, so a long answer is cut, never failed.
size_t WriteCallback(char* data, size_t size, size_t count, void* buffer);

// GET url. 0 when the transfer completed, -1 when it failed (the reason goes
// to the standard error stream). out, when not null, receives the answer cut
// to outSize - 1 characters; it is untouched on failure.
int HttpGet(const char* url, char* out, unsigned outSize);

// POST body as JSON to url. As HttpGet; out, when not null, holds
// ServerAnswerSize bytes.
int JsonPost(const char* body, const char* url, char* out);

// Thread procedure (argument: a ServerAnswerHandler or null): asks the web
// service for the server list and account, falls back to the account service
// when the answer is empty or names no account, then hands ServerAnswer to
// the handler. Returns 0.
unsigned __stdcall ServerApiThread(void* handler);

// A result report is tried this many times in all; the pause before the
// second try is the first below, and each pause after it twice the last.
constexpr int ResultAttempts = 5;
constexpr DWORD FirstResultRetryPauseMs = 3000;
// A try that has not got its whole request out this long after it began
// (name, connection and TLS handshake included) is stuck on its way and ends,
// to be tried again. A sound line gets a report out in a second or two: a
// slow resolver, a lost SYN (resent after up to 3 s) and a handshake over a
// satellite round trip together stay well within it, and it is more than
// three times the lookups' whole 3 seconds. Yet five stuck tries and their
// pauses (3 + 6 + 12 + 24 s) take 95 s, well within ResultSendLimitMs, so
// every try the report is promised gets its turn.
constexpr DWORD ResultTrySendMs = 10000;
// Sending a report ends this long after it began, tries and pauses included:
// a retry that would start later is given up, and a try still waiting for
// its answer then ends.
constexpr DWORD ResultSendLimitMs = 300000;
// The debug run ends this long after it logged its result, whatever the
// service does: sending goes on meanwhile, and the log names each report not
// taken by then.
constexpr DWORD DebugRunEndMs = 3000;

// Thread procedure (argument: a ResultRecord): sends the result, two GETs to
// the web service for an ordinary account, one enciphered POST to the account
// service for a leased line. Each request goes its own way at once, beside
// the other. One that went out whole waits for its answer as long as its
// connection stays open, and is never sent again unless the service closed
// the connection without answering or answered other than 2xx (a 1xx is no
// answer); one that did not get through, its whole request not out within
// ResultTrySendMs, is sent again after a pause; up to ResultAttempts tries
// within ResultSendLimitMs (the rule is in WebService.cpp, ReadTry). The
// failureValue of an ordinary result carries what failed; the leased-line
// message has no place for it, so a leased-line test with a failed phase is
// not sent. In debug mode it logs the result first, sends within
// DebugRunEndMs, logs each report not taken (given up, or sent and not yet
// answered) and then ends the program (EndProgram). 0, or -1 for a null
// record.
unsigned __stdcall ResultUploadThread(void* record);
