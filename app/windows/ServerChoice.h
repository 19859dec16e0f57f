// The choice of the speed-test servers and the settings dialog's checks.
//
// A test talks to one or two servers: the first comes from the settings
// dialog, from the web service's answer ("serverIpDown", its first item) or
// is the default server; the second is the secondary host, or none. The
// URLs of both are built here. The city table names the dialog's list
// entries 1 to 21, in the order of the engine's ServerHostTable.
#pragma once

#include <string>

constexpr int CityCount = 21;
// The 21 city names and an empty entry that ends the table.
extern const char* const CityNames[CityCount + 1];

constexpr int SpeedServerPort = 12347;
constexpr size_t ServerUrlSize = 128;

// The two servers of a test; second is empty when there is none.
struct ServerPair {
    std::string first;
    std::string second;
};
// first given: first and second as given (either may be null). Else the
// first item of serverIpDown with secondaryHost, else defaultServer alone.
ServerPair ChooseServers(const char* first, const char* second, const char* serverIpDown,
                         const char* defaultServer, const char* secondaryHost);
// The download and upload URLs of a server, cut to ServerUrlSize - 1.
std::string DownloadUrlFor(const std::string& host, int port);
std::string UploadUrlFor(const std::string& host, int port);

// The host of a "host:port" or "[address]:port" text, without the port and
// the brackets; any other text (a bare IPv6 address among them) as it is.
std::string HostWithoutPort(const std::string& host);

// "city - 专线".
std::string AppendLeasedLineSuffix(const std::string& city);

// The settings dialog's bandwidth texts.
constexpr size_t BandwidthFieldSize = 8;
enum BandwidthCheck : int { BandwidthOk = 0, BandwidthBadDown = 1, BandwidthBadUp = 2 };
// The downstream text first, then the upstream: an empty text is accepted;
// any other must fit its field and read (atof) as a finite number above 0.
BandwidthCheck CheckBandwidths(const char* down, const char* up);
// The message for a failed check, or "".
const char* BandwidthMessage(BandwidthCheck check);
// True when the text fits a bandwidth field (at most 7 characters).
bool FitsBandwidthField(const char* text);
// False for a text that reads (atof) as infinite or not-a-number ("1e400",
// "nan"): whoever sends it, it is no bandwidth.
bool ReadsAsFinite(const char* text);

// The dotted IPv4 address of host into out (16 bytes); false when it cannot
// be resolved.
bool ResolveHost(const char* host, char* out);

// Appends one line to "speed.log" in the working folder; a file that cannot
// be opened is skipped.
void AppendSpeedLog(const char* line);
