// The operator's hosts and the process-wide debug switch.
//
// Every host has a default compiled in from the build's cache variables and
// may be replaced at run time by the environment variable of the same name
// (RATEPROBE_WEB_SERVICE_HOST, RATEPROBE_CITY_SERVER_HOST_7, ...), which is how
// test rigs and the local demo point the program at their own services. The
// values are read once, on first use, and stay fixed for the process. A host
// may carry ":port".
#pragma once

#include "EngineCommon.h"

#include <atomic>

// Room for one host text; an environment value that does not fit is ignored.
constexpr unsigned ConfigTextSize = 256;
constexpr int CityServerCount = 21;
// Entries of ServerHostTable: the default server, then the city servers.
constexpr int ServerHostCount = CityServerCount + 1;

// The web service (HTTPS, default port unless the value names one).
const char* WebServiceHost();
// The account service (plain HTTP; its callers add ":8000").
const char* AccountServiceHost();
// The default speed-test server, a dotted IPv4 address.
const char* DefaultServer();
// The second speed-test server's host name.
const char* SecondaryServerHost();
// The hosts of the settings dialog's server list: 0 is DefaultServer, 1 to 21
// the city servers in the order of the city names. "" outside that range.
const char* ServerHostTable(int index);
// A CA file that TLS trusts besides the system's store (RATEPROBE_CA_FILE,
// environment only), or "".
const char* ExtraCaFile();

// 1 when the command line holds "debug": speed.log is written and a result
// upload ends the process. Set by the main window, read by the workers.
extern std::atomic<int32_t> DebugMode;
