// The program's own transfers, and how they are stopped at its end.
//
// Every thread that moves the program's data over the network (the
// measurement run and its connections, a result report, an account lookup)
// holds a TransferThread for as long as it runs, so the count of them is
// known at any moment. When the program ends it calls StopTransfers: from
// then on no transfer starts, every socket a transfer lent to the registry is
// closed under it (a blocked connect, send or receive returns at once), and
// every wait a transfer makes through StopAwareSleep or TransfersStopEvent
// ends. WaitForTransfers then waits, within a bound, for the count to reach 0.
//
// A transfer thread must therefore never block on the network other than on
// a lent socket (or within a short bound of its own), and never sleep other
// than through StopAwareSleep.
#pragma once

#include "EngineCommon.h"

#include <cstdint>

// Held on the stack of a transfer thread for all of its run; held again
// deeper on the same stack, it still counts that thread once. One made
// elsewhere (in the record handed to a thread about to start, and ended
// there) counts on its own.
class TransferThread {
public:
    TransferThread();
    ~TransferThread();
    TransferThread(const TransferThread&) = delete;
    TransferThread& operator=(const TransferThread&) = delete;

private:
    bool scope_;  // on its thread's stack
};

// The transfer threads running now.
int32_t RunningTransferThreads();

// Asks every transfer to stop, for good: the program is ending.
void StopTransfers();
// Whether StopTransfers was called.
bool TransfersStopping();
// A manual-reset event that is set once StopTransfers is called.
HANDLE TransfersStopEvent();
// Sleeps ms milliseconds, or less when the transfers are stopped; false when
// they were (the caller then ends its transfer).
bool StopAwareSleep(DWORD ms);
// Waits up to ms milliseconds for the count of transfer threads to reach 0;
// true when it did.
bool WaitForTransfers(DWORD ms);

// A socket a transfer lends to the registry while it uses it, so that
// StopTransfers can close it under a blocked call. LendSocket refuses (false)
// once the transfers are stopping, or when the registry is full; the caller
// then closes the socket itself and ends. TakeSocketBack returns whether the
// socket is still the caller's to close: false when StopTransfers already
// closed it (its handle may since name another socket).
bool LendSocket(SOCKET s);
bool TakeSocketBack(SOCKET s);

// How long the program's end waits for its transfer threads to stop.
constexpr DWORD TransfersEndWaitMs = 1000;

// Ends the process with exitCode, with none of the program's transfers
// running: stops them, waits up to TransfersEndWaitMs for their threads,
// says on the standard output how many were still running, then ends the
// process. A thread that calls it from inside its own transfer neither
// waits for nor counts itself. Never returns.
[[noreturn]] void EndProgram(UINT exitCode);
