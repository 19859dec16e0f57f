// Local IPv4 adapters (see Adapters.h for the overall design).
#include "Adapters.h"

#include "Account.h"

#include <cstring>
#include <utility>

namespace {

// Adapters of any other type get no addresses record, so after the join they keep ifType 0, operUp
// false and no friendly name.
bool IsListedType(uint32_t ifType) {
    return ifType == IF_TYPE_ETHERNET_CSMACD || ifType == IF_TYPE_IEEE80211 ||
           ifType == IF_TYPE_PPP;
}

// Reads one view through call(block, &size): first with a block of
// firstBytes (none when 0), then once more with the size the system asked
// for when it answers growCode.
template <class Call>
DWORD ReadView(ViewBuffer& buf, ULONG firstBytes, DWORD growCode, Call call) {
    // With firstBytes 0, the first call gets a null block and only learns the size. There is one
    // regrow: if the view grew again in between, the second growCode is returned to the caller as
    // is.
    ULONG size = firstBytes;
    if (size != 0 && !buf.Allocate(size))
        return ERROR_NOT_ENOUGH_MEMORY;
    DWORD result = call(size != 0 ? buf.Data() : nullptr, &size);
    if (result != growCode)
        return result;
    if (!buf.Allocate(size))
        return ERROR_NOT_ENOUGH_MEMORY;
    return call(buf.Data(), &size);
}

// The last record of a view with the interface index, or null.
const NicRecord* LastWithIndex(const std::vector<NicRecord>& view, uint32_t ifIndex) {
    // A full scan that keeps overwriting, so among duplicate indexes the last one wins.
    const NicRecord* last = nullptr;
    for (const NicRecord& v : view) {
        if (v.ifIndex == ifIndex)
            last = &v;
    }
    return last;
}

}  // namespace

bool ViewBuffer::Allocate(ULONG bytes) {
    Release();
    // Release comes first, so earlier contents are lost. A request of 0 still gets a one-byte
    // zeroed block, while size_ keeps 0.
    data_ = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes != 0 ? bytes : 1);
    if (data_ == nullptr)
        return false;
    size_ = bytes;
    return true;
}

void ViewBuffer::Release() {
    if (data_ != nullptr)
        HeapFree(GetProcessHeap(), 0, data_);
    data_ = nullptr;
    size_ = 0;
}

// The configuration view signals "grow" with ERROR_BUFFER_OVERFLOW, and the table reads use
// ERROR_INSUFFICIENT_BUFFER.
DWORD ReadAdaptersInfo(ViewBuffer& buf, ULONG firstBytes) {
    return ReadView(buf, firstBytes, ERROR_BUFFER_OVERFLOW, [](void* block, ULONG* size) {
        return GetAdaptersInfo(static_cast<IP_ADAPTER_INFO*>(block), size);
    });
}

DWORD ReadIfTable(ViewBuffer& buf, ULONG firstBytes) {
    return ReadView(buf, firstBytes, ERROR_INSUFFICIENT_BUFFER, [](void* block, ULONG* size) {
        return GetIfTable(static_cast<MIB_IFTABLE*>(block), size, FALSE);
    });
}

DWORD ReadIpAddrTable(ViewBuffer& buf) {
    return ReadView(buf, 0, ERROR_INSUFFICIENT_BUFFER, [](void* block, ULONG* size) {
        return GetIpAddrTable(static_cast<MIB_IPADDRTABLE*>(block), size, FALSE);
    });
}

std::vector<NicRecord> ConfigRecordsFrom(const IP_ADAPTER_INFO* list) {
    std::vector<NicRecord> records;
    // Only the first entry of each address, mask and gateway list is read.
    for (const IP_ADAPTER_INFO* a = list; a != nullptr; a = a->Next) {
        NicRecord r;
        r.ifIndex = a->Index;
        r.description = BoundedText(a->Description);
        r.adapterName = BoundedText(a->AdapterName);
        r.ipAddress = BoundedText(a->IpAddressList.IpAddress.String);
        r.ipMask = BoundedText(a->IpAddressList.IpMask.String);
        r.gateway = BoundedText(a->GatewayList.IpAddress.String);
        // Without DHCP, dhcpServer stays empty.
        if (a->DhcpEnabled)
            r.dhcpServer = BoundedText(a->DhcpServer.IpAddress.String);
        if (r.gateway == "0.0.0.0")
            r.gateway.clear();
        records.push_back(std::move(r));
    }
    return records;
}

std::vector<NicRecord> AddressRecordsFrom(const IP_ADAPTER_ADDRESSES* list) {
    std::vector<NicRecord> records;
    for (const IP_ADAPTER_ADDRESSES* a = list; a != nullptr; a = a->Next) {
        if (!IsListedType(a->IfType))
            continue;
        NicRecord r;
        r.ifIndex = a->IfIndex;
        // A null friendly name leaves the field empty.
        if (a->FriendlyName != nullptr)
            r.friendlyName = WideToAnsi(a->FriendlyName);
        r.operUp = a->OperStatus == IfOperStatusUp;
        r.ifType = a->IfType;
        records.push_back(std::move(r));
    }
    return records;
}

std::vector<NicRecord> InterfaceRecordsFrom(const MIB_IFTABLE* table, size_t bytes) {
    std::vector<NicRecord> records;
    size_t count = 0;
    // The count is cut to the rows the block holds. For example, a block with room for 2 rows
    // whose table claims 5 yields 2 records.
    if (!RowsWithin(table, bytes, &count))
        return records;
    for (size_t i = 0; i < count; ++i) {
        const MIB_IFROW& row = table->table[i];
        NicRecord r;
        r.ifIndex = row.dwIndex;
        r.inOctets = row.dwInOctets;
        r.outOctets = row.dwOutOctets;
        r.speed = row.dwSpeed;
        records.push_back(std::move(r));
    }
    return records;
}

std::vector<NicRecord> JoinAdapterViews(std::vector<NicRecord> config,
                                        const std::vector<NicRecord>& addresses,
                                        const std::vector<NicRecord>& rows) {
    // The configuration order is kept. An adapter with no match in a view keeps that view's
    // defaults: zero counters and speed, ifType 0, operUp false.
    for (NicRecord& r : config) {
        if (const NicRecord* a = LastWithIndex(addresses, r.ifIndex)) {
            r.ifType = a->ifType;
            r.friendlyName = a->friendlyName;
            r.operUp = a->operUp;
        }
        if (const NicRecord* s = LastWithIndex(rows, r.ifIndex)) {
            r.inOctets = s->inOctets;
            r.outOctets = s->outOctets;
            r.speed = s->speed;
        }
    }
    return config;
}

std::vector<NicRecord> ListAdapterAddresses() {
    ViewBuffer buf;
    // Only IPv4 adapters are listed, with default flags.
    DWORD result = ReadView(buf, 0, ERROR_BUFFER_OVERFLOW, [](void* block, ULONG* size) {
        return GetAdaptersAddresses(AF_INET, 0, nullptr, static_cast<IP_ADAPTER_ADDRESSES*>(block),
                                    size);
    });
    if (result != NO_ERROR)
        return {};
    return AddressRecordsFrom(static_cast<const IP_ADAPTER_ADDRESSES*>(buf.Data()));
}

std::vector<NicRecord> ListInterfaceRows() {
    ViewBuffer buf;
    if (ReadIfTable(buf, 0) != NO_ERROR)
        return {};
    // The block's own size is passed so that no row beyond it is read.
    return InterfaceRecordsFrom(static_cast<const MIB_IFTABLE*>(buf.Data()), buf.Size());
}

std::vector<NicRecord> EnumerateAdapters() {
    ViewBuffer buf;
    if (ReadAdaptersInfo(buf, 0) != NO_ERROR)
        return {};
    std::vector<NicRecord> config =
        ConfigRecordsFrom(static_cast<const IP_ADAPTER_INFO*>(buf.Data()));
    // The records hold their own std::string copies, so the configuration block can be freed
    // before the other two views are read.
    buf.Release();
    // If either of the other views fails it yields an empty list, and the configuration records
    // are then returned without that view's fields.
    return JoinAdapterViews(std::move(config), ListAdapterAddresses(), ListInterfaceRows());
}
