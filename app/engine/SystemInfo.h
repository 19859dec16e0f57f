// Processor and WAN adapter information for the side panel.
//
// GetCpuInfo reads the processor count, the first processor's top clock and
// the processor load. The load comes from the performance counter of all
// processors, sampled twice 100 ms apart; where that counter cannot be read
// (it is missing under Wine, and its path is localised on some systems), the
// load is computed from two readings of the system's idle, kernel and user
// times 100 ms apart instead.
//
// GetWanAdapterInfo walks the configuration view of the adapters and reports
// the speed and type of the last one that has an address and a gateway and is
// not a loopback; GetInterfaceRow finds an adapter's row of the interface
// table by the adapter name inside the row's interface name. The walk and the
// row match are pure functions over the system's structures.
#pragma once

#include "EngineCommon.h"

#include <iphlpapi.h>

// Top speed reported for one link: wider links are shown as this much.
constexpr uint32_t MaxReportedLinkSpeed = 2000000000u;

// Processor count, the first processor's top clock in MHz and the load in per
// cent. 0, or -1 when the load cannot be read (the load is then not written).
int GetCpuInfo(uint32_t* maxMhz, uint32_t* processors, double* loadPercent);
// The two halves of GetCpuInfo: the processor count and the top clock, read at
// once; and the load, which takes its 100 ms (true when it could be read).
void ReadProcessorInfo(uint32_t* maxMhz, uint32_t* processors);
bool ReadProcessorLoad(double* loadPercent);

// Type and speed in Mbit/s of the last adapter with an address and a gateway
// that is not a loopback. 0, or 1 when no memory can be had for the adapter
// list. Outputs keep their values when no adapter passes.
int GetWanAdapterInfo(uint32_t* ifType, double* mbps);

// Link speed in bit/s (at most MaxReportedLinkSpeed) of the working interface
// whose name ends in adapterName, and its type into ifType. 0 when no row
// matches or memory fails; 1 when the interface table cannot be read.
uint32_t GetInterfaceRow(const char* adapterName, uint32_t* ifType);

// ---- Pure parts ----

// One reading of the system times, in 100 ns units (kernel includes idle).
struct SystemTimes {
    uint64_t idle = 0;
    uint64_t kernel = 0;
    uint64_t user = 0;
};

// The load in per cent between two readings; false when no time passed.
bool LoadBetween(const SystemTimes& first, const SystemTimes& second, double* loadPercent);

// GetInterfaceRow over a table of the given bytes.
uint32_t MatchInterfaceRow(const MIB_IFTABLE* table, size_t bytes, const char* adapterName,
                           uint32_t* ifType);

// GetWanAdapterInfo's walk over an adapter list; speedOf is GetInterfaceRow
// or a stand-in.
typedef uint32_t (*InterfaceSpeedFn)(const char* adapterName, uint32_t* ifType);
void PickWanAdapter(const IP_ADAPTER_INFO* list, InterfaceSpeedFn speedOf, uint32_t* ifType,
                    double* mbps);
