// A test that failed, as a subscriber meets it: the main window runs whole
// tests against speed-test servers on loopback that refuse, stall, reset,
// cut the upload, trickle or answer with an error page
// (tests/fixtures/badservers), and the result page, its advice and the
// results the web service receives say what failed, never a measured 0. The
// account retry after too many failed lookups, and bandwidths that are not
// bandwidths.
#include "UICommon.h"

#include "UILabel.h"

#include "MainWindowFixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace ProbeUI;

namespace {

// The results the web service received for an account, both copies.
std::vector<std::string> ResultsOf(const char* account) {
    std::vector<std::string> found;
    for (const webfixture::Request& r : webfixture::Requests())
        if (r.target.find("/proxy_result") == 0 &&
            r.target.find(std::string("&account=") + account + "&") != std::string::npos)
            found.push_back(r.target);
    return found;
}

size_t LookupsAsked() {
    size_t count = 0;
    for (const webfixture::Request& r : webfixture::Requests())
        count += r.target.find("/getServerIps.php?") == 0;
    return count;
}

struct ServerCase {
    const char* name;
    const char* server;  // the speed-test server the answer names (port 12347)
    const char* speed;   // the result page's rates, or the start of them
    const char* comment;
    const char* failureValue;
    bool downloadMeasured;
};

const ServerCase kServers[] = {
    {"Refuses", "127.0.0.3", "无法连接测速服务器", "请检查网络连接后重新测速",
     "download-noconnect,upload-noconnect", false},
    {"Answers404", "127.78.0.5", "测速服务器返回错误",
     "测速服务器返回错误 (HTTP 404)，请稍后重新测速", "download-http404,upload-http404", false},
    {"Answers503", "127.78.0.6", "测速服务器返回错误",
     "测速服务器返回错误 (HTTP 503)，请稍后重新测速", "download-http503,upload-http503", false},
    {"ResetsMidDownload", "127.78.0.2", "测速连接被测速服务器中断", "请稍后重新测速",
     "download-cut,upload-cut", false},
    {"Stalls", "127.78.0.1", "测速服务器无响应", "请稍后重新测速",
     "download-stalled,upload-stalled", false},
    {"Trickles", "127.78.0.4", "测速服务器无响应", "请稍后重新测速",
     "download-stalled,upload-stalled", false},
    {"ClosesMidUpload", "127.78.0.3", " Mbps / 上传 被中断", "上传测速被服务器中断，请稍后重新测速",
     "upload-cut", true},
};

void PrintTo(const ServerCase& c, std::ostream* out) {
    *out << c.name;
}

class FailedTest : public MainWindowFixture, public ::testing::WithParamInterface<ServerCase> {};

// Each server: the page names what failed and why in place of a rate and of
// the verdict, a phase that measured shows its rate, and both copies of the
// result reach the web service with failureValue saying what failed and the
// rate fields as they always are.
TEST_P(FailedTest, ThePageAndTheOperatorSayWhatFailed) {
    const ServerCase& c = GetParam();
    const std::string account = std::string("fail-") + c.name;
    ASSERT_TRUE(OpenFor(account.c_str(), c.server, "100", "20"));
    Click("bt_start_speed");
    ASSERT_EQ(Page("switch"), 1);
    ASSERT_TRUE(WaitForTheEnd(60000));

    const std::string speed = Text("result_speed");
    if (c.downloadMeasured) {
        EXPECT_EQ(speed.find("下载 "), 0u) << speed;
        EXPECT_NE(speed.find(c.speed), std::string::npos) << speed;
        EXPECT_EQ(speed.find("下载 0.00"), std::string::npos) << speed;
    } else {
        EXPECT_EQ(speed, c.speed);
    }
    EXPECT_EQ(speed.find("上传 0.00"), std::string::npos) << speed;
    EXPECT_EQ(Text("result_comment"), c.comment);
    EXPECT_EQ(Text("result_bw"), "下行 100Mbps / 上行 20Mbps");

    ASSERT_TRUE(
        winharness::PumpUntil([&] { return ResultsOf(account.c_str()).size() == 2; }, 10000));
    for (const std::string& target : ResultsOf(account.c_str())) {
        EXPECT_NE(target.find(std::string("&failureValue=") + c.failureValue + "&"),
                  std::string::npos)
            << target;
        EXPECT_NE(target.find("&uploadSpeed=0.00"), std::string::npos) << target;
        EXPECT_EQ(target.find("&DownloadSpeed=0.0&") == std::string::npos, c.downloadMeasured)
            << target;
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, FailedTest, ::testing::ValuesIn(kServers),
                         [](const ::testing::TestParamInfo<ServerCase>& info) {
                             return std::string(info.param.name);
                         });

using FailureTexts = MainWindowFixture;

// The width of text in the font of a label, as the window's DC draws it.
int TextWidth(UIFrame& frame, CControlUI* label, const std::string& text) {
    auto* asLabel = static_cast<CLabelUI*>(label->GetInterface("Label"));
    HDC dc = GetDC(frame.GetHWND());
    HGDIOBJ old = SelectObject(dc, frame.GetManager().GetFont(asLabel->GetFont()));
    SIZE size = {};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(frame.GetHWND(), dc);
    return size.cx;
}

// Whatever failed, in either phase or both, the rates and the words in
// place of the verdict fit their labels on the result page.
TEST_F(FailureTexts, EveryOneFitsItsLabel) {
    Open();
    CurrentJob.downloadMbps = 1.0;
    CurrentJob.uploadMbps = 1.0;
    PostMessageA(frame->GetHWND(), WM_MEASUREPROGRESS, 64, 0);
    winharness::PumpMessages(300);
    ASSERT_EQ(Page("switch"), 2);
    CControlUI* speed = frame->GetManager().FindControl("result_speed");
    CControlUI* comment = frame->GetManager().FindControl("result_comment");
    ASSERT_TRUE(speed && comment);
    const int speedRoom = speed->GetPos().right - speed->GetPos().left - 8;
    const int commentRoom = comment->GetPos().right - comment->GetPos().left - 8;
    const PhaseOutcome outcomes[] = {{PhaseMeasured, 0},
                                     {PhaseNotConnected, 0},
                                     {PhaseHttpError, 503},
                                     {PhaseStalled, 0},
                                     {PhaseCut, 0}};
    for (const PhaseOutcome& down : outcomes)
        for (const PhaseOutcome& up : outcomes) {
            const TestOutcome outcome = {down, up};
            const std::string rates = ResultSpeedText(MaxShownMbps, MaxShownMbps, outcome);
            const std::string words = FailureText(outcome);
            EXPECT_LE(TextWidth(*frame, speed, rates), speedRoom) << rates;
            EXPECT_LE(TextWidth(*frame, comment, words), commentRoom) << words;
        }
}

using AccountRetry = MainWindowFixture;

// With the web service down, five failed lookups in a row hold the retry
// back for its pause, and the panel says why; after the pause it may ask
// once more, and holds again when that fails too. A new address brings it
// back at once. With the service back, the retry finds the account.
TEST_F(AccountRetry, WaitsOutItsPauseAndComesBack) {
    ASSERT_TRUE(webfixture::SetAnswer("getServerIps.php", "{}"));
    ASSERT_TRUE(webfixture::SetAnswer("getAccessNum.do", "{}"));
    Open();
    frame->SetLookupRetryPause(2000);
    ASSERT_TRUE(WaitForPage("switchInfo", 2, 12000));
    while (frame->FailedLookups() < 5) {
        ASSERT_TRUE(Enabled("bt_get_account")) << frame->FailedLookups();
        const int before = frame->FailedLookups();
        Click("bt_get_account");
        ASSERT_TRUE(winharness::PumpUntil([&] { return frame->FailedLookups() > before; }, 12000));
    }
    EXPECT_FALSE(Enabled("bt_get_account"));
    EXPECT_EQ(Text("info_retry_wait"), "连续5次失败，2秒后可重试");
    size_t asked = LookupsAsked();
    Click("bt_get_account");
    winharness::PumpMessages(500);
    EXPECT_EQ(LookupsAsked(), asked) << "asked while the retry waits";

    // The pause over, one more lookup; it fails and the retry waits again.
    ASSERT_TRUE(winharness::PumpUntil([&] { return Enabled("bt_get_account"); }, 4000));
    EXPECT_EQ(Text("info_retry_wait"), "");
    Click("bt_get_account");
    ASSERT_TRUE(winharness::PumpUntil([&] { return frame->FailedLookups() == 6; }, 12000));
    EXPECT_EQ(LookupsAsked(), asked + 1);
    EXPECT_FALSE(Enabled("bt_get_account"));
    EXPECT_EQ(Text("info_retry_wait"), "连续6次失败，2秒后可重试");

    // A new address: at once, whatever the pause.
    PostMessageA(frame->GetHWND(), WM_ADDRESSCHANGED, 0, 0);
    winharness::PumpMessages(100);
    EXPECT_TRUE(Enabled("bt_get_account"));
    EXPECT_EQ(Text("info_retry_wait"), "");
    ASSERT_TRUE(winharness::PumpUntil([&] { return frame->FailedLookups() == 1; }, 12000));

    // The service is back: the retry finds the account.
    ASSERT_TRUE(webfixture::SetAnswer("getServerIps.php", Answer("back01", "", "100", "20")));
    ASSERT_TRUE(Enabled("bt_get_account"));
    Click("bt_get_account");
    ASSERT_TRUE(AccountFound());
    EXPECT_EQ(Text("info_acc"), "back01");
    EXPECT_EQ(frame->FailedLookups(), 0);
}

using ContractedBandwidths = MainWindowFixture;

// Bandwidths that are not positive numbers are no bandwidths: the panel
// shows " - ", a test runs with the connection counts of a line without
// bandwidths, the result has no verdict, and none goes to the operator.
TEST_F(ContractedBandwidths, ThatAreNotPositiveNumbersAreAbsent) {
    const struct {
        const char* down;
        const char* up;
        const char* sentDown;  // a downstream bandwidth that is one still goes
    } cases[] = {{"0", "0", ""}, {"-50", "-10", ""}, {"fast", "slow", ""}, {"100", "-10", "100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.down);
        ASSERT_TRUE(webfixture::ResetLane());
        ASSERT_TRUE(OpenFor("bw01", "127.0.0.3", c.down, c.up));
        EXPECT_EQ(Text("info_bw"), " - ");
        // A measured result on such a line gets no verdict.
        CurrentJob.downloadMbps = 95.0;
        CurrentJob.uploadMbps = 9.5;
        PostMessageA(frame->GetHWND(), WM_MEASUREPROGRESS, 64, 0);
        winharness::PumpMessages(100);
        EXPECT_EQ(Text("result_speed"), "下载 95.00 Mbps / 上传 9.50 Mbps");
        EXPECT_EQ(Text("result_comment"), "");
        EXPECT_EQ(Text("result_bw"), "");
        ASSERT_TRUE(winharness::PumpUntil([] { return ResultsOf("bw01").size() == 2; }, 10000))
            << ResultsOf("bw01").size();

        Click("bt_restart_speed");
        Click("bt_start_speed");
        EXPECT_EQ(CurrentJob.downloadConnections, 4);
        EXPECT_EQ(CurrentJob.uploadConnections, 6);
        ASSERT_TRUE(WaitForTheEnd());
        EXPECT_EQ(Text("result_bw"), "");
        ASSERT_TRUE(winharness::PumpUntil([] { return ResultsOf("bw01").size() == 4; }, 10000))
            << ResultsOf("bw01").size();
        for (const std::string& target : ResultsOf("bw01")) {
            EXPECT_NE(target.find(std::string("&BandWidth=") + c.sentDown + "&"), std::string::npos)
                << target;
            EXPECT_NE(target.find("&uploadBandWidth=&"), std::string::npos) << target;
        }
        DestroyWindow(frame->GetHWND());
        winharness::PumpMessages(50);
    }
}

}  // namespace
