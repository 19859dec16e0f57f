#include "Transfers.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<int32_t> Running{0};
std::atomic<bool> Stopping{false};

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

// A thread counts once however many of its calls hold a TransferThread (a
// report's thread, then each transfer it makes).
thread_local int HeldHere = 0;

}  // namespace

TransferThread::TransferThread() {
    if (HeldHere++ == 0)
        Running.fetch_add(1);
}

TransferThread::~TransferThread() {
    if (--HeldHere == 0)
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

bool WaitForTransfers(DWORD ms) {
    const DWORD start = GetTickCount();
    while (Running.load() > 0) {
        if (GetTickCount() - start >= ms)
            return false;
        Sleep(5);
    }
    return true;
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
    const bool stopped = WaitForTransfers(TransfersEndWaitMs);
    printf("transfer threads at end: %d\n", static_cast<int>(RunningTransferThreads()));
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
