// The JSON reader: a table of documents and the events and status each gives,
// the same documents in pieces, the account callback on answer shapes, and a
// corruption sweep over a real answer.
#include "Account.h"
#include "JsonParser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Events as one text: "{" "}" "[" "]" for brackets, K: key, S: text, I: int,
// F: float, and true/false/null; non-ASCII bytes as <hex>.
int32_t Record(void* userData, int32_t kind, const char* text, uint32_t length) {
    auto* out = static_cast<std::string*>(userData);
    static const char* const prefix[] = {
        "", "[", "{", "]", "}", "I:", "F:", "S:", "K:", "true", "false", "null"};
    if (!out->empty())
        *out += ' ';
    *out += prefix[kind];
    if (kind >= JsonTrue || text == nullptr) {
        if (text != nullptr && (length != 0 || text[0] != '\0'))
            *out += "(text!)";
        return 0;
    }
    if (text[length] != '\0')
        *out += "(unterminated!)";
    for (uint32_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            *out += static_cast<char>(c);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "<%02X>", c);
            *out += hex;
        }
    }
    return 0;
}

// A parser with the recording callback; frees its blocks at the end.
struct Reader {
    JsonParser p;
    std::string events;
    Reader() {
        EXPECT_EQ(JsonParser::Init(&p, &events), JsonParser::Ok);
        p.callback = Record;
    }
    ~Reader() {
        free(p.stack);
        free(p.buffer);
    }
    int32_t Feed(const std::string& s) {
        return JsonParser::Feed(&p, s.data(), static_cast<uint32_t>(s.size()));
    }
};

struct Case {
    const char* document;
    int32_t status;
    const char* events;
};

const Case Cases[] = {
    {R"({"account":"gz1","n":12})", 0, "{ K:account S:gz1 K:n I:12 }"},
    {" \t\r\n{ \"a\" :\n[ 1 , 2 ] }  ", 0, "{ K:a [ I:1 I:2 ] }"},
    {"[0.5e5,5e5,-0,0,-12.25,1E+2,2e-3,7.0E3]", 0,
     "[ F:0.5e5 F:5e5 I:-0 I:0 F:-12.25 F:1E+2 F:2e-3 F:7.0E3 ]"},
    {"[true,false,null,[],{}]", 0, "[ true false null [ ] { } ]"},
    {R"({"a":{"b":[{"c":"d"}]},"e":"f"})", 0, "{ K:a { K:b [ { K:c S:d } ] } K:e S:f }"},
    // A cut document: the number is never delivered, and no error is given.
    {R"({"a":12)", 0, "{ K:a"},
    {R"(["\u00e9","\ud83d\ude00","\u0041\u07FF\uFFFF"])", 0,
     "[ S:<C3><A9> S:<F0><9F><98><80> S:A<DF><BF><EF><BF><BF> ]"},
    {R"(["\"\\\/\b\f\n\r\t"])", 0, "[ S:\"\\/<08><0C><0A><0D><09> ]"},
    {"[\"\xE5\xB9\xBF \xC0\x80\"]", 0, "[ S:<E5><B9><BF> <C0><80> ]"},  // only the shape is checked
    {"[0e5]", 8, "["},
    {"\"text\"", 8, ""},
    {"5", 8, ""},
    {"{} {}", 8, "{ }"},
    {"{},", 11, "{ }"},
    {"}", 8, ""},
    {"{}}", 3, "{ }"},
    {"[]]", 3, "[ ]"},
    {"[}", 8, "["},
    {"[[]}", 4, "[ [ ]"},
    {"[1}", 4, "[ I:1"},
    {R"({"a":[1})", 4, "{ K:a [ I:1"},
    {"{]", 8, "{"},
    {"[01]", 8, "["},
    {"[-]", 8, "["},
    {"[1.]", 8, "["},
    {"[1e]", 8, "["},
    {"[.5]", 8, "["},
    {"[1,]", 8, "[ I:1"},
    {"[tru]", 8, "["},
    {R"({"a" 1})", 8, "{ K:a"},
    {R"(["\ud83dx"])", 8, "["},
    {R"(["\ud83d\u0041"])", 9, "["},
    {R"(["\ude00"])", 10, "["},
    {R"(["\x"])", 8, "["},
    {R"(["\u00G0"])", 8, "["},
    {"[\"a\tb\"]", 8, "["},
    {"[\"a\nb\"]", 8, "["},
    {"[\"a\rb\"]", 8, "["},
    {"[\"a\x01\"]", 2, "["},
    {"[1,\x01]", 2, "[ I:1"},
    {"[\"\xFF\"]", 13, "["},
    {"[\"\x80\"]", 13, "["},
    {"[\"\xC3x\"]", 13, "["},
    {R"({"a":1/)", 7, "{ K:a I:1"},
    {R"({"a":1,/**/"b":2})", 7, "{ K:a I:1"},
    {"[1 # note\n]", 7, "[ I:1"},
};

TEST(JsonParser, DocumentsGiveTheirEventsAndStatus) {
    for (const Case& c : Cases) {
        Reader r;
        EXPECT_EQ(r.Feed(c.document), c.status) << c.document;
        EXPECT_EQ(r.events, c.events) << c.document;
    }
}

// Every piece boundary, down to single bytes, gives the same events and status.
TEST(JsonParser, PiecesGiveTheSameEvents) {
    for (const Case& c : Cases) {
        std::string doc = c.document;
        for (size_t cut = 0; cut <= doc.size(); ++cut) {
            Reader r;
            int32_t status = r.Feed(doc.substr(0, cut));
            if (status == 0)
                status = r.Feed(doc.substr(cut));
            EXPECT_EQ(status, c.status) << c.document << " cut at " << cut;
            EXPECT_EQ(r.events, c.events) << c.document << " cut at " << cut;
        }
        Reader bytes;
        int32_t status = 0;
        for (size_t i = 0; i < doc.size() && status == 0; ++i)
            status = bytes.Feed(doc.substr(i, 1));
        EXPECT_EQ(status, c.status) << c.document;
        EXPECT_EQ(bytes.events, c.events) << c.document;
    }
}

TEST(JsonParser, DeepNestingGrowsTheStack) {
    Reader r;
    std::string doc = std::string(300, '[') + std::string(300, ']');
    EXPECT_EQ(r.Feed(doc), JsonParser::Ok);
    EXPECT_EQ(r.p.depth, 0u);
    EXPECT_GE(r.p.stackCapacity, 300u);
    EXPECT_EQ(r.events.size(), 600u * 2 - 1);
}

TEST(JsonParser, LongTextsGrowTheBuffer) {
    Reader r;
    std::string text(10000, 'x');
    EXPECT_EQ(r.Feed("[\"" + text + "\"]"), JsonParser::Ok);
    EXPECT_EQ(r.events, "[ S:" + text + " ]");
}

// Limits a caller may set after Init, the allocation failure and the
// callback's own stop.
TEST(JsonParser, LimitsAllocationAndCallbackStops) {
    {
        Reader r;
        r.p.maxDepth = 2;
        EXPECT_EQ(r.Feed("[[["), JsonParser::TooDeep);
        EXPECT_EQ(r.events, "[ [ [");
    }
    {
        Reader r;
        r.p.maxBufferSize = 4096;
        EXPECT_EQ(r.Feed("[\"" + std::string(5000, 'x')), JsonParser::TooLong);
    }
    {
        Reader r;
        r.p.reallocate = [](void*, size_t) -> void* { return nullptr; };
        EXPECT_EQ(r.Feed("[\"" + std::string(5000, 'x')), JsonParser::NoMemory);
        Reader deep;
        deep.p.reallocate = r.p.reallocate;
        EXPECT_EQ(deep.Feed(std::string(300, '[')), JsonParser::NoMemory);
        EXPECT_EQ(deep.p.depth, 256u);
    }
    {
        Reader r;
        r.p.callback = [](void*, int32_t kind, const char*, uint32_t) -> int32_t {
            return kind == JsonKey ? 42 : 0;
        };
        EXPECT_EQ(r.Feed(R"({"a":1})"), 42);
    }
    {
        Reader r;
        EXPECT_EQ(JsonParser::Feed(&r.p, "[", 0), JsonParser::Ok);
        EXPECT_EQ(r.events, "");
    }
}

// The comment forms behind the two switches (refused by default, above).
TEST(JsonParser, AdmittedCommentsAreSkipped) {
    Reader r;
    r.p.allowBlockComments = 1;
    r.p.allowLineComments = 1;
    EXPECT_EQ(r.Feed("/* a */[1/* b ** */,\"x\" # c\n,2# d\n]"), JsonParser::Ok);
    EXPECT_EQ(r.events, "[ I:1 S:x I:2 ]");
    Reader bad;
    bad.p.allowBlockComments = 1;
    EXPECT_EQ(bad.Feed("[/x"), JsonParser::Unexpected);
}

// The callback that Init installs, on the shapes the services answer.
struct AccountReader {
    JsonParser p;
    AccountInfo info;
    explicit AccountReader(const std::string& answer) {
        memset(&info, 0, sizeof info);
        EXPECT_EQ(JsonParser::Init(&p, &info), JsonParser::Ok);
        status = JsonParser::Feed(&p, answer.data(), static_cast<uint32_t>(answer.size()));
        free(p.stack);
        free(p.buffer);
    }
    int32_t status;
};

TEST(AccountJson, FillsTheAccountFromAnswerShapes) {
    AccountReader full(
        "{\"status\":0,\"account\":\"gz1234\",\"city\":\"\xE5\xB9\xBF\xE5\xB7\x9E\",\"localIp\":"
        "\"10.1.2.3\",\"serverIpDown\":\"10.0.0.1,10.0.0.2\",\"bandwidthDown\":\"1000\","
        "\"bandwidthUp\":\"100\"}");
    EXPECT_EQ(full.status, 0);
    EXPECT_STREQ(full.info.account, "gz1234");
    EXPECT_STREQ(full.info.city, "\xE5\xB9\xBF\xE5\xB7\x9E");
    EXPECT_STREQ(full.info.localIp, "10.1.2.3");
    EXPECT_STREQ(full.info.serverIpDown, "10.0.0.1,10.0.0.2");
    EXPECT_STREQ(full.info.bandwidthDown, "1000");
    EXPECT_STREQ(full.info.bandwidthUp, "100");
    EXPECT_STREQ(full.info.cirName, "");
    EXPECT_STREQ(full.info.key, "bandwidthUp");

    AccountReader none(R"({"account":null,"city":"x"})");
    EXPECT_STREQ(none.info.account, "");
    EXPECT_STREQ(none.info.city, "x");

    // The other names of the bandwidths, cut to seven characters; a number leaves the field empty.
    AccountReader alt(
        R"({"downloadBandWidth":"12345678","uploadBandWidth":"1234567","bandwidthDown":100})");
    EXPECT_STREQ(alt.info.bandwidthDown, "1234567");
    EXPECT_STREQ(alt.info.bandwidthUp, "1234567");
    AccountReader number(R"({"bandwidthDown":1000,"bandwidthUp":true})");
    EXPECT_STREQ(number.info.bandwidthDown, "");
    EXPECT_STREQ(number.info.bandwidthUp, "");

    // A leased line: cirName after account names the account too.
    AccountReader leased(R"({"account":"gz1","cirName":"LINE-7"})");
    EXPECT_STREQ(leased.info.account, "LINE-7");
    EXPECT_STREQ(leased.info.cirName, "LINE-7");

    // Strings in an array after a name count for that name, the last one wins;
    // names compare exactly; a long city is cut to its field.
    AccountReader odd(
        R"({"serverIpDown":["a","b"],"Account":"x","city":"0123456789abcdefghij","key":"v"})");
    EXPECT_STREQ(odd.info.serverIpDown, "b");
    EXPECT_STREQ(odd.info.account, "");
    EXPECT_STREQ(odd.info.city, "0123456789abcde");

    // What arrived before an error stays.
    AccountReader broken(R"({"account":"gz1","city":"x)"
                         "\x01");
    EXPECT_EQ(broken.status, JsonParser::ControlChar);
    EXPECT_STREQ(broken.info.account, "gz1");
    EXPECT_STREQ(broken.info.city, "");
}

bool Terminated(const AccountInfo& info) {
    return strnlen(info.key, sizeof info.key) < sizeof info.key &&
           strnlen(info.city, sizeof info.city) < sizeof info.city &&
           strnlen(info.account, sizeof info.account) < sizeof info.account &&
           strnlen(info.localIp, sizeof info.localIp) < sizeof info.localIp &&
           strnlen(info.bandwidthDown, sizeof info.bandwidthDown) < sizeof info.bandwidthDown &&
           strnlen(info.bandwidthUp, sizeof info.bandwidthUp) < sizeof info.bandwidthUp &&
           strnlen(info.serverIpDown, sizeof info.serverIpDown) < sizeof info.serverIpDown &&
           strnlen(info.cirName, sizeof info.cirName) < sizeof info.cirName;
}

// Every byte flipped to a few values and every cut length: a status, all
// fields terminated, never a crash or a hang. The sweep starts from an answer
// the reader takes whole (the web-service client has already dropped a
// byte-order mark), so each variant is read up to its corrupted byte.
TEST(AccountJson, CorruptedAnswersAreRead) {
    const std::string answer =
        "{\"account\":\"gz1234\",\"city\":\"\xE5\xB9\xBF\xE5\xB7\x9E\",\"localIp\":"
        "\"10.1.2.3\","
        "\"serverIpDown\":[\"10.0.0.1\",\"10.0.0.2\"],\"bandwidthDown\":\"1000\",\"n\":-1.5e3,"
        "\"ok\":true,\"cirName\":\"\\u7ebf\\ud83d\\ude00\",\"x\":{\"y\":null}}";
    const unsigned char flips[] = {0x00, 0x01, 0x22, 0x5C, 0x7B, 0x7D,
                                   0x5B, 0x5D, 0x2C, 0x80, 0xC3, 0xFF};
    {
        AccountReader whole(answer);
        ASSERT_EQ(whole.status, JsonParser::Ok);
        ASSERT_STREQ(whole.info.city, "\xE5\xB9\xBF\xE5\xB7\x9E");
        ASSERT_STREQ(whole.info.bandwidthDown, "1000");
    }
    int statuses[14] = {};
    auto check = [&](const std::string& doc) {
        AccountReader r(doc);
        ASSERT_TRUE(r.status >= 0 && r.status <= 13) << r.status;
        ++statuses[r.status];
        ASSERT_TRUE(Terminated(r.info));
    };
    for (size_t i = 0; i < answer.size(); ++i) {
        for (unsigned char f : flips) {
            std::string doc = answer;
            doc[i] = static_cast<char>(f);
            check(doc);
        }
        check(answer.substr(0, i));
    }
    // The sweep reaches the error paths, not only the happy one.
    EXPECT_GT(statuses[JsonParser::Unexpected], 0);
    EXPECT_GT(statuses[JsonParser::BadUtf8], 0);
    EXPECT_GT(statuses[JsonParser::ControlChar], 0);
    EXPECT_GT(statuses[JsonParser::CloseMismatch], 0);
}

TEST(TextConversion, Utf8AndWideToTheSystemCodePage) {
    ASSERT_EQ(GetACP(), 936u) << "the tests run under code page 936";
    EXPECT_EQ(Utf8ToAnsi("\xE5\xB9\xBF\xE5\xB7\x9E"), "\xB9\xE3\xD6\xDD");
    EXPECT_EQ(Utf8ToAnsi("\xEF\xBB\xBF\xE5\xB9\xBF"), "\xB9\xE3");
    EXPECT_EQ(Utf8ToAnsi(""), "");
    EXPECT_EQ(Utf8ToAnsi(nullptr), "");
    EXPECT_EQ(WideToAnsi(L"\x5E7F\x5DDE gz"), "\xB9\xE3\xD6\xDD gz");
    EXPECT_EQ(WideToAnsi(L"a\x0E01"), "a?");  // not in the code page
    EXPECT_EQ(WideToAnsi(nullptr), "");
}

}  // namespace
