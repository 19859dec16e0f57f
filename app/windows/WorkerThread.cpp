#include "UICommon.h"

#include "WorkerThread.h"

#include "Transfers.h"

#include <new>
#include <process.h>

namespace {

struct TransferStart {
    unsigned(__stdcall* proc)(void*);
    void* argument;
};

// The thread counts itself before it looks whether the program is ending:
// an end that comes while the thread is being started either finds it
// counted and waits for it, or is seen here, and the thread starts nothing.
unsigned __stdcall TransferWorker(void* start) {
    const TransferStart what = *static_cast<TransferStart*>(start);
    delete static_cast<TransferStart*>(start);
    TransferThread counted;
    if (TransfersStopping())
        return 0;
    return what.proc(what.argument);
}

}  // namespace

bool StartWorker(unsigned(__stdcall* proc)(void*), void* argument, HANDLE* kept) {
    HANDLE thread =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, proc, argument, 0, nullptr));
    if (kept != nullptr)
        *kept = thread;
    else if (thread != nullptr)
        CloseHandle(thread);
    return thread != nullptr;
}

bool StartTransferWorker(unsigned(__stdcall* proc)(void*), void* argument, HANDLE* kept) {
    if (kept != nullptr)
        *kept = nullptr;
    if (TransfersStopping())
        return false;
    auto* start = new (std::nothrow) TransferStart{proc, argument};
    if (start == nullptr)
        return false;
    if (StartWorker(TransferWorker, start, kept))
        return true;
    delete start;
    return false;
}
