// Address table watch (see AddressWatch.h for the overall design).
#include "AddressWatch.h"

#include "Adapters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

// The IPv4 address table as a sorted list of (address, mask, interface).
typedef std::vector<std::tuple<DWORD, DWORD, DWORD>> AddressSnapshot;

bool TakeSnapshot(AddressSnapshot* out) {
    ViewBuffer buf;
    if (ReadIpAddrTable(buf) != NO_ERROR)
        return false;
    const MIB_IPADDRTABLE* table = static_cast<const MIB_IPADDRTABLE*>(buf.Data());
    size_t count = 0;
    if (!RowsWithin(table, buf.Size(), &count))
        return false;
    out->clear();
    for (size_t i = 0; i < count; ++i)
        out->emplace_back(table->table[i].dwAddr, table->table[i].dwMask, table->table[i].dwIndex);
    std::sort(out->begin(), out->end());
    return true;
}

bool Stopped(const AddressWatchOptions& options) {
    return options.stop != nullptr && options.stop->load();
}

}  // namespace

int32_t WatchAddressChanges(AddressChangeCallback callback, const AddressWatchOptions& options) {
    AddressSnapshot last;
    TakeSnapshot(&last);
    // Lives as long as the watch: a request the system could not cancel may
    // still complete into it.
    OVERLAPPED overlapped;
    for (;;) {
        if (Stopped(options))
            return 0;
        WSAEVENT event = WSACreateEvent();
        if (event == WSA_INVALID_EVENT) {
            printf("NotifyAddrChange error...%d\n", WSAGetLastError());
            return -1;
        }
        memset(&overlapped, 0, sizeof overlapped);
        overlapped.hEvent = event;
        HANDLE handle = nullptr;
        DWORD result = options.notify(&handle, &overlapped);
        if (result != NO_ERROR && result != ERROR_IO_PENDING) {
            printf("NotifyAddrChange error...%lu\n", static_cast<unsigned long>(result));
            WSACloseEvent(event);
            return -1;
        }

        bool signalled = false, changed = false;
        for (;;) {
            DWORD wait = WaitForSingleObject(event, options.pollMs);
            if (wait == WAIT_OBJECT_0) {
                signalled = changed = true;
                break;
            }
            // A failed wait registers a fresh request.
            if (wait != WAIT_TIMEOUT || Stopped(options))
                break;
            AddressSnapshot now;
            if (TakeSnapshot(&now) && now != last) {
                changed = true;
                break;
            }
        }
        // Each request gets its own event, so a late completion of this one
        // cannot wake the next wait.
        if (!signalled)
            CancelIPChangeNotify(&overlapped);
        WSACloseEvent(event);

        if (changed) {
            AddressSnapshot now;
            if (TakeSnapshot(&now))
                last.swap(now);
            if (callback)
                callback(0);
            printf("IP Address table changed..\n");
        }
    }
}

unsigned __stdcall AddressChangeWatcher(void* callback) {
    AddressWatchOptions options;
    return static_cast<unsigned>(
        WatchAddressChanges(reinterpret_cast<AddressChangeCallback>(callback), options));
}
