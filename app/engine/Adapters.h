// Local IPv4 adapters, joined from three system views by interface index.
//
// The configuration view (GetAdaptersInfo) decides which adapters exist and
// in which order; the addresses view (GetAdaptersAddresses) adds the friendly
// name, the operational state and the interface type, but only for Ethernet,
// wireless and PPP adapters; the interface statistics (GetIfTable) add the
// byte counters and the link speed. Each view is turned into NicRecords by a
// pure function over the system's own structures, and JoinAdapterViews joins
// them, so the whole road can be tested on made-up lists. The system calls
// only read the views into buffers and hand them over.
#pragma once

#include "EngineCommon.h"
#include "EngineText.h"

#include <iphlpapi.h>

#include <cstring>
#include <string>
#include <vector>

struct NicRecord {
    uint32_t ifIndex = 0;
    std::string adapterName;
    std::string friendlyName;
    std::string description;
    bool operUp = false;
    std::string ipAddress;
    std::string ipMask;
    std::string gateway;
    std::string dhcpServer;
    uint32_t inOctets = 0;
    uint32_t outOctets = 0;
    uint32_t speed = 0;   // bit/s
    uint32_t ifType = 0;  // 6 Ethernet, 71 wireless, 23 PPP; 0 when unknown
};

// The adapters of the configuration view, in its order, with what the two
// other views know about them. Empty when the configuration view cannot be read.
std::vector<NicRecord> EnumerateAdapters();

// The addresses view: ifIndex, friendlyName, operUp and ifType of each
// Ethernet, wireless or PPP adapter.
std::vector<NicRecord> ListAdapterAddresses();

// The interface statistics: ifIndex, inOctets, outOctets and speed per row.
std::vector<NicRecord> ListInterfaceRows();

// ---- Pure parts, over the system's structures or over records ----

// One record per adapter of a GetAdaptersInfo list, in list order.
std::vector<NicRecord> ConfigRecordsFrom(const IP_ADAPTER_INFO* list);

// One record per Ethernet, wireless or PPP adapter of a GetAdaptersAddresses list.
std::vector<NicRecord> AddressRecordsFrom(const IP_ADAPTER_ADDRESSES* list);

// One record per row of a GetIfTable table that lies within its bytes.
std::vector<NicRecord> InterfaceRecordsFrom(const MIB_IFTABLE* table, size_t bytes);

// Copies what the addresses records and the statistics rows know into the
// configuration records of the same ifIndex (for several matches the last
// one wins) and returns the configuration records; an adapter the
// configuration view lacks is not returned.
std::vector<NicRecord> JoinAdapterViews(std::vector<NicRecord> config,
                                        const std::vector<NicRecord>& addresses,
                                        const std::vector<NicRecord>& rows);

// ---- The system views read into a process-heap block (also used by the
// processor and WAN adapter information and by the address watch) ----

// A block from the process heap that the views are read into.
class ViewBuffer {
public:
    ViewBuffer() = default;
    ViewBuffer(const ViewBuffer&) = delete;
    ViewBuffer& operator=(const ViewBuffer&) = delete;
    ~ViewBuffer() { Release(); }

    bool Allocate(ULONG bytes);  // false when the heap has no such block
    void Release();
    void* Data() const { return data_; }
    ULONG Size() const { return size_; }

private:
    void* data_ = nullptr;
    ULONG size_ = 0;
};

// Reads the view into buf, starting with a block of firstBytes (0: ask the
// size first) and growing it once to the size the system asks for. Returns
// the system's result, or ERROR_NOT_ENOUGH_MEMORY when no block can be had.
DWORD ReadAdaptersInfo(ViewBuffer& buf, ULONG firstBytes);
DWORD ReadIfTable(ViewBuffer& buf, ULONG firstBytes);
DWORD ReadIpAddrTable(ViewBuffer& buf);  // asks the size first

// The rows of a system table (its dwNumEntries, then its rows) that lie
// within the bytes of its block, into count: the table's own count, cut to
// what the block holds. False, with no count, when table is null or the block
// is too short for the count itself.
template <class Table>
bool RowsWithin(const Table* table, size_t bytes, size_t* count) {
    const size_t head = offsetof(Table, table);
    if (table == nullptr || bytes < head)
        return false;
    const size_t room = (bytes - head) / sizeof(table->table[0]);
    *count = table->dwNumEntries < room ? table->dwNumEntries : room;
    return true;
}
