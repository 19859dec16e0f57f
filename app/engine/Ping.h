// Round-trip time to a host through the system's ping command.
//
// PingThread runs "ping <host> -n 5" as a child process whose standard output
// and error go into a pipe. The output is read a byte at a time; each line
// that carries a reply time ("time=23ms", "time<1ms", or the same in the
// localised Chinese output) is reported to PingWindow with WM_PINGREPLY as it
// arrives, and the truncated mean of the reported times with WM_PINGMEAN once
// the output ends. The messages are sent, not posted: the ping thread waits
// for the window each time. Line parsing and the tally are pure (PingTally),
// so they can be tested on made-up output.
#pragma once

#include "EngineCommon.h"

#include <atomic>
#include <string>

constexpr UINT WM_PINGREPLY = WM_APP + 110;  // wParam: one reply time in ms
constexpr UINT WM_PINGMEAN = WM_APP + 111;   // wParam: mean reply time in ms, 0 when none

struct PingRecord {
    HWND window = nullptr;           // receives the ping messages
    std::string host;                // host to ping
    std::atomic<int32_t> result{0};  // mean of the last run in ms, or its failure code
};

// The target of the ping messages; 0 sends none.
extern std::atomic<HWND> PingWindow;

// Thread procedure (record: PingRecord*). 0, or 1 when the record is null or
// has no host that fits a command line.
unsigned __stdcall PingThread(void* record);

// Runs command and reports its reply times. Returns the mean time in ms (0
// when there was no reply), -1 when the pipe cannot be made, -2 when the
// process cannot be started.
int RunPing(const char* command);

// ---- Pure parts ----

// Longest output line examined; the rest of a longer line is dropped.
constexpr size_t PingLineCap = 1024;

// The reply time a line of ping output reports, or -1 when it reports none.
// A "<" form ("less than 1 ms") gives 1 and wins over an "=" form; the
// English marker wins over the localised one.
int ParsePingLine(const char* line, size_t length);

// Collects the command's output a byte at a time.
class PingTally {
public:
    // Takes one byte; when it ends a line that reports a reply time above 0,
    // counts that time and returns it, else returns 0.
    int Take(char byte);
    // The truncated mean of the counted times; 0 with none.
    int Mean() const;
    int Replies() const { return count_; }

private:
    char line_[PingLineCap];
    size_t length_ = 0;
    int64_t sum_ = 0;
    int count_ = 0;
};
