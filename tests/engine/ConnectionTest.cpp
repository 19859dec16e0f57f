// URL splitting, the request a connection sends, and one connection against
// real loopback peers that behave in the ways a line can.
#include "Measure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LoopbackFixtures.h"

namespace {

struct SplitCase {
    const char* url;
    int family;
    const char* scheme;
    const char* host;
    const char* port;
    const char* path;
    const char* file;
};

TEST(SplitUrl, Table) {
    const SplitCase cases[] = {
        {"http://speed.example.net:12347/shmfile/2000", 0, "http", "speed.example.net", "12347",
         "/shmfile/2000", "2000"},
        {"http://speed.example.net/shmfile/2000", 0, "http", "speed.example.net", "80",
         "/shmfile/2000", "2000"},
        {"https://a.b/x", 0, "https", "a.b", "443", "/x", "x"},
        {"HTTPS://h", 0, "HTTPS", "h", "443", "/", "index.html"},
        {"ftp://a/x", 0, "ftp", "a", "21", "/x", "x"},
        {"uxm://a", 0, "uxm", "a", "9000", "/", ""},
        {"COL://a/", 0, "COL", "a", "8611", "/", ""},
        {"http://host/a:b", 0, "http", "host", "80", "/a:b", "a:b"},
        {"http://10.1.2.3:8080/x", AF_INET, "http", "10.1.2.3", "8080", "/x", "x"},
        {"10.1.2/x", 0, "http", "10.1.2", "80", "/x", "x"},
        {"10.1.2.3a/x", 0, "http", "10.1.2.3a", "80", "/x", "x"},
        {"1.2.3.4.5", 0, "http", "1.2.3.4.5", "80", "/", "index.html"},
        {"[::1]:8080/p/q", AF_INET6, "http", "::1", "8080", "/p/q", "q"},
        {"http://[fe80::1]/x", AF_INET6, "http", "fe80::1", "80", "/x", "x"},
        {"http://[fe80::1]:81", AF_INET6, "http", "fe80::1", "81", "/", "index.html"},
        {"  \t http://h:1/p \r\n", 0, "http", "h", "1", "/p", "p"},
        {"abcdefgh://h/x", 0, "abcde", "h", "80", "/x", "x"},
        {"host", 0, "http", "host", "80", "/", "index.html"},
        {"http://h:123456/x", 0, "http", "h", "12345", "/x", "x"},
        {"http://h:8080", 0, "http", "h", "8080", "/", "index.html"},
        {"http://h:/x", 0, "http", "h", "80", "/x", "x"},
        {"", 0, "http", "", "80", "/", "index.html"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.url);
        UrlParts u;
        ASSERT_EQ(0, SplitUrl(c.url, &u));
        EXPECT_EQ(c.family, u.family);
        EXPECT_STREQ(c.scheme, u.scheme);
        EXPECT_STREQ(c.host, u.host);
        EXPECT_STREQ(c.port, u.port);
        EXPECT_STREQ(c.path, u.path);
        EXPECT_STREQ(c.file, u.file);
    }
    UrlParts u;
    EXPECT_EQ(-1, SplitUrl(nullptr, &u));
    EXPECT_EQ(-1, SplitUrl("http://h/", nullptr));
}

TEST(SplitUrl, LongPiecesAreCutAndTerminated) {
    std::string longHost(100, 'h'), longPath(400, 'p');
    UrlParts u;
    ASSERT_EQ(0, SplitUrl(("http://" + longHost + ":80/" + longPath).c_str(), &u));
    EXPECT_EQ(63u, strlen(u.host));
    EXPECT_EQ(255u, strlen(u.path));
    EXPECT_EQ(254u, strlen(u.file));
    // A URL beyond the 511 characters kept is cut, never overrun.
    std::string huge = "http://h/" + std::string(5000, 'x');
    ASSERT_EQ(0, SplitUrl(huge.c_str(), &u));
    EXPECT_STREQ("h", u.host);
    EXPECT_EQ(255u, strlen(u.path));
}

TEST(TrimSpaces, Table) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"  a b \t\r\n", "a b"}, {"", ""}, {" \t\r\n ", ""}, {"x", "x"}, {"\nx y", "x y"}};
    for (const auto& c : cases) {
        char buf[32];
        strcpy(buf, c.in);
        EXPECT_EQ(buf, TrimSpaces(buf));
        EXPECT_STREQ(c.out, buf) << '"' << c.in << '"';
    }
    EXPECT_EQ(nullptr, TrimSpaces(nullptr));
}

TEST(CopyBounded, Table) {
    const struct {
        unsigned dstSize, count;
        const char* src;
        const char* out;
        int copied;
    } cases[] = {
        {8, 0, "hello world", "hello w", 7},
        {8, 3, "hello", "hel", 3},
        {8, 10, "hi", "hi", 2},
        {1, 0, "abc", "", 0},
        {8, 20, "0123456789", "0123456", 7},
    };
    for (const auto& c : cases) {
        char dst[16];
        memset(dst, '#', sizeof dst);
        EXPECT_EQ(c.copied, CopyBounded(dst, c.dstSize, c.count, c.src));
        EXPECT_STREQ(c.out, dst);
        EXPECT_EQ('#', dst[c.dstSize]) << "wrote past the destination";
    }
    char dst[4] = "ab";
    EXPECT_EQ(0, CopyBounded(nullptr, 4, 0, "x"));
    EXPECT_EQ(0, CopyBounded(dst, 4, 0, nullptr));
    EXPECT_STREQ("ab", dst);
}

const char* const UserAgentLine =
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0);\r\n";

std::string Request(const char* url, int upload) {
    UrlParts u;
    SplitUrl(url, &u);
    char buf[RequestBufferBytes];
    int len = BuildRequest(u, upload, buf, sizeof buf);
    return std::string(buf, len);
}

TEST(BuildRequest, HostRuleAndHeaders) {
    const std::string common = std::string(UserAgentLine) +
                               "Accept: */*\r\nAccept-Encoding: gzip, deflate\r\n"
                               "Connection: close\r\n";
    EXPECT_EQ("GET /shmfile/2000 HTTP/1.1\r\nHost: s.example\r\n" + common + "\r\n",
              Request("http://s.example/shmfile/2000", 0));
    EXPECT_EQ("GET /shmfile/2000 HTTP/1.1\r\nHost: s.example:12347\r\n" + common + "\r\n",
              Request("http://s.example:12347/shmfile/2000", 0));
    // The default port of https is not 80, so it is written out.
    EXPECT_EQ("GET / HTTP/1.1\r\nHost: s.example:443\r\n" + common + "\r\n",
              Request("https://s.example", 0));
    EXPECT_EQ("POST /upload HTTP/1.1\r\nHost: s.example\r\n" + common +
                  "Content-Type: application/x-www-form-urlencoded\r\n"
                  "Content-Length: 1073741824\r\n\r\n",
              Request("http://s.example:80/upload", 1));
}

TEST(BuildRequest, LongestRequestFitsAndSmallBuffersAreCut) {
    std::string url = "http://" + std::string(63, 'h') + ":65535/" + std::string(254, 'p');
    std::string r = Request(url.c_str(), 1);
    EXPECT_EQ(576u, r.size());
    UrlParts u;
    SplitUrl(url.c_str(), &u);
    char small[40];
    memset(small, '#', sizeof small);
    int len = BuildRequest(u, 1, small, 32);
    EXPECT_EQ(31, len);
    EXPECT_EQ('\0', small[31]);
    EXPECT_EQ('#', small[32]);
}

// Runs one connection of a phase to 127.0.0.1:port on this thread.
struct OneConnection {
    PhaseBlock* phase = new PhaseBlock();
    OneConnection(const std::string& url, int upload, int seconds, int index = 0,
                  double uploadMbps = 0.0, uint32_t address = INADDR_LOOPBACK) {
        SplitUrl(url.c_str(), &phase->url);
        phase->isUpload = upload;
        phase->phaseSeconds = seconds;
        phase->uploadBandwidthMbps = uploadMbps;
        phase->connections = 1;
        phase->primaryTarget = phase->secondaryTarget = htonl(address);
        phase->AddRef();
        HttpConnectionThread(new ConnectionCell{index, phase, {}});
    }
    ~OneConnection() { phase->Release(); }
    uint64_t bytes(int i = 0) const { return phase->ConnectionBytes[i].load(); }
    int finished(int i = 0) const { return phase->ConnectionFinished[i].load(); }
};

TEST(ConnectionWire, ExactRequestBytesOfDownloadAndUpload) {
    WSADATA wsa;
    WSAStartup(0x202, &wsa);
    const std::string down = fixtures::UniquePath("down/file"), up = fixtures::UniquePath("up");
    {
        OneConnection c("http://127.0.0.1:12350" + down, 0, 2);
        EXPECT_EQ(1, c.finished());
        EXPECT_EQ(0u, c.bytes()) << "the record server answers nothing";
    }
    fixtures::Recorded r = fixtures::RecordedRequests(down);
    ASSERT_EQ(1, r.count);
    EXPECT_EQ("GET " + down + " HTTP/1.1\r\nHost: 127.0.0.1:12350\r\n" + UserAgentLine +
                  "Accept: */*\r\nAccept-Encoding: gzip, deflate\r\nConnection: close\r\n\r\n",
              r.last);

    uint64_t uploaded = 0;
    {
        // The record server takes 256 KiB of the body and closes: what went
        // before the close is counted all the same.
        OneConnection c("http://127.0.0.1:12350" + up, 1, 2);
        EXPECT_EQ(1, c.finished());
        uploaded = c.bytes();
    }
    r = fixtures::RecordedRequests(up);
    ASSERT_EQ(1, r.count);
    const std::string head = "POST " + up + " HTTP/1.1\r\nHost: 127.0.0.1:12350\r\n" +
                             UserAgentLine +
                             "Accept: */*\r\nAccept-Encoding: gzip, deflate\r\nConnection: "
                             "close\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                             "Content-Length: 1073741824\r\n\r\n";
    ASSERT_GT(r.last.size(), head.size());
    EXPECT_EQ(head, r.last.substr(0, head.size()));
    const std::string body = r.last.substr(head.size());
    EXPECT_GE(body.size(), 65536u);
    EXPECT_EQ(std::string::npos, body.find_first_not_of('\0')) << "the body is zero bytes only";
    // The count holds the request and what the server took, all but what the
    // connection's send buffer may still have held when the server closed.
    EXPECT_GE(uploaded + SendBufferMayHold(UnknownRateSendBufferBytes), head.size() + body.size());
}

// What one connection counts and notes of peers that refuse, reset, send
// no HTTP, stay silent, answer with an error page or answer as HTTP allows:
// an answer other than success counts no byte, and each connection notes in
// its own entry whether it connected, the final status it was answered
// (after any 1xx), and whether its server ended it before its time.
TEST(ConnectionWire, PeersThatRefuseResetTrickleStaySilentOrAnswerAnError) {
    WSADATA wsa;
    WSAStartup(0x202, &wsa);
    // The misbehaving speed-test servers (tests/fixtures/badservers) and the
    // ones that answer in ways HTTP allows, or nearly (tests/fixtures/answers).
    const uint32_t loopback = INADDR_LOOPBACK, trickle = 0x7F4E0004, e404 = 0x7F4E0005,
                   e503 = 0x7F4E0006, continued = 0x7F4F0002, huge = 0x7F4F0003, half = 0x7F4F0004;
    const struct {
        const char* name;
        const char* url;
        uint32_t address;
        int upload, seconds;
        uint64_t leastBytes, mostBytes;
        int connected, status, endedByServer;
        DWORD leastMs, mostMs;
    } cases[] = {
        {"refused", "http://127.0.0.1:12351/shmfile/2000", loopback, 0, 15, 0, 0, 0, 0, 0, 0, 3000},
        // "HTTP/1.1 200 OK", 1000 bytes, then a reset: what came before it stays.
        {"reset", "http://127.0.0.1:12353/shmfile/2000", loopback, 0, 15, 19, 1019, 1, 200, 1, 0,
         3000},
        // Ten bytes a second, none of them an HTTP answer.
        {"not http", "http://127.0.0.1:12354/shmfile/2000", loopback, 0, 2, 0, 0, 1,
         NotAnHttpAnswer, 0, 0, 4500},
        // A 200, then ten bytes a second; the connection's own clock ends it.
        {"trickle", "http://127.78.0.4:12347/shmfile/2000", trickle, 0, 2, 88, 108, 1, 200, 0, 0,
         4500},
        {"silent", "http://127.0.0.1:12352/shmfile/2000", loopback, 0, 15, 0, 0, 1, StatusNone, 0,
         4500, 8000},
        {"404 download", "http://127.78.0.5:12347/shmfile/2000", e404, 0, 15, 0, 0, 1, 404, 0, 0,
         3000},
        {"503 upload", "http://127.78.0.6:12347/upload", e503, 1, 15, 0, UINT64_MAX, 1, 503, 0, 0,
         3000},
        // 8 Mbit/s after an interim answer; an upload is read, never answered.
        {"100 then 200 download", "http://127.79.0.2:12347/shmfile/2000", continued, 0, 2, 1000000,
         3000000, 1, 200, 0, 0, 4500},
        {"100 upload", "http://127.79.0.2:12347/upload", continued, 1, 2, 1000000, UINT64_MAX, 1,
         StatusNone, 0, 0, 4500},
        {"thirteen-digit status download", "http://127.79.0.3:12347/shmfile/2000", huge, 0, 15, 0,
         0, 1, NotAnHttpAnswer, 0, 0, 3000},
        {"thirteen-digit status upload", "http://127.79.0.3:12347/upload", huge, 1, 15, 0,
         UINT64_MAX, 1, NotAnHttpAnswer, 0, 0, 3000},
        // "HTTP/1.1 2", then nothing: the receive times out, a stall.
        {"half a status line", "http://127.79.0.4:12347/shmfile/2000", half, 0, 15, 0, 0, 1,
         StatusNone, 0, 4500, 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD start = GetTickCount();
        OneConnection conn(c.url, c.upload, c.seconds, 0, 0.0, c.address);
        const DWORD took = GetTickCount() - start;
        const PhaseBlock::Met& met = conn.phase->met[0];
        EXPECT_EQ(1, conn.finished());
        EXPECT_GE(conn.bytes(), c.leastBytes);
        EXPECT_LE(conn.bytes(), c.mostBytes);
        EXPECT_EQ(c.connected, met.connected.load());
        EXPECT_EQ(c.status, met.status.load());
        EXPECT_EQ(c.endedByServer, met.endedByServer.load());
        EXPECT_GE(took, c.leastMs);
        EXPECT_LT(took, c.mostMs);
    }
}

// The status line is read however the answer is cut into pieces.
TEST(StatusLineReader, ReadsTheStatusFromAnyPieces) {
    const struct {
        std::vector<std::string> pieces;
        bool ended;
        int status;
    } cases[] = {
        {{"HTTP/1.1 200 OK\r\n"}, false, 200},
        {{"H", "TTP/1.0 4", "04 Not Found"}, false, 404},
        {{"HTTP/1.1 503"}, false, StatusPending},
        {{"HTTP/1.1 503"}, true, 503},
        {{"HTTP/1.1 20"}, false, StatusPending},
        {{"HTTP/1.1 20"}, true, NotAnHttpAnswer},
        {{"0123456789ab"}, false, NotAnHttpAnswer},
        {{"HTTP/1.1\r\n"}, false, NotAnHttpAnswer},
        {{"HTTP/2 200 OK"}, false, NotAnHttpAnswer},
        {{"HTTP/1.1 099 x"}, false, NotAnHttpAnswer},
    };
    for (const auto& c : cases) {
        StatusLineReader reader;
        for (const std::string& piece : c.pieces)
            reader.Feed(piece.data(), static_cast<int>(piece.size()));
        if (c.ended)
            reader.Ended();
        EXPECT_EQ(c.status, reader.Status()) << c.pieces[0];
    }
}

// Upload servers that take part of the body and then go, or stop taking it,
// with a receive buffer kept small, so that what crossed to one is what it
// read plus at most its receive buffer. One connection, without a contracted
// rate (its send buffer keeps one size) and with one (its buffer grows). A
// connection counts what crossed, give or take one send call: never more
// than that, and never nothing when the server read more than a send call,
// whether the connection ends early, stalls until its send gives up, or goes
// on past the moment its send buffer is bounded.
TEST(UploadCount, WhatCrossedToServersThatGoOrStall) {
    WSADATA wsa;
    WSAStartup(0x202, &wsa);
    const struct {
        const char* how;
        long long read;
    } cases[] = {
        {"reset", 4096},              // reads 4 KiB, resets at once
        {"reset-later", 4096},        // reads 4 KiB, resets after 100 ms
        {"stall", 4096},              // reads 4 KiB, stops reading; the send gives up
        {"close-later", 256 * 1024},  // reads 256 KiB, closes after 50 ms
        {"slow", 120 * 1024},         // 4 KiB every 10 ms up to 120 KiB, stops, resets
    };
    for (double contracted : {0.0, 50.0})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.how) + ", contracted " + std::to_string(contracted));
            const std::string path = std::string("/ends/") + c.how +
                                     fixtures::UniquePath(contracted > 0 ? "up-rated" : "up");
            uint64_t counted = 0;
            {
                OneConnection conn("http://127.0.0.1:" + std::to_string(fixtures::EndsPort) + path,
                                   1, 3, 0, contracted);
                EXPECT_EQ(1, conn.finished());
                counted = conn.bytes();
            }
            const fixtures::BodyRead r = fixtures::BodyReadBy(path);
            ASSERT_EQ(c.read, r.read) << "the server did not behave as the case says";
            const uint64_t crossedAtMost = static_cast<uint64_t>(r.read + r.receiveBuffer);
            EXPECT_LE(counted, crossedAtMost + UploadSendBytes)
                << "read " << r.read << ", receive buffer " << r.receiveBuffer;
            if (r.read > UploadSendBytes) {
                EXPECT_GT(counted, 0u) << "read " << r.read;
            }
            printf("%-12s contracted %4.0f read %7lld counted %8llu\n", c.how, contracted, r.read,
                   static_cast<unsigned long long>(counted));
        }
}

// A count is spread over the time since the connection's count before, in
// proportion to the milliseconds each second of the phase holds of it, and
// no byte is lost to rounding: a receive that returns what a hole in the
// stream held back puts those bytes where they crossed.
TEST(SpreadOverSeconds, SharesFollowTheTimeAndSumToTheCount) {
    const struct {
        const char* name;
        uint64_t bytes;
        int64_t fromMs, toMs;
        int seconds;
        std::vector<uint64_t> shares;  // of seconds 0, 1, 2 ...
    } cases[] = {
        {"within one second", 1000, 100, 900, 4, {1000, 0, 0, 0}},
        {"across a boundary", 1000, 500, 1500, 4, {500, 500, 0, 0}},
        {"a hole of two seconds", 3000, 1000, 4000, 5, {0, 1000, 1000, 1000, 0}},
        {"uneven, rounding kept", 10, 0, 3000, 3, {3, 3, 4}},
        {"an empty interval: the second of its end", 77, 2000, 2000, 3, {0, 0, 77}},
        {"before the phase's start: its first second", 50, -300, -10, 2, {50, 0}},
        {"past the last slot: only what falls inside", 1000, 1500, 2500, 2, {0, 500}},
        {"wholly past the last slot", 1000, 5000, 6000, 2, {0, 0}},
    };
    for (const auto& c : cases) {
        std::vector<uint64_t> got(c.shares.size(), 0);
        SpreadOverSeconds(c.bytes, c.fromMs, c.toMs, c.seconds, [&](int second, uint64_t share) {
            ASSERT_GE(second, 0) << c.name;
            ASSERT_LT(second, c.seconds) << c.name;
            got[second] += share;
        });
        EXPECT_EQ(c.shares, got) << c.name;
    }
}

TEST(ConnectionWire, BindsOnlyWhenBothAddressesAreSet) {
    WSADATA wsa;
    WSAStartup(0x202, &wsa);
    const std::string both = fixtures::UniquePath("bind-both"),
                      one = fixtures::UniquePath("bind-one");
    for (int i = 0; i < 2; ++i) {
        PhaseBlock* phase = new PhaseBlock();
        SplitUrl(("http://127.0.0.1:12350" + both).c_str(), &phase->url);
        phase->phaseSeconds = 2;
        phase->primaryTarget = htonl(INADDR_LOOPBACK);
        strcpy(phase->bindAddress0, "127.0.0.2");
        strcpy(phase->bindAddress1, "127.0.0.3");
        HttpConnectionThread(new ConnectionCell{i, phase, {}});
    }
    fixtures::Recorded r = fixtures::RecordedRequests(both);
    ASSERT_EQ(2, r.count);
    EXPECT_EQ("127.0.0.2", r.peers[0]) << "even connections bind the first address";
    EXPECT_EQ("127.0.0.3", r.peers[1]) << "odd connections bind the second";

    PhaseBlock* phase = new PhaseBlock();
    SplitUrl(("http://127.0.0.1:12350" + one).c_str(), &phase->url);
    phase->phaseSeconds = 2;
    phase->primaryTarget = htonl(INADDR_LOOPBACK);
    strcpy(phase->bindAddress0, "127.0.0.2");
    HttpConnectionThread(new ConnectionCell{0, phase, {}});
    r = fixtures::RecordedRequests(one);
    ASSERT_EQ(1, r.count);
    EXPECT_EQ("127.0.0.1", r.peers[0]);
}

// A download connection still receiving when the next phase resets the
// counters must not count into the new phase or mark its slot finished.
TEST(PhaseSeparation, StaleConnectionNeverWritesIntoTheNextPhase) {
    WSADATA wsa;
    WSAStartup(0x202, &wsa);
    SampleStore::Reset();
    PhaseBlock* download = SampleStore::Current();
    download->AddRef();
    // The trickling speed-test server: a 200, then ten bytes a second.
    SplitUrl("http://127.78.0.4:12347/shmfile/2000", &download->url);
    download->phaseSeconds = 15;
    download->primaryTarget = download->secondaryTarget = htonl(0x7F4E0004);
    ASSERT_TRUE(StartConnection(download, 0));
    Sleep(1500);
    EXPECT_GT(download->ConnectionBytes[0].load(), 0u);

    SampleStore::Reset();  // the upload phase's set-up
    PhaseBlock* upload = SampleStore::Current();
    ASSERT_NE(download, upload);
    Sleep(3000);
    EXPECT_EQ(0u, upload->ConnectionBytes[0].load());
    EXPECT_EQ(0, upload->ConnectionFinished[0].load());
    EXPECT_EQ(1, download->ConnectionFinished[0].load())
        << "a retired connection stops at its next receive";
    download->Release();
}

}  // namespace
