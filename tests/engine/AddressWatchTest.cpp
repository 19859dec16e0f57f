// The address watch: driven through a stand-in for the change request, and
// for real by adding and removing an address on the loopback device.
#include "AddressWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace {

std::atomic<int> callbacks{0};
std::atomic<int> nonZeroArguments{0};

void CountingCallback(int32_t value) {
    if (value != 0)
        ++nonZeroArguments;
    ++callbacks;
}

// Stand-in for NotifyAddrChange: the first three requests complete at once
// (as a change would complete them), the fourth cannot be registered.
std::atomic<int> requests{0};
DWORD WINAPI CompletingThenFailing(PHANDLE, LPOVERLAPPED overlapped) {
    if (++requests > 3)
        return ERROR_NOT_SUPPORTED;
    SetEvent(overlapped->hEvent);
    return ERROR_IO_PENDING;
}

// The real request, noting that the watch has taken its first snapshot.
std::atomic<bool> registered{false};
DWORD WINAPI NoteRegistration(PHANDLE handle, LPOVERLAPPED overlapped) {
    registered = true;
    return NotifyAddrChange(handle, overlapped);
}

// Runs a shell command on the Unix side of Wine and returns its exit status,
// or -1 when no Unix shell can be started (Windows) or it does not finish.
// Wine starts Unix programs but gives no handle to wait on, so the command
// leaves its status in a file that is polled for.
int RunUnixShell(const std::string& script, DWORD limitMs = 10000) {
    std::string name = "rateprobe-addrwatch-" + std::to_string(GetCurrentProcessId());
    std::string unixPath = "/tmp/" + name, winPath = "Z:\\tmp\\" + name;
    DeleteFileA(winPath.c_str());
    std::string command = "/bin/sh -c \"" + script + "; echo $? >" + unixPath + ".tmp; mv " +
                          unixPath + ".tmp " + unixPath + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    if (process.hThread)
        CloseHandle(process.hThread);
    if (process.hProcess)
        CloseHandle(process.hProcess);
    for (DWORD waited = 0; waited < limitMs; waited += 50) {
        if (FILE* f = fopen(winPath.c_str(), "r")) {
            int status = -1;
            if (fscanf(f, "%d", &status) != 1)
                status = -1;
            fclose(f);
            DeleteFileA(winPath.c_str());
            return status;
        }
        Sleep(50);
    }
    return -1;
}

// Waits until callbacks reaches count (or the limit passes); returns the count.
int WaitForCallbacks(int count, DWORD limitMs) {
    for (DWORD waited = 0; callbacks < count && waited < limitMs; waited += 50) Sleep(50);
    return callbacks;
}

const char AddCommand[] = "ip addr add 127.0.0.77/8 dev lo";
const char RemoveCommand[] = "ip addr del 127.0.0.77/8 dev lo 2>/dev/null";

}  // namespace

TEST(AddressWatch, ReportsEachCompletedRequestAndEndsWhenNoneCanBeRegistered) {
    callbacks = 0;
    nonZeroArguments = 0;
    requests = 0;
    AddressWatchOptions options;
    options.notify = CompletingThenFailing;
    EXPECT_EQ(-1, WatchAddressChanges(CountingCallback, options));
    EXPECT_EQ(3, callbacks.load());
    EXPECT_EQ(0, nonZeroArguments.load());
    EXPECT_EQ(4, requests.load());

    // Without a callback the watch runs all the same.
    requests = 0;
    EXPECT_EQ(-1, WatchAddressChanges(nullptr, options));
    EXPECT_EQ(4, requests.load());
}

TEST(AddressWatch, ReportsAnAddressAddedAndRemovedOnce) {
    callbacks = 0;
    nonZeroArguments = 0;
    registered = false;
    std::atomic<bool> stop{false};
    AddressWatchOptions options;
    options.notify = NoteRegistration;
    options.stop = &stop;
    int32_t result = 99;
    std::thread watcher([&] { result = WatchAddressChanges(CountingCallback, options); });
    struct Finish {
        std::atomic<bool>& stop;
        std::thread& watcher;
        ~Finish() {
            RunUnixShell(RemoveCommand);
            stop = true;
            if (watcher.joinable())
                watcher.join();
        }
    } finish{stop, watcher};

    for (int i = 0; i < 200 && !registered; ++i) Sleep(25);
    ASSERT_TRUE(registered);

    int added = RunUnixShell(AddCommand);
    if (added != 0) {
        GTEST_SKIP() << "cannot add an address to the loopback device here (" << AddCommand
                     << " gave " << added << "; needs Wine on Linux and the right to change "
                     << "addresses)";
    }
    EXPECT_EQ(1, WaitForCallbacks(1, 6000)) << "the added address was not reported";
    Sleep(2500);  // beyond one more comparison: still reported once
    EXPECT_EQ(1, callbacks.load());

    ASSERT_EQ(0, RunUnixShell(RemoveCommand));
    EXPECT_EQ(2, WaitForCallbacks(2, 6000)) << "the removed address was not reported";
    Sleep(2500);
    EXPECT_EQ(2, callbacks.load());
    EXPECT_EQ(0, nonZeroArguments.load());

    stop = true;
    watcher.join();
    EXPECT_EQ(0, result);
}
