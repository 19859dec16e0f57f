/*
 * Builds fake adapter views for tests. Add zeroes each new deque entry, fills its texts and points
 * the previous entry's Next at it, so Head walks entries in insertion order. IfTableOf copies rows
 * after the table's count in one byte block.
 */
#include "AdapterViews.h"

#include <cstddef>
#include <cstring>

namespace viewfix {

IP_ADAPTER_INFO& AdapterInfoList::Add(DWORD index, const char* name, const char* description,
                                      const char* ip, const char* gateway) {
    m_entries.emplace_back();
    IP_ADAPTER_INFO& a = m_entries.back();
    memset(&a, 0, sizeof a);
    a.Index = index;
    strcpy(a.AdapterName, name);
    strcpy(a.Description, description);
    strcpy(a.IpAddressList.IpAddress.String, ip);
    strcpy(a.IpAddressList.IpMask.String, "255.255.255.0");
    strcpy(a.GatewayList.IpAddress.String, gateway);
    // Only the new entry's predecessor changes, and the new entry's Next stays null from the
    // memset.
    if (m_entries.size() > 1)
        m_entries[m_entries.size() - 2].Next = &a;
    return a;
}

std::vector<unsigned char> IfTableOf(const std::vector<MIB_IFROW>& rows, DWORD declared) {
    // With no rows the block holds just the count field.
    std::vector<unsigned char> block(offsetof(MIB_IFTABLE, table) +
                                     rows.size() * sizeof(MIB_IFROW));
    MIB_IFTABLE* table = reinterpret_cast<MIB_IFTABLE*>(block.data());
    // A nonzero declared count stands even when it exceeds rows.size().
    table->dwNumEntries = declared != 0 ? declared : static_cast<DWORD>(rows.size());
    if (!rows.empty())
        memcpy(table->table, rows.data(), rows.size() * sizeof(MIB_IFROW));
    return block;
}

}  // namespace viewfix
