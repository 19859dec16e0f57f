// Processor load, interface rows and the WAN adapter choice.
#include "Adapters.h"
#include "SystemInfo.h"

#include "AdapterViews.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

using viewfix::AdapterInfoList;
using viewfix::IfTableOf;

namespace {

// An interface table row with its name, state, type and link speed.
MIB_IFROW NamedRow(const wchar_t* name, DWORD oper, DWORD type, DWORD speed) {
    // The row starts zeroed, so any field not set below is 0.
    MIB_IFROW row = {};
    // A null name leaves wszName all zeros.
    if (name)
        wcsncpy(row.wszName, name, MAX_INTERFACE_NAME_LEN);
    row.dwOperStatus = oper;
    row.dwType = type;
    row.dwSpeed = speed;
    return row;
}

// An interface name whose device prefix is filled to the brim: all 256
// characters used, no NUL.
std::vector<unsigned char> TableWithUnterminatedName() {
    std::vector<unsigned char> block = IfTableOf({NamedRow(nullptr, 5, 6, 100)});
    // IfTableOf returns raw bytes laid out as a MIB_IFTABLE; this is the first entry of its table.
    MIB_IFROW& row = reinterpret_cast<MIB_IFTABLE*>(block.data())->table[0];
    // Fills every wide character of the name, so the field has no terminator.
    wmemset(row.wszName, L'y', MAX_INTERFACE_NAME_LEN);
    return block;
}

}  // namespace

// The adapter name must equal the part of wszName after the 14-character "\DEVICE\TCPIP_" prefix.
// Speeds above 2000000000 are capped to it. A row with status 0 returns 0 and leaves the type. A
// matched row with speed 0 returns 0 but still sets the type. An unprefixed name, an empty
// adapter, and the full device name never match.
TEST(InterfaceRow, MatchesByAdapterNameAfterTheDevicePrefix) {
    std::vector<unsigned char> block = IfTableOf({
        NamedRow(L"\\DEVICE\\TCPIP_{TEN}", 5, 6, 4294967295u),  // beyond 4 Gbit/s
        NamedRow(L"\\DEVICE\\TCPIP_{DOWN}", 0, 6, 100000000),
        NamedRow(L"\\DEVICE\\TCPIP_{EDGE}", 5, 6, 2000000000),
        NamedRow(L"\\DEVICE\\TCPIP_{OVER}", 5, 6, 2000000001),
        NamedRow(L"\\DEVICE\\TCPIP_{ZERO}", 5, 6, 0),
        NamedRow(L"{SHORT}", 5, 6, 100),
        NamedRow(L"\\DEVICE\\TCPIP_", 5, 6, 100),
        NamedRow(L"\\DEVICE\\TCPIP_{WIFI}", 1, 71, 54000000),
    });
    const MIB_IFTABLE* table = reinterpret_cast<const MIB_IFTABLE*>(block.data());
    struct Case {
        const char* adapter;
        uint32_t speed;
        uint32_t type;  // 999: left as it was
    } cases[] = {
        {"{TEN}", 2000000000u, 6},  {"{DOWN}", 0, 999},
        {"{WIFI}", 54000000, 71},   {"{EDGE}", 2000000000u, 6},
        {"{OVER}", 2000000000u, 6}, {"{ZERO}", 0, 6},
        {"{SHORT}", 0, 999},        {"", 0, 999},
        {"{MISSING}", 0, 999},      {"\\DEVICE\\TCPIP_{TEN}", 0, 999},
    };
    for (const Case& c : cases) {
        // The type is reset for every case, so a case that leaves it untouched reads 999.
        uint32_t type = 999;
        EXPECT_EQ(c.speed, MatchInterfaceRow(table, block.size(), c.adapter, &type)) << c.adapter;
        EXPECT_EQ(c.type, type) << c.adapter;
    }

    // Rows beyond the block are not read; nor is a name past its field.
    uint32_t type = 999;
    // One row short, so {WIFI}, the last row, lies outside the size given and is not matched.
    EXPECT_EQ(0u, MatchInterfaceRow(table, block.size() - sizeof(MIB_IFROW), "{WIFI}", &type));
    EXPECT_EQ(999u, type);
    EXPECT_EQ(0u, MatchInterfaceRow(nullptr, 0, "{TEN}", &type));
    EXPECT_EQ(0u, MatchInterfaceRow(table, block.size(), nullptr, &type));
    std::vector<unsigned char> odd = TableWithUnterminatedName();
    // 256 - 14 = 242 'y's: the name is compared only up to the end of its field, so the row is
    // found and its speed of 100 is returned.
    std::string tail(MAX_INTERFACE_NAME_LEN - 14, 'y');
    EXPECT_EQ(100u, MatchInterfaceRow(reinterpret_cast<const MIB_IFTABLE*>(odd.data()), odd.size(),
                                      tail.c_str(), &type));
}

namespace {

// Replaces the interface speed lookup passed to PickWanAdapter. An unknown adapter returns 0 and
// leaves the type untouched.
uint32_t FakeSpeed(const char* adapter, uint32_t* ifType) {
    if (strcmp(adapter, "{LAN}") == 0) {
        *ifType = 6;
        return 100000000;
    }
    if (strcmp(adapter, "{WLAN}") == 0) {
        *ifType = 71;
        return 300000000;
    }
    return 0;  // no row: the type stays
}

// The three adapters GetWanAdapterInfo passes over: no address, a loopback,
// no gateway.
void AddUnusable(AdapterInfoList* list) {
    list->Add(0, "{NOIP}", "Intel Ethernet", "0.0.0.0", "10.0.0.1");
    list->Add(0, "{LOOP}", "Microsoft KM-TEST Loopback Adapter", "10.0.0.9", "10.0.0.1");
    list->Add(0, "{NOGW}", "Realtek PCIe", "10.0.0.7", "0.0.0.0");
}

}  // namespace

// If no adapter passes, type and mbps keep their earlier values. Otherwise the last passing
// adapter sets them.
TEST(WanAdapter, SkipsUnusableAdaptersAndTheLastPassingWins) {
    AdapterInfoList skipped;
    AddUnusable(&skipped);

    uint32_t type = 999;
    double mbps = -7.5;
    PickWanAdapter(skipped.Head(), FakeSpeed, &type, &mbps);
    EXPECT_EQ(999u, type);
    EXPECT_EQ(-7.5, mbps);

    AdapterInfoList list;
    AddUnusable(&list);
    list.Add(0, "{LAN}", "Intel Ethernet", "10.0.0.5", "10.0.0.1");
    list.Add(0, "{WLAN}", "Intel Wireless", "10.0.1.5", "10.0.1.1");
    // Has an address and a gateway but "Loopback" in its description, so it is passed over and
    // {WLAN} is the last adapter that passes.
    list.Add(0, "{LOOP2}", "Loopback", "10.0.2.5", "10.0.2.1");
    PickWanAdapter(list.Head(), FakeSpeed, &type, &mbps);
    EXPECT_EQ(71u, type);
    // 300000000 from FakeSpeed becomes 300 Mbps, a division by one million.
    EXPECT_DOUBLE_EQ(300.0, mbps);

    // A passing adapter without an interface row reports speed 0 and keeps the type.
    AdapterInfoList unknown;
    unknown.Add(0, "{LAN}", "Intel Ethernet", "10.0.0.5", "10.0.0.1");
    unknown.Add(0, "{GHOST}", "Virtual", "10.0.3.5", "10.0.3.1");
    type = 999;
    PickWanAdapter(unknown.Head(), FakeSpeed, &type, &mbps);
    EXPECT_EQ(6u, type);
    // {GHOST} comes last and reports speed 0, so mbps becomes 0. The type stays 6, set by {LAN}.
    EXPECT_EQ(0.0, mbps);
}

TEST(WanAdapter, RealAdapterListIsRead) {
    // The test applies its own version of the conditions the adapters in AddUnusable fail, to know
    // what to expect.
    bool qualifies = false;
    for (const NicRecord& r : EnumerateAdapters())
        if (r.ipAddress != "0.0.0.0" && !r.gateway.empty() &&
            r.description.find("Loopback") == std::string::npos)
            qualifies = true;
    uint32_t type = 999;
    double mbps = -1;
    EXPECT_EQ(0, GetWanAdapterInfo(&type, &mbps));
    if (qualifies) {
        EXPECT_GE(mbps, 0.0);
        // 2000 Mbps matches the 2000000000 cap that MatchInterfaceRow applies.
        EXPECT_LE(mbps, 2000.0);
    } else {
        EXPECT_EQ(-1.0, mbps);
    }
}

// Load = (busy time / elapsed time) × 100. The elapsed time is the rise in the second and third
// fields, and busy is that elapsed time less the rise in the first field. In the first case: (80 +
// 20) - 50 = 50 busy of 100, so the load is 50. No elapsed time, or any reading that goes back,
// returns false.
TEST(ProcessorLoad, LoadBetweenTwoReadings) {
    struct Case {
        SystemTimes first, second;
        bool ok;
        double load;
    } cases[] = {
        {{100, 200, 300}, {150, 280, 320}, true, 50.0},  // 50 idle of 100
        {{0, 0, 0}, {1000, 1000, 0}, true, 0.0},         // all idle
        {{0, 0, 0}, {0, 600, 400}, true, 100.0},         // never idle
        {{5, 5, 5}, {5, 5, 5}, false, 0},                // no time passed
        {{100, 200, 300}, {50, 250, 350}, false, 0},     // a reading going back
    };
    for (const Case& c : cases) {
        // -1 is a sentinel: a failed reading must leave load unwritten.
        double load = -1;
        EXPECT_EQ(c.ok, LoadBetween(c.first, c.second, &load));
        if (c.ok)
            EXPECT_DOUBLE_EQ(c.load, load);
        else
            EXPECT_EQ(-1, load);
    }
}

TEST(ProcessorLoad, RealCpuInfoAndLoadUnderBusyThreads) {
    uint32_t mhz = 0, processors = 0;
    double idle = -1;
    ASSERT_EQ(0, GetCpuInfo(&mhz, &processors, &idle));
    EXPECT_GE(processors, 1u);
    EXPECT_GT(mhz, 0u);
    EXPECT_GE(idle, 0.0);
    EXPECT_LE(idle, 100.0);

    // Keep every processor busy (at least two threads), so the load shows it
    // whatever else the machine runs.
    std::atomic<bool> stop{false};
    std::vector<std::thread> spinners;
    // Starts one spinner per processor, with at least two.
    for (uint32_t i = 0; i < (processors > 2 ? processors : 2); ++i)
        spinners.emplace_back([&stop] {
            // volatile keeps the busy loop from being optimized away.
            volatile unsigned long x = 0;
            while (!stop.load(std::memory_order_relaxed)) x = x + 1;
        });
    // Lets the spinners load the processors before the reading.
    Sleep(200);
    double busy = -1;
    // Null pointers for the speed and the processor count are accepted, so only the load is read.
    int rc = GetCpuInfo(nullptr, nullptr, &busy);
    // The threads are stopped and joined before the ASSERT. Returning while they are still
    // joinable would terminate the process.
    stop = true;
    for (std::thread& t : spinners) t.join();
    ASSERT_EQ(0, rc);
    EXPECT_GT(busy, 50.0);
    EXPECT_LE(busy, 100.0);
}
