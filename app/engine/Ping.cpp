// Round-trip time through the system's ping command (see Ping.h for the
// overall design).
#include "Ping.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

std::atomic<HWND> PingWindow{nullptr};

namespace {

// The ping command's markers. The localised ones are the program's code
// page 936 text for "时间" followed by the sign: five bytes, like "time=".
const char MarkLessEn[] = "time<";
const char MarkEqualEn[] = "time=";
const char MarkLessZh[] = "\xCA\xB1\xBC\xE4<";
const char MarkEqualZh[] = "\xCA\xB1\xBC\xE4=";
const size_t MarkLength = 5;

const size_t CommandCap = 128;

// Where marker starts in line, or null; line need not be terminated.
const char* FindMark(const char* line, size_t length, const char* mark) {
    if (length < MarkLength)
        return nullptr;
    for (size_t i = 0; i + MarkLength <= length; ++i)
        if (memcmp(line + i, mark, MarkLength) == 0)
            return line + i;
    return nullptr;
}

// The decimal digits at from, up to end; large values stop at INT_MAX.
int DigitsAt(const char* from, const char* end) {
    long long value = 0;
    for (; from < end && *from >= '0' && *from <= '9'; ++from) {
        value = value * 10 + (*from - '0');
        if (value > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(value);
}

void Report(UINT message, int ms) {
    HWND window = PingWindow.load();
    if (window != nullptr)
        SendMessageA(window, message, static_cast<WPARAM>(ms), 0);
}

// A host goes into the command line as it is: no blanks or quotes, which
// would make it more than one argument.
bool IsPlainHost(const std::string& host) {
    if (host.empty())
        return false;
    for (unsigned char c : host)
        if (c <= ' ' || c == '"')
            return false;
    return true;
}

}  // namespace

int ParsePingLine(const char* line, size_t length) {
    if (line == nullptr)
        return -1;
    if (FindMark(line, length, MarkLessEn) || FindMark(line, length, MarkLessZh))
        return 1;
    const char* end = line + length;
    const char* mark = FindMark(line, length, MarkEqualEn);
    if (mark == nullptr)
        mark = FindMark(line, length, MarkEqualZh);
    if (mark == nullptr)
        return -1;
    return DigitsAt(mark + MarkLength, end);
}

int PingTally::Take(char byte) {
    if (length_ < PingLineCap)
        line_[length_++] = byte;
    if (byte != '\n')
        return 0;
    int ms = ParsePingLine(line_, length_);
    length_ = 0;
    if (ms <= 0)
        return 0;
    sum_ += ms;
    ++count_;
    return ms;
}

int PingTally::Mean() const {
    return count_ > 0 ? static_cast<int>(sum_ / count_) : 0;
}

int RunPing(const char* command) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return -1;
    // Only the write end is the child's business.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    startup.lpReserved = nullptr;
    startup.cbReserved2 = 0;
    startup.lpReserved2 = nullptr;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;

    // CreateProcessA may write into its command line.
    std::vector<char> line;
    if (command != nullptr)
        line.assign(command, command + strlen(command) + 1);
    PROCESS_INFORMATION process = {};
    if (command == nullptr || !CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0,
                                              nullptr, nullptr, &startup, &process)) {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return -2;
    }
    CloseHandle(writeEnd);
    if (process.hThread)
        CloseHandle(process.hThread);
    if (process.hProcess)
        CloseHandle(process.hProcess);

    PingTally tally;
    char byte;
    DWORD got = 0;
    while (ReadFile(readEnd, &byte, 1, &got, nullptr) && got == 1) {
        int ms = tally.Take(byte);
        if (ms > 0)
            Report(WM_PINGREPLY, ms);
    }
    CloseHandle(readEnd);

    int mean = tally.Mean();
    Report(WM_PINGMEAN, mean);
    return mean;
}

unsigned __stdcall PingThread(void* arg) {
    PingWindow.store(nullptr);
    PingRecord* record = static_cast<PingRecord*>(arg);
    if (record == nullptr || !IsPlainHost(record->host))
        return 1;
    char command[CommandCap];
    int n = snprintf(command, sizeof command, "ping %s -n 5", record->host.c_str());
    // A host cut short would be another host.
    if (n < 0 || static_cast<size_t>(n) >= sizeof command)
        return 1;
    PingWindow.store(record->window);
    record->result.store(RunPing(command));
    return 0;
}
