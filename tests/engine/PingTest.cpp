// Ping output parsing on made-up lines, and the real ping command under a
// real window that receives the reply and mean messages.
#include "Ping.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Each line is passed with its explicit length, so a NUL inside it is read past; -1 means no reply
// time. "<" returns the value after it, and an "=" with no digits gives 0.
TEST(PingLine, ReplyTimesFromEachMarker) {
    // "时间" in code page 936.
    const std::string zh = "\xCA\xB1\xBC\xE4";
    // One made-up output line and the reply time ParsePingLine must return for it.
    struct Case {
        std::string line;
        int ms;
    } cases[] = {
        {"Reply from 10.0.0.1: bytes=32 time=23ms TTL=64\r\n", 23},
        {"Reply from 127.0.0.1: bytes=32 time<1ms TTL=64\r\n", 1},
        {"\xC0\xB4\xD7\xD4 10.0.0.1 \xB5\xC4\xBB\xD8\xB8\xB4: bytes=32 " + zh + "=23ms TTL=64\r\n",
         23},
        {"\xC0\xB4\xD7\xD4 127.0.0.1 \xB5\xC4\xBB\xD8\xB8\xB4: bytes=32 " + zh + "<1ms TTL=64\r\n",
         1},
        {"Request timed out.\r\n", -1},
        {"Pinging 10.0.0.1 [10.0.0.1] with 32 bytes of data:\r\n", -1},
        {"\tMinimum = 0ms, Maximum = 1ms, Average = 0ms\r\n", -1},
        {"\r\n", -1},
        {"time=0ms\n", 0},
        {"time=\n", 0},
        {"time=", 0},
        {"time<1ms time=50ms\n", 1},                // "<" wins
        {"time=50ms " + zh + "<1ms\n", 1},          // "<" wins in either language
        {"time=7ms " + zh + "=9ms\n", 7},           // English wins
        {"time=99999999999999ms\n", INT_MAX},       // no overflow
        {std::string("a\0b time=12ms\n", 14), 12},  // a NUL does not end the line
    };
    // The line itself goes into the failure message, so a failing case shows which input broke.
    for (const Case& c : cases)
        EXPECT_EQ(c.ms, ParsePingLine(c.line.data(), c.line.size())) << c.line;
    // A null pointer gives -1 even with a nonzero length.
    EXPECT_EQ(-1, ParsePingLine(nullptr, 10));
    // "time" with neither "=" nor "<" after it is no marker.
    EXPECT_EQ(-1, ParsePingLine("time", 4));
}

namespace {

// Feeds output one character at a time, as the real ping output arrives. Only positive results are
// kept, so a reply of 0 ms would not show up here.
std::vector<int> TakeAll(PingTally& tally, const std::string& output) {
    std::vector<int> reported;
    for (char c : output) {
        int ms = tally.Take(c);
        if (ms > 0)
            reported.push_back(ms);
    }
    return reported;
}

}  // namespace

// Only a line feed completes a line: the bare "\n" line still counts, and the last reply, never
// ended, is not reported. The statistics lines carry no time marker, so they add nothing.
TEST(PingLine, TallyReportsEachReplyAndTheTruncatedMean) {
    PingTally tally;
    std::string output =
        "\r\nPinging host [10.0.0.1] with 32 bytes of data:\r\n"
        "Reply from 10.0.0.1: bytes=32 time=10ms TTL=64\r\n"
        "Request timed out.\r\n"
        "Reply from 10.0.0.1: bytes=32 time=20ms TTL=64\r\n"
        "Reply from 10.0.0.1: bytes=32 time=30ms TTL=64\n"
        "Reply from 10.0.0.1: bytes=32 time=40ms TTL=64\r\n"
        "Reply from 10.0.0.1: bytes=32 time=51ms TTL=64\r\n\r\n"
        "Ping statistics for 10.0.0.1:\r\n"
        "    Minimum = 10ms, Maximum = 51ms, Average = 30ms\r\n"
        "Reply without an end time=99ms";  // never ended by a line feed
    EXPECT_EQ((std::vector<int>{10, 20, 30, 40, 51}), TakeAll(tally, output));
    // The timed-out request is not counted as a reply.
    EXPECT_EQ(5, tally.Replies());
    // Mean truncates: (10+20+30+40+51) = 151, and 151 / 5 = 30.2 becomes 30.
    EXPECT_EQ(30, tally.Mean());

    PingTally lost;
    EXPECT_TRUE(TakeAll(lost, "Request timed out.\r\nRequest timed out.\r\n").empty());
    // With no replies the mean is 0.
    EXPECT_EQ(0, lost.Mean());

    // A marker beyond the examined start of an endless line is not seen; the
    // next line is read as usual.
    PingTally longLine;
    // The marker starts 100 characters past PingLineCap, so it lies outside the examined start of
    // the line.
    std::string endless(PingLineCap + 100, 'x');
    EXPECT_TRUE(TakeAll(longLine, endless + "time=5ms\n").empty());
    // The same tally continues: the line feed that ended the long line left it ready for a fresh
    // line.
    EXPECT_EQ((std::vector<int>{7}), TakeAll(longLine, "time=7ms\n"));
}

// Every rejected record returns 1 without running a command, and leaves both PingWindow and
// record.result untouched.
TEST(PingThreadRecord, RejectsRecordsWithoutAUsableHost) {
    PingRecord record;
    record.window = reinterpret_cast<HWND>(1);  // never used: no command runs
    record.result = 1234;
    EXPECT_EQ(1u, PingThread(nullptr));
    EXPECT_EQ(1u, PingThread(&record));  // empty host
    // Hosts with a space, a double quote, or 200 characters are rejected like the empty host.
    for (const std::string& host :
         {std::string("host name"), std::string("a\"b"), std::string(200, 'h')}) {
        record.host = host;
        EXPECT_EQ(1u, PingThread(&record)) << host;
        // A rejected record must not publish its window.
        EXPECT_EQ(nullptr, PingWindow.load());
    }
    EXPECT_EQ(1234, record.result.load());
}

namespace {

// One window message as RecordingProc saw it.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Filled by RecordingProc on the thread that owns the window, and emptied when each
// RecordingWindow is built.
std::vector<Received> received;

// Records only the two ping messages and answers them with 0. Every other message goes to the
// default procedure, so the window can still be created and destroyed normally.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PINGREPLY || message == WM_PINGMEAN) {
        received.push_back({message, wParam, lParam});
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A real top-level window on this thread that records the ping messages.
class RecordingWindow {
public:
    // The window belongs to the constructing thread, so messages sent to it are handled only while
    // that thread pumps.
    RecordingWindow() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "RateprobePingTestWindow";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, wc.lpszClassName, "ping", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                               nullptr, nullptr, wc.hInstance, nullptr);
        // Clearing here gives each test an empty record, whatever earlier tests left in it.
        received.clear();
    }
    ~RecordingWindow() { DestroyWindow(hwnd); }

    // Pumps this thread's messages (the sent ones among them) until work ends.
    template <class Work>
    void RunWhilePumping(Work work, DWORD limitMs) {
        // Set by the worker and read by the pump loop, hence atomic.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            work();
            done = true;
        });
        // Unsigned subtraction of tick counts stays correct across a GetTickCount wrap.
        DWORD start = GetTickCount();
        while (!done && GetTickCount() - start < limitMs) {
            // Waits at most 50 ms for input, so done and the limit are checked at least that
            // often.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        }
        // A worker stuck in a send needs the pump to finish.
        while (!done) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            // Sleeps between pump passes, because a worker past the time limit may still be
            // blocked in a send to this window.
            Sleep(10);
        }
        // Reached only once done is set, so the join cannot block the pump.
        worker.join();
    }

    HWND hwnd = nullptr;
};

}  // namespace

// The real ping must send exactly five replies, each of at least 1 ms, and then the truncated
// mean. The same mean must also be stored in record.result.
TEST(PingRun, RealPingSendsFiveRepliesAndTheMean) {
    RecordingWindow window;
    ASSERT_NE(nullptr, window.hwnd);
    PingRecord record;
    record.window = window.hwnd;
    record.host = "127.0.0.1";
    // A sentinel, so a result that is never stored shows up.
    record.result = -99;
    unsigned rc = 99;
    window.RunWhilePumping([&] { rc = PingThread(&record); }, 60000);
    EXPECT_EQ(0u, rc);
    // A successful PingThread publishes the record's window in PingWindow.
    EXPECT_EQ(window.hwnd, PingWindow.load());

    ASSERT_EQ(6u, received.size()) << "needs the ping command and the right to send echo requests";
    WPARAM sum = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(static_cast<UINT>(WM_PINGREPLY), received[i].message);
        EXPECT_GE(received[i].wParam, 1u);
        EXPECT_EQ(0, received[i].lParam);
        sum += received[i].wParam;
    }
    EXPECT_EQ(static_cast<UINT>(WM_PINGMEAN), received[5].message);
    // Integer division: for example, replies of 1, 1, 1, 2 and 2 ms sum to 7, and the mean is 7 /
    // 5 = 1.
    EXPECT_EQ(sum / 5, received[5].wParam);
    EXPECT_EQ(static_cast<int32_t>(sum / 5), record.result.load());
}

// PingWindow is set by hand because RunPing is called without PingThread. It is cleared at the
// end, since other tests expect it to be null.
TEST(PingRun, CommandThatCannotStart) {
    RecordingWindow window;
    PingWindow = window.hwnd;
    int rc = 0;
    window.RunWhilePumping([&] { rc = RunPing("rateprobe-no-such-command 127.0.0.1"); }, 10000);
    // A command that cannot be started returns -2 and sends no message.
    EXPECT_EQ(-2, rc);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(-2, RunPing(nullptr));
    PingWindow = nullptr;
}
