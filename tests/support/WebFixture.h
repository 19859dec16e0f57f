// Client of the loopback web service the client tests talk to
// (tests/fixtures/webservice). Each test process works in its own lane: an
// address 127.77.0.n on which the service keeps separate answers and
// recordings, so parallel runs never see each other's requests. The lane is
// leased before the first test runs, and the engine's configuration is
// pointed at it through the environment (RATEPROBE_WEB_SERVICE_HOST,
// RATEPROBE_ACCOUNT_SERVICE_HOST, RATEPROBE_CA_FILE); a child process started
// by a test inherits the lane.
#pragma once

#include <string>
#include <vector>

namespace webfixture {

constexpr unsigned short ControlPort = 12480;
constexpr unsigned short WebPort = 12443;        // certificate from the test CA
constexpr unsigned short UnknownCaPort = 12444;  // certificate from a CA nobody trusts
constexpr unsigned short WrongNamePort = 12445;  // test CA, issued for another host
constexpr unsigned short AccountPort = 8000;     // plain HTTP

// This process's lane, 0 when the service could not be reached.
int Lane();
// "127.77.0.<lane>".
std::string LaneAddress();

// Answer every request of this lane whose file name is name (the last part of
// the path, e.g. "getServerIps.php") with body and that HTTP status, after
// delayMs. Status NoAnswer closes the connection then without a word.
constexpr int NoAnswer = 0;
bool SetAnswer(const std::string& name, const std::string& body, int delayMs = 0, int status = 200);
// Cut this lane's next count connections (on any service port) short: read
// readBytes of the request (0: nothing, and over TLS not even the
// handshake), say nothing, close holdMs later. Such a connection records no
// request.
bool CutConnections(int count, int readBytes, int holdMs);
// How many connections are still to be cut; -1 when the service does not say.
int CutsToCome();
// Forget this lane's answers, cuts and recorded requests.
bool ResetLane();

struct Request {
    int port = 0;
    std::string method;
    std::string target;  // path and query as sent
    std::string body;
    std::vector<std::string> headers;  // the header lines as sent, in order
    // What follows "name:" in the first header line of that name, blanks
    // included, or "" (the name compares exactly).
    std::string Header(const std::string& name) const;
};
// Every request this lane received since its last reset, in arrival order.
std::vector<Request> Requests();

}  // namespace webfixture
