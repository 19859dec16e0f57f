// Every worker of the program's windows starts here, the one way: a
// detached thread (_beginthreadex, default security and stack) whose handle
// the caller keeps only when it has to learn that the worker has ended.
//
// A worker that moves the program's data over the network (the measurement,
// a result report, an account lookup) starts through StartTransferWorker: it
// is one of the program's transfer threads for the whole of its run, so the
// program's end stops it and waits for it, and once that end has begun no
// such worker starts. The others (the progress clock, the ping, the address
// watch, the load sample) transfer nothing and are left to the process's end.
#pragma once

#include "UICommon.h"

// Starts proc(argument); false when no thread could be started. With kept,
// the thread's handle goes there (null on failure) and the caller closes it;
// without, it is closed at once.
bool StartWorker(unsigned(__stdcall* proc)(void*), void* argument, HANDLE* kept = nullptr);

// As StartWorker, for a transfer. Also false once the program is ending; a
// worker that starts only after that returns at once, without calling proc
// (argument is then left to the process's end).
bool StartTransferWorker(unsigned(__stdcall* proc)(void*), void* argument, HANDLE* kept = nullptr);
