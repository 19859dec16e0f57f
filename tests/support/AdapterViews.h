// Made-up system views of the network adapters, for the engine's functions
// that read them: a configuration view (GetAdaptersInfo's linked list) and an
// interface table block (GetIfTable's count followed by its rows).
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <deque>
#include <vector>

namespace viewfix {

// Entries linked in the order they were added.
class AdapterInfoList {
public:
    // An entry with these texts and the mask 255.255.255.0; the rest is zero,
    // for the test to set through the entry returned.
    IP_ADAPTER_INFO& Add(DWORD index, const char* name, const char* description, const char* ip,
                         const char* gateway);
    const IP_ADAPTER_INFO* Head() const { return m_entries.empty() ? nullptr : &m_entries.front(); }

private:
    std::deque<IP_ADAPTER_INFO> m_entries;  // addresses stay put while it grows
};

// A block holding rows, whose count says declared rows when that is not 0
// (more than the block holds, to test reading within it).
std::vector<unsigned char> IfTableOf(const std::vector<MIB_IFROW>& rows, DWORD declared = 0);

}  // namespace viewfix
