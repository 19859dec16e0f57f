// The adapter views and their join, on made-up system lists and on the real
// views of the machine.
#include "Adapters.h"

#include "AdapterViews.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

using viewfix::AdapterInfoList;
using viewfix::IfTableOf;

namespace {

// Builds a chain of IP_ADAPTER_ADDRESSES entries linked through Next, so the addresses view can be
// fed without calling the system.
class AddressList {
public:
    // Each call appends one entry and links the previous entry to it. The friendly name is stored
    // as a pointer only, so the string passed in must outlive the list.
    void Add(DWORD index, DWORD type, IF_OPER_STATUS oper, const wchar_t* friendly) {
        entries_.emplace_back();
        IP_ADAPTER_ADDRESSES& a = entries_.back();
        // Zeroing leaves Next null, so the newest entry always ends the chain, and fields that are
        // not set read as zero.
        memset(&a, 0, sizeof a);
        a.Length = sizeof a;
        a.IfIndex = index;
        a.IfType = type;
        a.OperStatus = oper;
        a.FriendlyName = const_cast<wchar_t*>(friendly);
        // The first entry has no predecessor to link from and becomes the head.
        if (entries_.size() > 1)
            entries_[entries_.size() - 2].Next = &a;
    }
    const IP_ADAPTER_ADDRESSES* Head() const {
        // An empty list gives a null head, the same as a system call that reports no adapters.
        return entries_.empty() ? nullptr : &entries_.front();
    }

private:
    // A deque keeps existing elements in place when emplace_back adds one at the end, so the Next
    // pointers already written stay valid. A vector would move its elements when it grows and
    // leave those pointers dangling.
    std::deque<IP_ADAPTER_ADDRESSES> entries_;
};

// An interface table row with its counters and link speed.
MIB_IFROW CounterRow(DWORD index, DWORD in, DWORD out, DWORD speed) {
    // Value-initialised, so every field not set below is zero.
    MIB_IFROW row = {};
    row.dwIndex = index;
    row.dwInOctets = in;
    row.dwOutOctets = out;
    row.dwSpeed = speed;
    return row;
}

// Scans in order and returns the first record with that index, or null when none matches.
const NicRecord* ByIndex(const std::vector<NicRecord>& records, uint32_t index) {
    for (const NicRecord& r : records)
        if (r.ifIndex == index)
            return &r;
    return nullptr;
}

}  // namespace

TEST(AdapterViews, ConfigurationViewTextsAndGateway) {
    AdapterInfoList config;
    config.Add(3, "{A}", "{A}", "10.0.0.5", "0.0.0.0");
    IP_ADAPTER_INFO& dhcp = config.Add(4, "{B}", "{B}", "10.0.1.5", "10.0.1.1");
    dhcp.DhcpEnabled = 1;
    strcpy(dhcp.DhcpServer.IpAddress.String, "10.0.1.254");
    IP_ADAPTER_INFO& full = config.Add(5, "{C}", "{C}", "10.0.2.5", "");
    strcpy(full.DhcpServer.IpAddress.String, "10.0.2.254");  // DHCP off: not taken
    memset(full.Description, 'x', sizeof full.Description);  // no NUL in the field

    std::vector<NicRecord> records = ConfigRecordsFrom(config.Head());
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ("", records[0].gateway);
    EXPECT_EQ("10.0.0.5", records[0].ipAddress);
    EXPECT_EQ("255.255.255.0", records[0].ipMask);
    EXPECT_EQ("", records[0].dhcpServer);
    EXPECT_EQ("10.0.1.1", records[1].gateway);
    EXPECT_EQ("10.0.1.254", records[1].dhcpServer);
    EXPECT_EQ("{B}", records[1].adapterName);
    EXPECT_EQ("", records[2].dhcpServer);
    // The whole field comes back as text, which shows the read stopped at the field's end rather
    // than running on past it.
    EXPECT_EQ(std::string(sizeof full.Description, 'x'), records[2].description);
    EXPECT_TRUE(ConfigRecordsFrom(nullptr).empty());
}

// Output follows the configuration list's order (7, 2, 5, 12). Index 9, which appears only among
// the addresses, and index 11, which appears only in the statistics rows, have no configuration
// entry and are dropped.
TEST(AdapterViews, JoinKeepsConfigurationOrderAndDropsStrangers) {
    AdapterInfoList config;
    config.Add(7, "{tunnel}", "{tunnel}", "10.9.0.2", "0.0.0.0");
    config.Add(2, "{eth}", "{eth}", "192.168.1.20", "192.168.1.1");
    config.Add(5, "{loop}", "{loop}", "127.0.0.1", "0.0.0.0");
    config.Add(12, "{wifi}", "{wifi}", "192.168.7.3", "192.168.7.1");

    AddressList addresses;
    addresses.Add(5, IF_TYPE_SOFTWARE_LOOPBACK, IfOperStatusUp, L"Loopback");
    addresses.Add(7, IF_TYPE_TUNNEL, IfOperStatusUp, L"Tunnel");
    addresses.Add(2, IF_TYPE_ETHERNET_CSMACD, IfOperStatusUp, L"Ethernet 2");
    addresses.Add(9, IF_TYPE_PPP, IfOperStatusUp, L"Dial-up");  // not configured
    addresses.Add(12, IF_TYPE_IEEE80211, IfOperStatusDown, L"Wi-Fi");

    // Index 2 appears twice. The later row (300, 400, 1 Gbit/s) should win over the earlier one.
    std::vector<unsigned char> table = IfTableOf({
        CounterRow(2, 100, 200, 100000000),
        CounterRow(11, 1, 1, 1),  // not configured
        CounterRow(2, 300, 400, 1000000000),
        CounterRow(12, 5, 6, 54000000),
    });

    std::vector<NicRecord> records = JoinAdapterViews(
        ConfigRecordsFrom(config.Head()), AddressRecordsFrom(addresses.Head()),
        InterfaceRecordsFrom(reinterpret_cast<const MIB_IFTABLE*>(table.data()), table.size()));

    ASSERT_EQ(4u, records.size());
    EXPECT_EQ(7u, records[0].ifIndex);
    EXPECT_EQ(2u, records[1].ifIndex);
    EXPECT_EQ(5u, records[2].ifIndex);
    EXPECT_EQ(12u, records[3].ifIndex);

    // Loopback and tunnel adapters are unknown to the addresses view's join.
    for (uint32_t index : {7u, 5u}) {
        const NicRecord* r = ByIndex(records, index);
        EXPECT_EQ(0u, r->ifType) << index;
        EXPECT_EQ("", r->friendlyName) << index;
        EXPECT_FALSE(r->operUp) << index;
        EXPECT_EQ(0u, r->speed) << index;
    }

    const NicRecord* eth = ByIndex(records, 2);
    // 6 and 71 are the values of IF_TYPE_ETHERNET_CSMACD and IF_TYPE_IEEE80211 passed in above.
    EXPECT_EQ(6u, eth->ifType);
    EXPECT_EQ("Ethernet 2", eth->friendlyName);
    EXPECT_TRUE(eth->operUp);
    EXPECT_EQ("192.168.1.1", eth->gateway);
    // The last matching statistics row wins.
    EXPECT_EQ(300u, eth->inOctets);
    EXPECT_EQ(400u, eth->outOctets);
    EXPECT_EQ(1000000000u, eth->speed);

    const NicRecord* wifi = ByIndex(records, 12);
    EXPECT_EQ(71u, wifi->ifType);
    // IfOperStatusDown maps to operUp false, while the speed still comes from its statistics row.
    EXPECT_FALSE(wifi->operUp);
    EXPECT_EQ(54000000u, wifi->speed);
}

TEST(AdapterViews, InterfaceRowsStayInsideTheirBlock) {
    std::vector<unsigned char> table =
        IfTableOf({CounterRow(1, 1, 1, 10), CounterRow(2, 2, 2, 20)}, 1000);
    std::vector<NicRecord> rows =
        InterfaceRecordsFrom(reinterpret_cast<const MIB_IFTABLE*>(table.data()), table.size());
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(20u, rows[1].speed);
    // A byte size of 2 is too small to hold even the row count, so no row is read.
    EXPECT_TRUE(
        InterfaceRecordsFrom(reinterpret_cast<const MIB_IFTABLE*>(table.data()), 2).empty());
    EXPECT_TRUE(InterfaceRecordsFrom(nullptr, 100).empty());
}

// The real views of this machine: every adapter with an address has it in
// the IPv4 address table under its own index, and an adapter that carries a
// gateway is a known, working adapter type with its friendly name.
TEST(AdapterViews, RealAdaptersCarryTheirAddresses) {
    std::vector<NicRecord> adapters = EnumerateAdapters();
    ASSERT_FALSE(adapters.empty());

    ViewBuffer buf;
    ASSERT_EQ(static_cast<DWORD>(NO_ERROR), ReadIpAddrTable(buf));
    const MIB_IPADDRTABLE* table = static_cast<const MIB_IPADDRTABLE*>(buf.Data());

    bool sawGateway = false;
    for (const NicRecord& r : adapters) {
        EXPECT_FALSE(r.adapterName.empty());
        // Adapters without an address are skipped, because they have nothing to look up in the
        // table.
        if (r.ipAddress == "0.0.0.0")
            continue;
        bool found = false;
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            in_addr a;
            a.s_addr = table->table[i].dwAddr;
            // A match needs both the same interface index and the same dotted text as inet_ntoa
            // gives for the table's address.
            if (table->table[i].dwIndex == r.ifIndex && r.ipAddress == inet_ntoa(a))
                found = true;
        }
        EXPECT_TRUE(found) << r.description << " " << r.ipAddress;
        if (!r.gateway.empty()) {
            sawGateway = true;
            // 6, 71 and 23 are the Ethernet, 802.11 and PPP interface types.
            EXPECT_TRUE(r.ifType == 6 || r.ifType == 71 || r.ifType == 23) << r.description;
            EXPECT_FALSE(r.friendlyName.empty()) << r.description;
            EXPECT_TRUE(r.operUp) << r.description;
        }
    }
    // A machine with no gateway only prints a note, so the test still passes there.
    if (!sawGateway)
        std::printf("note: no adapter with a gateway on this machine\n");
}
