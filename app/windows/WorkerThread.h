// Every worker of the program's windows starts here, the one way: a
// detached thread (_beginthreadex, default security and stack) whose handle
// the caller keeps only when it has to learn that the worker has ended.
#pragma once

#include "UICommon.h"

// Starts proc(argument); false when no thread could be started. With kept,
// the thread's handle goes there (null on failure) and the caller closes it;
// without, it is closed at once.
bool StartWorker(unsigned(__stdcall* proc)(void*), void* argument, HANDLE* kept = nullptr);
