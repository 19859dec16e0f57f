// Processor and WAN adapter information (see SystemInfo.h for the overall design).
#include "SystemInfo.h"

#include "Account.h"
#include "Adapters.h"

#include <pdh.h>
#include <powrprof.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

// One entry of the processor information block (24 bytes per processor).
struct ProcessorPowerEntry {
    ULONG number;
    ULONG maxMhz;
    ULONG currentMhz;
    ULONG mhzLimit;
    ULONG maxIdleState;
    ULONG currentIdleState;
};
// The vector below is counted in these entries and its byte size is handed to the power call, so
// each entry must match the 24-byte layout that call writes.
static_assert(sizeof(ProcessorPowerEntry) == 24, "processor information entry");

// Sampled over all processors at once; the ANSI PDH calls take this path as written.
const char ProcessorTimeCounter[] = "\\Processor Information(_Total)\\% Processor Time";
const DWORD SampleGapMs = 100;

// Interface names carry this many characters of device prefix before the
// adapter's name.
const size_t InterfacePrefixLength = 14;

// The counter is a rate, so the first collection only sets a baseline and the value comes from a
// second collection 100 ms later. Every failure after the query opens still reaches PdhCloseQuery
// and returns false with load untouched.
bool LoadFromCounter(double* load) {
    PDH_HQUERY query = nullptr;
    if (PdhOpenQueryA(nullptr, 0, &query) != ERROR_SUCCESS) {
        printf("Open Query Error\n");
        return false;
    }
    bool ok = false;
    PDH_HCOUNTER counter = nullptr;
    if (PdhAddCounterA(query, ProcessorTimeCounter, 0, &counter) == ERROR_SUCCESS &&
        PdhCollectQueryData(query) == ERROR_SUCCESS) {
        Sleep(SampleGapMs);
        PDH_FMT_COUNTERVALUE value;
        if (PdhCollectQueryData(query) == ERROR_SUCCESS &&
            PdhGetFormattedCounterValue(counter, PDH_FMT_DOUBLE, nullptr, &value) ==
                ERROR_SUCCESS) {
            *load = value.doubleValue;
            ok = true;
        }
    }
    PdhCloseQuery(query);
    return ok;
}

bool ReadSystemTimes(SystemTimes* out) {
    FILETIME idle, kernel, user;
    if (!GetSystemTimes(&idle, &kernel, &user))
        return false;
    // Joins a FILETIME's two halves into one 64-bit count of 100 ns units.
    auto ticks = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    out->idle = ticks(idle);
    out->kernel = ticks(kernel);
    out->user = ticks(user);
    return true;
}

// Fallback for ReadProcessorLoad: two readings 100 ms apart, and LoadBetween runs only when the
// second reading succeeds.
bool LoadFromSystemTimes(double* load) {
    SystemTimes first, second;
    if (!ReadSystemTimes(&first))
        return false;
    Sleep(SampleGapMs);
    return ReadSystemTimes(&second) && LoadBetween(first, second, load);
}

// The adapter's name inside a row's interface name, in the system code page;
// empty when the name is no longer than its device prefix.
std::string RowAdapterName(const MIB_IFROW& row) {
    constexpr size_t width = MAX_INTERFACE_NAME_LEN;
    // Bounded by the field's width, so a name that fills the field without a terminator is still
    // measured.
    size_t length = wcsnlen(row.wszName, width);
    if (length <= InterfacePrefixLength)
        return std::string();
    // One spare element keeps room for the terminator even when count is as long as it can be.
    wchar_t name[width + 1];
    // For a name of 20 characters, count is 6 and characters 14 to 19 are copied.
    size_t count = length - InterfacePrefixLength;
    wmemcpy(name, row.wszName + InterfacePrefixLength, count);
    name[count] = L'\0';
    return WideToAnsi(name);
}

void DumpAdapter(const IP_ADAPTER_INFO& a, uint32_t speed, uint32_t ifType) {
    // Speeds are in bit/s, so 100000000 shows as 100.0 Mbps.
    printf("\tSpeed: %.1f Mbps\n", speed / 1000000.0);
    printf("\tType: %lu\n", static_cast<unsigned long>(ifType));
    printf("\tComboIndex: \t%lu\n", static_cast<unsigned long>(a.ComboIndex));
    printf("\tAdapter Name: \t%s\n", BoundedText(a.AdapterName).c_str());
    printf("\tAdapter Desc: \t%s\n", BoundedText(a.Description).c_str());
    printf("\tAdapter Index: \t%lu\n", static_cast<unsigned long>(a.Index));
    printf("\tIP Address: \t%s\n", BoundedText(a.IpAddressList.IpAddress.String).c_str());
    printf("\tIP Mask: \t%s\n", BoundedText(a.IpAddressList.IpMask.String).c_str());
    printf("\tGateway: \t%s\n", BoundedText(a.GatewayList.IpAddress.String).c_str());
    if (a.DhcpEnabled) {
        printf("\tDHCP Enabled: Yes\n");
        printf("\t  DHCP Server: \t%s\n", BoundedText(a.DhcpServer.IpAddress.String).c_str());
    } else {
        printf("\tDHCP Enabled: No\n");
    }
    if (a.HaveWins) {
        printf("\tHave Wins: Yes\n");
        printf("\t  Primary Wins Server:    %s\n",
               BoundedText(a.PrimaryWinsServer.IpAddress.String).c_str());
        printf("\t  Secondary Wins Server:  %s\n",
               BoundedText(a.SecondaryWinsServer.IpAddress.String).c_str());
    } else {
        printf("\tHave Wins: No\n");
    }
    printf("\n");
}

}  // namespace

bool LoadBetween(const SystemTimes& first, const SystemTimes& second, double* loadPercent) {
    // These are unsigned differences: a counter that went backwards wraps them, and the check
    // below rejects that reading, as it does a zero total.
    uint64_t idle = second.idle - first.idle;
    uint64_t total = (second.kernel - first.kernel) + (second.user - first.user);
    if (second.idle < first.idle || second.kernel < first.kernel || second.user < first.user ||
        total == 0)
        return false;
    // Idle time is part of kernel time, and clamping it keeps busy time from going below zero.
    // Example: idle 300, kernel 400 and user 200 give a total of 600 and busy 300, so the load is
    // 50.0.
    if (idle > total)
        idle = total;
    *loadPercent = 100.0 * static_cast<double>(total - idle) / static_cast<double>(total);
    return true;
}

void ReadProcessorInfo(uint32_t* maxMhz, uint32_t* processors) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    // At least one entry, so power[0] exists even when the reported count is 0; *processors still
    // gets the raw count.
    DWORD count = info.dwNumberOfProcessors != 0 ? info.dwNumberOfProcessors : 1;
    if (processors)
        *processors = info.dwNumberOfProcessors;
    printf("num of processor:%lu\n", static_cast<unsigned long>(info.dwNumberOfProcessors));

    // Zeroed, so a failed call reads as a clock of 0.
    std::vector<ProcessorPowerEntry> power(count, ProcessorPowerEntry{});
    // The call's status is not looked at, and only the first entry is read below.
    CallNtPowerInformation(ProcessorInformation, nullptr, 0, power.data(),
                           static_cast<ULONG>(count * sizeof(ProcessorPowerEntry)));
    if (maxMhz)
        *maxMhz = power[0].maxMhz;
    printf("CPU freq(MHz):%lu \n", static_cast<unsigned long>(power[0].maxMhz));
}

bool ReadProcessorLoad(double* loadPercent) {
    double load = 0;
    // The counter is tried first, and the system times only when it fails. On failure the caller's
    // value is not written.
    if (!LoadFromCounter(&load) && !LoadFromSystemTimes(&load))
        return false;
    if (loadPercent)
        *loadPercent = load;
    return true;
}

int GetCpuInfo(uint32_t* maxMhz, uint32_t* processors, double* loadPercent) {
    ReadProcessorInfo(maxMhz, processors);
    // The processor count and clock are read and printed even when the load cannot be had.
    return ReadProcessorLoad(loadPercent) ? 0 : -1;
}

uint32_t MatchInterfaceRow(const MIB_IFTABLE* table, size_t bytes, const char* adapterName,
                           uint32_t* ifType) {
    size_t count = 0;
    // The loop reads no more rows than RowsWithin gives for the byte size; when it refuses, 0 is
    // returned before anything is printed.
    if (!RowsWithin(table, bytes, &count))
        return 0;
    // Prints the table's own entry count, which the loop does not use.
    printf("\tNum Entries: %lu\n\n", static_cast<unsigned long>(table->dwNumEntries));
    if (adapterName == nullptr)
        return 0;
    for (size_t i = 0; i < count; ++i) {
        const MIB_IFROW& row = table->table[i];
        // Rows whose operational status is 0 are skipped.
        if (row.dwOperStatus == 0)
            continue;
        std::string name = RowAdapterName(row);
        // The first working row whose name matches wins, and ifType is written only then.
        if (name.empty() || name != adapterName)
            continue;
        if (ifType)
            *ifType = row.dwType;
        printf("match adapter %lu...\n", static_cast<unsigned long>(row.dwSpeed));
        // Clamped: a row reporting 2500000000 returns 2000000000.
        return row.dwSpeed < MaxReportedLinkSpeed ? row.dwSpeed : MaxReportedLinkSpeed;
    }
    return 0;
}

uint32_t GetInterfaceRow(const char* adapterName, uint32_t* ifType) {
    ViewBuffer buf;
    DWORD result = ReadIfTable(buf, sizeof(MIB_IFTABLE));
    if (result == ERROR_NOT_ENOUGH_MEMORY) {
        printf("Error allocating memory needed to call GetIfTable\n");
        return 0;
    }
    if (result != NO_ERROR) {
        printf("GetIfTable failed with error: \n");
        return 1;
    }
    return MatchInterfaceRow(static_cast<const MIB_IFTABLE*>(buf.Data()), buf.Size(), adapterName,
                             ifType);
}

void PickWanAdapter(const IP_ADAPTER_INFO* list, InterfaceSpeedFn speedOf, uint32_t* ifType,
                    double* mbps) {
    // A null speedOf falls back to the live interface table.
    if (speedOf == nullptr)
        speedOf = GetInterfaceRow;
    // Each adapter that passes the filters overwrites the outputs and is printed, so the caller
    // keeps the values of the last one in the list.
    for (const IP_ADAPTER_INFO* a = list; a != nullptr; a = a->Next) {
        // Only the first address and the first gateway of each adapter are tested.
        if (BoundedText(a->IpAddressList.IpAddress.String) == "0.0.0.0") {
            printf("##ignore a NO-IP adapter\n");
            continue;
        }
        // A case-sensitive search of the description.
        if (BoundedText(a->Description).find("Loopback") != std::string::npos) {
            printf("##ignore LoopbackP adapter\n");
            continue;
        }
        if (BoundedText(a->GatewayList.IpAddress.String) == "0.0.0.0") {
            printf("##ignore a NO-Gateway adapter\n");
            continue;
        }
        // Seeded from the caller's value, so a lookup that matches no row, and therefore writes no
        // type, leaves *ifType as it was.
        uint32_t type = ifType ? *ifType : 0;
        uint32_t speed = speedOf(BoundedText(a->AdapterName).c_str(), &type);
        if (ifType)
            *ifType = type;
        // Converts bit/s to Mbit/s: 1000000000 gives 1000.0.
        if (mbps)
            *mbps = speed / 1000000.0;
        DumpAdapter(*a, speed, type);
    }
}

int GetWanAdapterInfo(uint32_t* ifType, double* mbps) {
    ViewBuffer buf;
    // buf holds the list that PickWanAdapter walks through each entry's Next pointer.
    DWORD result = ReadAdaptersInfo(buf, sizeof(IP_ADAPTER_INFO));
    if (result == ERROR_NOT_ENOUGH_MEMORY) {
        printf("Error allocating memory needed to call GetAdaptersinfo\n");
        return 1;
    }
    if (result != NO_ERROR) {
        // Other failures return 0 and leave the outputs untouched.
        printf("GetAdaptersInfo failed with error: %lu\n", static_cast<unsigned long>(result));
        return 0;
    }
    PickWanAdapter(static_cast<const IP_ADAPTER_INFO*>(buf.Data()), GetInterfaceRow, ifType, mbps);
    return 0;
}
