#include "UICommon.h"

#include "WorkerThread.h"

#include <process.h>

bool StartWorker(unsigned(__stdcall* proc)(void*), void* argument, HANDLE* kept) {
    HANDLE thread =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, proc, argument, 0, nullptr));
    if (kept != nullptr)
        *kept = thread;
    else if (thread != nullptr)
        CloseHandle(thread);
    return thread != nullptr;
}
