#include "Transfers.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<int32_t> Running{0};
std::atomic<bool> Stopping{false};
// The TransferThreads this thread holds, for EndProgram: a thread that ends
// the program from inside its own transfer (the unattended run's report)
// does not wait for itself. One taken for a thread about to start and ended
// there leaves both threads' counts off by one; neither ends the program.
thread_local int32_t HeldHere = 0;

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

TransferThread::TransferThread() {
    ++HeldHere;
    Running.fetch_add(1);
}

TransferThread::~TransferThread() {
    --HeldHere;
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

void EndProgram(UINT exitCode) {
    StopTransfers();
    const int32_t self = HeldHere > 0 ? HeldHere : 0;
    const bool stopped = WaitForCount(self, TransfersEndWaitMs);
    printf("transfer threads at end: %d\n", static_cast<int>(RunningTransferThreads() - self));
    fflush(nullptr);
    if (stopped)
        ExitProcess(exitCode);
    // A thread still inside a transfer may hold the heap's or the C
    // library's locks; the process's teardown (which kills it where it
    // stands, then frees and flushes under those locks) can then wait on
    // them for ever, a windowless process spinning on a core. Ending the
    // process here skips that teardown: the system takes back its memory,
    // handles and sockets all the same, and the output was flushed above.
    TerminateProcess(GetCurrentProcess(), exitCode);
    ExitProcess(exitCode);
}
