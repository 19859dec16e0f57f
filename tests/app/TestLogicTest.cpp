// The window-free logic of a test: connection counts, the adapters of a
// gigabit line, the verdict, the rate log, the texts, the server choice, the
// settings checks and the program's version.
#include "ModuleInfo.h"
#include "ServerChoice.h"
#include "TestLogic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Neighbouring rows sit on either side of a change in the expected counts. For download, 100 gives
// 4 and 100.5 gives 6, 499 gives 6 and 500 gives 8, and 999 gives 8 and 1000 gives 16. Upload
// counts do not rise with the value: 1.5 and 20 give 1, while 20.5, 99 and 500 give 6.
TEST(TestPlan, ConnectionCountsFollowTheBandwidths) {
    struct Case {
        double down, up;
        int downConnections, upConnections;
    } cases[] = {
        {0, 0, 4, 6},       {100, 1, 4, 6},       {100.5, 1.5, 6, 1},
        {499, 99, 6, 6},    {500, 20, 8, 1},      {999, 20.5, 8, 6},
        {1000, 100, 16, 4}, {1000.5, 500, 16, 6}, {5000, 499, 16, 4},
    };
    // Both counts are checked on every row, and each failure streams its own input so it names the
    // value that went wrong.
    for (const Case& c : cases) {
        EXPECT_EQ(DownloadConnectionsFor(c.down), c.downConnections) << c.down;
        EXPECT_EQ(UploadConnectionsFor(c.up), c.upConnections) << c.up;
    }
}

// Only four fields are set; any other member of NicRecord keeps what its default construction
// gives it.
NicRecord Nic(const char* name, const char* ip, const char* gateway, uint32_t speed) {
    NicRecord nic;
    nic.friendlyName = name;
    nic.ipAddress = ip;
    nic.gateway = gateway;
    nic.speed = speed;
    return nic;
}

// Two adapters drop out of the expected text: "lan0" has no gateway and "none" has the address
// 0.0.0.0. The remaining three keep their input order, and first and second take the addresses of
// the first two that qualify.
TEST(TestPlan, AdaptersWithGatewayAndAddressAreListedAndTheFirstTwoBound) {
    AdapterChoice choice = ChooseAdapters({
        Nic("lan0", "10.0.0.2", "", 1000000000u),  // no gateway
        Nic("fast", "10.0.0.3", "10.0.0.1", 3000000000u),
        Nic("none", "0.0.0.0", "10.0.0.1", 1000000000u),
        Nic("edge", "10.0.1.3", "10.0.1.1", 2500000000u),
        Nic("slow", "10.0.2.3", "10.0.2.1", 999999u),
    });
    // Rates print with one decimal in Mb. 2500000000 shows as 2500.0 and 999999 as 0.0, so a speed
    // under a million reads as zero. The 3000000000 entry is expected as 10000.0.
    EXPECT_EQ(choice.text,
              " 网卡: fast\t IP: 10.0.0.3 \t 速率: 10000.0 Mb\n"
              " 网卡: edge\t IP: 10.0.1.3 \t 速率: 2500.0 Mb\n"
              " 网卡: slow\t IP: 10.0.2.3 \t 速率: 0.0 Mb\n");
    EXPECT_EQ(choice.first, "10.0.0.3");
    EXPECT_EQ(choice.second, "10.0.1.3");

    // With no qualifying adapter, both the text and the first address are empty.
    AdapterChoice empty = ChooseAdapters({Nic("lan0", "10.0.0.2", "", 1000000000u)});
    EXPECT_EQ(empty.text, "");
    EXPECT_EQ(empty.first, "");
}

// Rates are compared as a share of the contract. 90 of 100 and 9 of 10 still give the best
// verdict, so 90% counts as good. 85% on either side asks for a retest, and 79% down or 10% up
// gives the third text. A contract of zero or below on either side gives no verdict at all.
TEST(TestPlan, VerdictComparesBothRatesWithTheContract) {
    struct Case {
        double dl, ul, d, u;
        const char* verdict;
    } cases[] = {
        {95, 9.5, 100, 10, "很好"},
        {90, 9, 100, 10, "很好"},
        {85, 9.5, 100, 10, "请重新测试"},
        {95, 8.5, 100, 10, "请重新测试"},
        {79, 9.5, 100, 10, "请检查电脑性能，确保测速时未共享网络带宽"},
        {95, 1, 100, 10, "请检查电脑性能，确保测速时未共享网络带宽"},
        {95, 9.5, 0, 10, ""},
        {95, 9.5, 100, 0, ""},
        {95, 9.5, -1, 10, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VerdictText(c.dl, c.ul, c.d, c.u), c.verdict) << c.dl << " " << c.ul;
}

// The guard array sits right after log, so any write past log's 256 bytes would land in guard. The
// memset zeroes both parts first.
TEST(TestPlan, RateLogAppendsUntilFullAndNeverWritesPastItsField) {
    struct Field {
        char log[256];
        char guard[8];
    } field;
    memset(&field, 0, sizeof field);
    // 12345 / 1000.0 is logged with one decimal as "12.3", and each sample is followed by '|'.
    AppendRateSample(field.log, sizeof field.log, 12345 / 1000.0);
    AppendRateSample(field.log, sizeof field.log, 0.0);
    EXPECT_STREQ(field.log, "12.3|0.0|");

    // At 246 characters one more (even the widest rate) goes in, cut at the field.
    memset(field.log, 'x', 246);
    // After 246 'x' characters and the terminator, 9 bytes are free. The sample "-2147483.648|" is
    // cut to its first 9 characters, with the terminator at index 255.
    field.log[246] = '\0';
    AppendRateSample(field.log, sizeof field.log, -2147483.648);
    EXPECT_EQ(strlen(field.log), 255u);
    EXPECT_EQ(std::string(field.log + 246), "-2147483.");
    EXPECT_EQ(std::string(field.guard, sizeof field.guard), std::string(8, '\0'));

    // Beyond 246 characters nothing more is appended.
    memset(field.log, 'x', 247);
    field.log[247] = '\0';
    // "1.0|" needs only 4 of the 8 free bytes, yet nothing is added. The cut-off goes by the log's
    // current length, not by the size of the sample.
    AppendRateSample(field.log, sizeof field.log, 1.0);
    EXPECT_EQ(strlen(field.log), 247u);
}

// Live rates keep two decimals, while the log keeps one: 12.345 reads 12.35 here and 12.3 there.
TEST(TestPlan, WindowTexts) {
    EXPECT_EQ(LiveRateText(LiveDownloadCode, 12345 / 1000.0), "即时下载速度: 12.35 Mbps");
    EXPECT_EQ(LiveRateText(LiveUploadCode, 0.5), "即时上传速度: 0.50 Mbps");
    EXPECT_EQ(ProgressText(ProgressDownload, 1), "下载测速进度:1%");
    EXPECT_EQ(ProgressText(ProgressUpload, 100), "上传测速进度:100%");
    EXPECT_EQ(ProgressText(ProgressBetween, 0), "");
    EXPECT_EQ(ResultSpeedText(95.123, 9.5), "下载 95.12 Mbps / 上传 9.50 Mbps");
    EXPECT_EQ(ResultBandwidthText("100", "20"), "下行 100Mbps / 上行 20Mbps");
    EXPECT_EQ(AccountBandwidthText("100", "20"), "100/20 Mbps");
    // An empty download value replaces the whole pair with " - ".
    EXPECT_EQ(AccountBandwidthText("", "20"), " - ");
    EXPECT_EQ(DelayText(12), "时延  12毫秒");
    EXPECT_EQ(CpuInfoText(4, 2400), "CPU   4核 x 2.4 GHz");
    EXPECT_EQ(CpuLoadText(12.34), "负载  12.3%");
    // 8589934592 bytes show as 8589, so the divisor is a million and the fraction is dropped.
    EXPECT_EQ(MemoryText(8589934592ull), "内存  8589 MB ");
    // The text shows 100 minus the argument: 30 gives 70.
    EXPECT_EQ(MemoryFreeText(30), "空闲  70 %");
    EXPECT_EQ(WanSpeedText(1000), "网卡  1000.0 Mbps");
    EXPECT_EQ(AppendLeasedLineSuffix("深圳"), "深圳 - 专线");
}

// A failed phase shows what failed in place of a rate, the page names the
// cause in place of a verdict, and the operator's failureValue says it too.
TEST(TestPlan, ResultTextsOfRatesAndOfFailedPhases) {
    // ok is default constructed and counts as success in every row. garbled is an HTTP error with
    // code 0, and its texts carry no code.
    const PhaseOutcome ok, refused{PhaseNotConnected, 0}, e404{PhaseHttpError, 404},
        e503{PhaseHttpError, 503}, garbled{PhaseHttpError, 0}, stalled{PhaseStalled, 0},
        cut{PhaseCut, 0};
    struct Case {
        double down, up;
        TestOutcome outcome;
        const char* speed;
        const char* notice;
        const char* value;
    } cases[] = {
        {42456.666, 17312.864, {ok, ok}, "下载 42456.67 Mbps / 上传 17312.86 Mbps", "", ""},
        // No rate is shown beyond what the engine's reports can carry.
        {1e300, 3e9, {ok, ok}, "下载 2147483.65 Mbps / 上传 2147483.65 Mbps", "", ""},
        {-1, std::nan(""), {ok, ok}, "下载 0.00 Mbps / 上传 0.00 Mbps", "", ""},
        {0,
         0,
         {refused, refused},
         "无法连接测速服务器",
         "请检查网络连接后重新测速",
         "download-noconnect,upload-noconnect"},
        {0,
         12.5,
         {refused, ok},
         "下载 未连通 / 上传 12.50 Mbps",
         "下载测速未能连接服务器，请检查网络连接后重新测速",
         "download-noconnect"},
        {12.5,
         0,
         {ok, refused},
         "下载 12.50 Mbps / 上传 未连通",
         "上传测速未能连接服务器，请检查网络连接后重新测速",
         "upload-noconnect"},
        {0,
         0,
         {e404, e404},
         "测速服务器返回错误",
         "测速服务器返回错误 (HTTP 404)，请稍后重新测速",
         "download-http404,upload-http404"},
        {0,
         0,
         {e503, cut},
         "下载 服务器出错 / 上传 被中断",
         "下载测速时服务器出错 (HTTP 503)；上传测速被服务器中断，请稍后重新测速",
         "download-http503,upload-cut"},
        {0,
         3.5,
         {garbled, ok},
         "下载 服务器出错 / 上传 3.50 Mbps",
         "下载测速时服务器出错，请稍后重新测速",
         "download-http"},
        {0,
         0,
         {stalled, stalled},
         "测速服务器无响应",
         "请稍后重新测速",
         "download-stalled,upload-stalled"},
        {29018.62,
         0,
         {ok, cut},
         "下载 29018.62 Mbps / 上传 被中断",
         "上传测速被服务器中断，请稍后重新测速",
         "upload-cut"},
        {0, 0, {cut, cut}, "测速连接被测速服务器中断", "请稍后重新测速", "download-cut,upload-cut"},
        {31.5,
         0,
         {ok, stalled},
         "下载 31.50 Mbps / 上传 无响应",
         "上传测速时服务器无响应，请稍后重新测速",
         "upload-stalled"},
        // The server answered one phase: the network reaches it.
        {0,
         0,
         {refused, stalled},
         "下载 未连通 / 上传 无响应",
         "下载测速未能连接服务器；上传测速时服务器无响应，请稍后重新测速",
         "download-noconnect,upload-stalled"},
    };
    // Each row checks four views of one outcome. When both phases fail the same way, the speed
    // text is a single sentence. Mixed outcomes name each phase, and their notices are joined with
    // '；'.
    for (const Case& c : cases) {
        EXPECT_EQ(ResultSpeedText(c.down, c.up, c.outcome), c.speed) << c.speed;
        EXPECT_EQ(FailureText(c.outcome), c.notice) << c.speed;
        EXPECT_EQ(FailureValue(c.outcome), c.value) << c.speed;
        // Failed() is tied to the value string: an outcome fails exactly when its failureValue is
        // non-empty.
        EXPECT_EQ(c.outcome.Failed(), c.value[0] != '\0') << c.speed;
    }
}

// A bandwidth is a positive, finite decimal number; the account panel shows
// a pair only when both are.
TEST(TestPlan, BandwidthsAreOnlyPositiveNumbers) {
    // Surrounding spaces, an exponent and a plus sign are accepted. Hexadecimal, a decimal comma,
    // trailing letters, zero and negative zero are rejected.
    for (const char* good : {"100", "0.5", " 20 ", "1e3", "+50"})
        EXPECT_TRUE(IsBandwidth(good)) << good;
    for (const char* bad :
         {"", "0", "-50", "-0.0", "fast", "100abc", "nan", "inf", "1e400", "0x10", "1,5", " "})
        EXPECT_FALSE(IsBandwidth(bad)) << bad;
    // A missing upload alone also blanks the pair.
    EXPECT_EQ(AccountBandwidthText("100", ""), " - ");
    // 60 seconds is written as 1 minute, while 2 seconds stays in seconds.
    EXPECT_EQ(RetryWaitText(5, 60), "连续5次失败，1分钟后可重试");
    EXPECT_EQ(RetryWaitText(6, 2), "连续6次失败，2秒后可重试");
}

TEST(TestPlan, ConnectionTypeOfTheWanAdapter) {
    struct Case {
        unsigned ifType;
        const char* text;
        int code;
    } cases[] = {{6, "类型  有线", 1},
                 {23, "类型  拨号", 1},
                 {71, "类型  无线", 0},
                 {0, "类型  其他", 2},
                 {24, "类型  其他", 2}};
    // ifType 6 and 23 give code 1, 71 gives code 0, and any other value, such as 0 or 24, gives
    // code 2.
    for (const Case& c : cases) {
        EXPECT_STREQ(ConnectionKindFor(c.ifType).text, c.text);
        EXPECT_EQ(ConnectionKindFor(c.ifType).code, c.code);
    }
}

TEST(ServerChoice, FirstServerAndSecondFromTheAnswerTheDialogOrTheDefault) {
    struct Case {
        const char* first;
        const char* second;
        const char* serverIpDown;
        const char* wantFirst;
        const char* wantSecond;
    } cases[] = {
        // The first item of the answer's list with the secondary host; the rest unused.
        {nullptr, nullptr, "10.1.1.1,10.1.1.2,10.1.1.3", "10.1.1.1", "speed2.test"},
        {nullptr, nullptr, ",,10.1.1.4", "10.1.1.4", "speed2.test"},
        {nullptr, nullptr, ",,,", "192.0.2.10", ""},
        {nullptr, nullptr, "", "192.0.2.10", ""},
        // A choice of the settings dialog wins over the answer.
        {"10.2.2.2", "speed2.test", "10.1.1.1", "10.2.2.2", "speed2.test"},
        {"10.2.2.2", nullptr, "10.1.1.1", "10.2.2.2", ""},
    };
    for (const Case& c : cases) {
        // The last two arguments are the fallback first server and the secondary host that the
        // cases expect back.
        ServerPair pair =
            ChooseServers(c.first, c.second, c.serverIpDown, "192.0.2.10", "speed2.test");
        EXPECT_EQ(pair.first, c.wantFirst) << c.serverIpDown;
        EXPECT_EQ(pair.second, c.wantSecond) << c.serverIpDown;
    }
}

// A port is dropped from a name or a bracketed IPv6 address. A bare "::1" is kept whole, an
// unclosed "[::1" is returned unchanged, and ":80" leaves an empty host.
TEST(ServerChoice, HostWithoutPortIsWhatThePingIsGiven) {
    struct Case {
        const char* text;
        const char* host;
    } cases[] = {
        {"127.0.0.1:12443", "127.0.0.1"},
        {"speed.example.net", "speed.example.net"},
        {"speed.example.net:443", "speed.example.net"},
        {"[::1]:12443", "::1"},
        {"::1", "::1"},
        {"[::1", "[::1"},
        {"", ""},
        {":80", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(HostWithoutPort(c.text), c.host) << c.text;
}

TEST(ServerChoice, UrlsOfAServerAreCutToTheirFields) {
    // The 12347 in the expected URLs is the value of SpeedServerPort.
    EXPECT_EQ(DownloadUrlFor("10.1.1.1", SpeedServerPort), "http://10.1.1.1:12347/shmfile/2000");
    EXPECT_EQ(UploadUrlFor("10.1.1.1", SpeedServerPort), "http://10.1.1.1:12347/upload");
    // A 300-character host produces a URL of ServerUrlSize - 1 characters, which leaves room for
    // the terminator.
    std::string longHost(300, 'h');
    EXPECT_EQ(DownloadUrlFor(longHost, SpeedServerPort).size(), ServerUrlSize - 1);
}

// Indexes 0 to 20 hold the 21 cities, and index 21 is the empty entry that ends the table.
TEST(ServerChoice, CityTableEndsWithAnEmptyEntry) {
    EXPECT_STREQ(CityNames[0], "深圳");
    EXPECT_STREQ(CityNames[20], "云浮");
    EXPECT_STREQ(CityNames[21], "");
}

// An empty field is no value and passes on either side. The download value is checked first, so
// "0"/"0" and "12345678"/"0" report the download.
TEST(ServerChoice, BandwidthChecksOfTheSettingsDialog) {
    struct Case {
        const char* down;
        const char* up;
        BandwidthCheck check;
    } cases[] = {
        {"", "", BandwidthOk},
        {"100", "20", BandwidthOk},
        {"0.5", "", BandwidthOk},
        {"0", "20", BandwidthBadDown},
        {"-5", "20", BandwidthBadDown},
        {"abc", "20", BandwidthBadDown},
        {"0", "0", BandwidthBadDown},
        {"100", "0", BandwidthBadUp},
        {"", "x", BandwidthBadUp},
        {"1e400", "20", BandwidthBadDown},
        {"100", "nan", BandwidthBadUp},
        {"12345678", "0", BandwidthBadDown},
        {"100", "12345678", BandwidthBadUp},
        {"", "-1e400", BandwidthBadUp},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckBandwidths(c.down, c.up), c.check) << c.down << "/" << c.up;
    EXPECT_STREQ(BandwidthMessage(BandwidthBadDown), "请输入有效的下行带宽数值");
    EXPECT_STREQ(BandwidthMessage(BandwidthBadUp), "请输入有效的上行带宽数值");
    // Seven characters fit the field and eight do not.
    EXPECT_TRUE(FitsBandwidthField("1000000"));
    EXPECT_FALSE(FitsBandwidthField("10000000"));
}

// Read as C reads numbers, whatever the runtime's atof makes of the names.
TEST(ServerChoice, InfiniteAndNotANumberAreNoBandwidths) {
    // Infinities, not-a-number and overflowing exponents fail in any case and with either sign.
    // Text that reads as no number, such as "abc" or "n", counts as finite.
    for (const char* text : {"nan", "NaN", " -inf", "+Infinity", "1e400", "-1e400"})
        EXPECT_FALSE(ReadsAsFinite(text)) << text;
    for (const char* text : {"", "100", "0", "abc", "1e300", "n"})
        EXPECT_TRUE(ReadsAsFinite(text)) << text;
}

// A null host and a name under the reserved .invalid domain both fail. A literal address and
// localhost both give 127.0.0.1.
TEST(ServerChoice, ResolveHostGivesADottedAddress) {
    char out[16] = "unchanged";
    EXPECT_FALSE(ResolveHost(nullptr, out));
    EXPECT_TRUE(ResolveHost("127.0.0.1", out));
    EXPECT_STREQ(out, "127.0.0.1");
    EXPECT_TRUE(ResolveHost("localhost", out));
    EXPECT_STREQ(out, "127.0.0.1");
    EXPECT_FALSE(ResolveHost("no-such-host.invalid", out));
}

// The formatted version is major.minor.build, and the revision 2203 is left out.
TEST(ModuleInfo, VersionAndFolder) {
    FileVersion version;
    version.major = 2;
    version.minor = 2;
    version.build = 2;
    version.revision = 2203;
    EXPECT_EQ(FormatVersion(version), "2.2.2");
    EXPECT_EQ(FormatVersion(FileVersion()), "0.0.0");
    // This executable carries the program's version resource.
    EXPECT_EQ(FormatVersion(ReadFileVersion()), RATEPROBE_VERSION_TEXT);

    // The cut is at the last separator of either kind. A path with no separator comes back
    // unchanged.
    EXPECT_EQ(DirectoryOf("C:\\a\\b\\rateprobe.exe"), "C:\\a\\b");
    EXPECT_EQ(DirectoryOf("/a/b/rateprobe.exe"), "/a/b");
    EXPECT_EQ(DirectoryOf("rateprobe.exe"), "rateprobe.exe");
    // "誠" is 0xD5 0x5C in code page 936: its trail byte is no separator.
    EXPECT_EQ(DirectoryOf("C:\\a\\誠.exe"), "C:\\a");
    EXPECT_EQ(DirectoryOf("C:\\誠\\rateprobe.exe"), "C:\\誠");
    EXPECT_EQ(DirectoryOf("誠"), "誠");
    // The test executable runs from a folder whose path contains "tests".
    EXPECT_NE(ModuleDirectory().find("tests"), std::string::npos);
}

}  // namespace
