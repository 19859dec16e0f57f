/*
 * Connects the tests to a shared web-service fixture through lanes. A gtest global environment
 * leases a lane over the control port before any test runs, or reuses one named in
 * RATEPROBE_TEST_LANE. It points the client's host variables at the lane's loopback address, and
 * it releases the lane after the tests only if it leased it. The free functions send control
 * requests for the leased lane to script answers, cut connections, read back recorded requests and
 * reset the lane.
 */
#include "WebFixture.h"

#include "LoopbackFixtures.h"

#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace webfixture {

namespace {

// 0 until SetUp leases or inherits a lane; the functions below use it as it stands.
int leasedLane = 0;

// One control request; the answer's body, or "" with ok false on any failure.
std::string Control(const std::string& method, const std::string& target, const std::string& body,
                    bool* ok) {
    // Content-Length is sent even for an empty body; TcpExchange reads the reply until the peer
    // closes.
    std::string request = method + " " + target +
                          " HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n\r\n" + body;
    std::string answer = fixtures::TcpExchange(ControlPort, request);
    // Only a 200 status line with a complete head counts: "HTTP/1.0 404 " gives "" and ok false.
    size_t end = answer.find("\r\n\r\n");
    *ok = answer.compare(0, 13, "HTTP/1.0 200 ") == 0 && end != std::string::npos;
    return *ok ? answer.substr(end + 4) : std::string();
}

std::string FromHex(const std::string& hex) {
    std::string out;
    // "-" marks an empty field. Otherwise pairs of hex digits become bytes, so "474554" gives
    // "GET"; an odd last digit is dropped.
    if (hex == "-")
        return out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The fixture's CA file as Wine sees the Linux file system (drive Z:).
std::string CaFilePath() {
    // The default folder is used when the variable is unset or empty.
    const char* dir = getenv("RATEPROBE_FIXTURE_DIR");
    std::string path =
        std::string("Z:") + (dir && *dir ? dir : "/tmp/rateprobe-fixtures") + "/webservice/ca.pem";
    // "/tmp/x" becomes "Z:\tmp\x" followed by the rest of the path.
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

class LaneEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        char inherited[16] = "";
        // An inherited lane was leased by a parent process, so this one does not own it and never
        // releases it; after leasing, the variable is set so child processes inherit the lane.
        if (GetEnvironmentVariableA("RATEPROBE_TEST_LANE", inherited, sizeof inherited) > 0) {
            leasedLane = atoi(inherited);
        } else {
            bool ok = false;
            std::string lane = Control("GET", "/lease", "", &ok);
            if (!ok) {
                // No lane: point the client at a closed port, so the web-service
                // tests fail at once instead of looking up the real hosts.
                fprintf(stderr, "web-service fixture: no free lane\n");
                // Port 1 on loopback has nothing listening, so connections are refused at once.
                SetEnvironmentVariableA("RATEPROBE_WEB_SERVICE_HOST", "127.0.0.1:1");
                SetEnvironmentVariableA("RATEPROBE_ACCOUNT_SERVICE_HOST", "127.0.0.1:1");
                return;
            }
            leasedLane = atoi(lane.c_str());
            // owner_ is set only for a lane leased here, and TearDown releases only that.
            owner_ = true;
            SetEnvironmentVariableA("RATEPROBE_TEST_LANE", std::to_string(leasedLane).c_str());
        }
        std::string address = LaneAddress();
        SetEnvironmentVariableA("RATEPROBE_WEB_SERVICE_HOST",
                                (address + ":" + std::to_string(WebPort)).c_str());
        SetEnvironmentVariableA("RATEPROBE_ACCOUNT_SERVICE_HOST", address.c_str());
        SetEnvironmentVariableA("RATEPROBE_CA_FILE", CaFilePath().c_str());
    }
    void TearDown() override {
        if (!owner_)
            return;
        bool ok = false;
        Control("GET", "/release?lane=" + std::to_string(leasedLane), "", &ok);
    }

private:
    bool owner_ = false;
};

::testing::Environment* const laneEnvironment =
    ::testing::AddGlobalTestEnvironment(new LaneEnvironment);

}  // namespace

int Lane() {
    return leasedLane;
}

// With no lane leased this gives 127.77.0.0.
std::string LaneAddress() {
    return "127.77.0." + std::to_string(leasedLane);
}

bool SetAnswer(const std::string& name, const std::string& body, int delayMs, int status) {
    bool ok = false;
    // name is placed in the query as given.
    Control("POST",
            "/answer?lane=" + std::to_string(leasedLane) + "&name=" + name +
                "&delay=" + std::to_string(delayMs) + "&status=" + std::to_string(status),
            body, &ok);
    return ok;
}

bool CutConnections(int count, int readBytes, int holdMs) {
    bool ok = false;
    Control("GET",
            "/cut?lane=" + std::to_string(leasedLane) + "&count=" + std::to_string(count) +
                "&read=" + std::to_string(readBytes) + "&hold=" + std::to_string(holdMs),
            "", &ok);
    return ok;
}

// -1 when the control request fails; otherwise the number at the start of the body.
int CutsToCome() {
    bool ok = false;
    const std::string left = Control("GET", "/cut?lane=" + std::to_string(leasedLane), "", &ok);
    return ok ? atoi(left.c_str()) : -1;
}

bool ResetLane() {
    bool ok = false;
    Control("GET", "/reset?lane=" + std::to_string(leasedLane), "", &ok);
    return ok;
}

std::string Request::Header(const std::string& name) const {
    // Matching is case-sensitive on "name:" at the start of the line, and the value keeps any
    // space after the colon: "Host: x" gives " x".
    for (const std::string& h : headers)
        if (h.compare(0, name.size() + 1, name + ":") == 0)
            return h.substr(name.size() + 1);
    return std::string();
}

// Each line holds the port, then the hex-encoded method, target and body, then any number of
// hex-encoded header lines, all separated by whitespace.
std::vector<Request> Requests() {
    std::vector<Request> list;
    bool ok = false;
    std::istringstream lines(
        Control("GET", "/requests?lane=" + std::to_string(leasedLane), "", &ok));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Request r;
        std::string method, target, body, header;
        fields >> r.port >> method >> target >> body;
        r.method = FromHex(method);
        r.target = FromHex(target);
        r.body = FromHex(body);
        while (fields >> header) r.headers.push_back(FromHex(header));
        list.push_back(r);
    }
    return list;
}

}  // namespace webfixture
