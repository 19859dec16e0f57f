#include "Transfers.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<int32_t> Running{0};
std::atomic<bool> Stopping{false};
// A TransferThread on its thread's stack is a scope of that thread, and a
// thread counts once however many of its scopes say that it transfers (the
// window's start of a worker, a report's thread, then each transfer it
// makes); the count of them is this thread's own, so a thread that ends the
// program from inside its own transfer (the unattended run's report) does
// not wait for itself. One anywhere else was taken for a thread about to
// start (a connection's, in the record it is handed), so that the thread
// counts before it runs, and counts on its own until it ends, wherever.
thread_local int32_t HeldHere = 0;

// The stack is one reservation of the address space: an object in the same
// one as a local of this call is on this thread's stack.
bool OnThisThreadsStack(const void* object) {
    const char local = 0;
    MEMORY_BASIC_INFORMATION stack = {}, at = {};
    return VirtualQuery(&local, &stack, sizeof stack) != 0 &&
           VirtualQuery(object, &at, sizeof at) != 0 && at.AllocationBase == stack.AllocationBase;
}

// More than every socket the program can have in flight at once: 32
// measurement connections, their late download peers, two report copies and
// a lookup or two.
constexpr int LentSocketCap = 128;
std::mutex LentLock;
SOCKET Lent[LentSocketCap];
int LentCount = 0;

HANDLE StopEvent() {
    // Made on first use, from whichever thread comes first; a static's
    // initialisation is thread-safe.
    static const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event;
}

}  // namespace

TransferThread::TransferThread() : scope_(OnThisThreadsStack(this)) {
    if (!scope_ || HeldHere++ == 0)
        Running.fetch_add(1);
}

TransferThread::~TransferThread() {
    if (!scope_ || --HeldHere == 0)
        Running.fetch_sub(1);
}

int32_t RunningTransferThreads() {
    return Running.load();
}

void StopTransfers() {
    {
        std::lock_guard<std::mutex> hold(LentLock);
        Stopping.store(true);
        for (int i = 0; i < LentCount; ++i) closesocket(Lent[i]);
        LentCount = 0;
    }
    if (HANDLE event = StopEvent())
        SetEvent(event);
}

bool TransfersStopping() {
    return Stopping.load();
}

HANDLE TransfersStopEvent() {
    return StopEvent();
}

bool StopAwareSleep(DWORD ms) {
    HANDLE event = StopEvent();
    if (event == nullptr) {
        Sleep(ms);
        return !TransfersStopping();
    }
    return WaitForSingleObject(event, ms) == WAIT_TIMEOUT && !TransfersStopping();
}

namespace {

// Waits up to ms for the count to fall to left.
bool WaitForCount(int32_t left, DWORD ms) {
    const DWORD start = GetTickCount();
    while (Running.load() > left) {
        if (GetTickCount() - start >= ms)
            return false;
        Sleep(5);
    }
    return true;
}

}  // namespace

bool WaitForTransfers(DWORD ms) {
    return WaitForCount(0, ms);
}

bool LendSocket(SOCKET s) {
    std::lock_guard<std::mutex> hold(LentLock);
    if (Stopping.load() || LentCount == LentSocketCap)
        return false;
    Lent[LentCount++] = s;
    return true;
}

bool TakeSocketBack(SOCKET s) {
    std::lock_guard<std::mutex> hold(LentLock);
    for (int i = 0; i < LentCount; ++i) {
        if (Lent[i] == s) {
            Lent[i] = Lent[--LentCount];
            return true;
        }
    }
    return false;
}

namespace {

constexpr DWORD ThreadLeavingMs = 20;

}  // namespace

void EndProgram(UINT exitCode) {
    StopTransfers();
    const int32_t self = HeldHere > 0 ? 1 : 0;
    const bool stopped = WaitForCount(self, TransfersEndWaitMs);
    printf("transfer threads at end: %d\n", static_cast<int>(RunningTransferThreads() - self));
    fflush(nullptr);
    if (stopped) {
        // A thread counts itself out as its transfer ends, a moment before
        // the thread itself is gone (its C library data freed, the modules
        // told of its end, under their locks): that moment passes before
        // the teardown kills what is left.
        Sleep(ThreadLeavingMs);
        ExitProcess(exitCode);
    }
    // A thread still inside a transfer may hold the heap's or the C
    // library's locks; the process's teardown (which kills it where it
    // stands, then frees and flushes under those locks) can then wait on
    // them for ever, a windowless process spinning on a core. Ending the
    // process here skips that teardown: the system takes back its memory,
    // handles and sockets all the same, and the output was flushed above.
    TerminateProcess(GetCurrentProcess(), exitCode);
    ExitProcess(exitCode);
}
