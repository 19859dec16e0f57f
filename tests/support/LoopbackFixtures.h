// Clients for the loopback servers the tests start (tests/fixtures/).
#pragma once

#include <string>
#include <vector>

namespace fixtures {

constexpr unsigned short SpeedServerPort = 12347;  // nginx
constexpr unsigned short RecordPort = 12350;       // records each request by path
constexpr unsigned short RefusePort = 12351;       // nothing listens
constexpr unsigned short SilentPort = 12352;       // accepts, never sends
constexpr unsigned short ResetPort = 12353;        // sends a little, then resets
constexpr unsigned short TricklePort = 12354;      // 10 bytes a second
constexpr unsigned short PacedPort = 12355;  // "/paced/<kbit/s>": a line of that rate a connection
// The upload server that goes early (uploadends): "/ends/<how>/..." takes
// part of a body, then goes.
constexpr unsigned short EndsPort = 12356;

// The speed-test server that counts what crossed each second (countingserver),
// on SpeedServerPort: "/counted/<kbit/s>/<key>" paces each connection of a
// download or an upload at that rate (0: unpaced), with a 16 KiB receive buffer.
constexpr char CountingServerAddress[] = "127.81.0.1";

// Sends request to 127.0.0.1:port (or address:port) and returns all the peer
// sends until it closes (or the time-out passes). Starts Winsock on first use.
std::string TcpExchange(unsigned short port, const std::string& request, int timeoutMs = 5000);
std::string TcpExchange(const char* address, unsigned short port, const std::string& request,
                        int timeoutMs = 5000);

struct Recorded {
    int count = 0;                   // requests recorded for the path
    std::vector<std::string> peers;  // their client addresses
    std::string last;                // the bytes of the last one
};
// What the record server holds for path.
Recorded RecordedRequests(const std::string& path);

struct BodyRead {
    long long read = -1;          // body bytes the ends server read for the path; -1: no answer
    long long receiveBuffer = 0;  // its connection's receive buffer, as its system gave it
};
// What the ends server read of the body sent to path.
BodyRead BodyReadBy(const std::string& path);

// The bytes the counting server read (uploads) or sent (downloads) in each
// slot of slotMs milliseconds of key's transfers, from the first request of
// key; no slots when it has none.
struct CountedSlots {
    int slotMs = 0;
    std::vector<long long> bytes;
};
CountedSlots CountedBytes(const std::string& key);

// A path prefix unique to this test process, so parallel test runs never
// read each other's recordings.
std::string UniquePath(const std::string& name);

}  // namespace fixtures
