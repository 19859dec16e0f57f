// Watches the machine's IPv4 address table and reports each change.
//
// The watcher registers one change request at a time with NotifyAddrChange
// and waits on its event. Some systems accept the request but never signal
// it (Wine), so the wait has a time-out: at each time-out the watcher
// compares a snapshot of the IPv4 address table with the one it took after
// the last report, and a difference counts as the change. Where the
// notification works it fires first, and the fresh snapshot taken after each
// report keeps the same change from being reported twice. A burst of changes
// that falls before the next request is registered is reported once.
#pragma once

#include "EngineCommon.h"

#include <iphlpapi.h>

#include <atomic>

typedef void (*AddressChangeCallback)(int32_t value);

// Thread procedure. callback is an AddressChangeCallback (or null), called
// with 0 on the watcher's thread for each change. Returns (unsigned)-1 when
// no change request can be registered, and otherwise never.
unsigned __stdcall AddressChangeWatcher(void* callback);

// How the watch runs: AddressChangeWatcher uses the defaults.
struct AddressWatchOptions {
    // Registers one change request (NotifyAddrChange, or a stand-in).
    DWORD(WINAPI* notify)(PHANDLE handle, LPOVERLAPPED overlapped) = NotifyAddrChange;
    // How long to wait on a request before comparing snapshots.
    DWORD pollMs = 2000;
    // Ends the watch (with 0) when set; null watches forever.
    const std::atomic<bool>* stop = nullptr;
};

// The watch itself: -1 when no change request can be registered, 0 when
// stopped.
int32_t WatchAddressChanges(AddressChangeCallback callback, const AddressWatchOptions& options);
