// The main window in real windows under Xvfb, built from the program's own
// skin archive (this executable carries the program's resources), against
// the loopback web service (its lane set by WebFixture) and the nginx
// speed-test server: the account answer and the servers it chooses, the
// failed lookups, the worker reports, the keys and commands; one whole test
// from the start to the uploaded result; and the program itself, started
// twice, for the single instance.
#include "UICommon.h"

#include "UIContainer.h"
#include "UIControl.h"
#include "UILabel.h"
#include "UIManager.h"
#include "UIProgress.h"
#include "UITabLayout.h"

#include "UIFrame.h"

#include "AppTestSupport.h"
#include "MainWindowFixture.h"

#include "LoopbackFixtures.h"
#include "WebFixture.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace ProbeUI;

namespace {

using MainWindow = MainWindowFixture;

TEST_F(MainWindow, AnAccountAnswerFillsTheAccountAndChoosesTheServers) {
    ASSERT_TRUE(webfixture::SetAnswer(
        "getServerIps.php", Answer("acc001", "127.0.0.1,10.9.9.9,10.9.9.8", "100", "20")));
    Open();
    ASSERT_NE(Tab("switch"), nullptr);
    EXPECT_EQ(Page("switch"), 0);
    ASSERT_TRUE(AccountFound());
    EXPECT_STREQ(frame->Account().account, "acc001");
    EXPECT_EQ(frame->FailedLookups(), 0);
    EXPECT_EQ(Text("info_acc"), "acc001");
    EXPECT_EQ(Text("info_city"), "深圳");
    EXPECT_EQ(Text("name_acc"), "账户：");
    EXPECT_EQ(Text("info_bw"), "100/20 Mbps");
    EXPECT_EQ(Text("info_ip"), "127.0.0.1");
    EXPECT_EQ(Text("perf_serv"), "服务器 127.0.0.1");
    EXPECT_FALSE(Enabled("bt_get_account"));
    // The first item of the answer's list, and the secondary host as second server.
    EXPECT_STREQ(frame->DownloadUrl(), "http://127.0.0.1:12347/shmfile/2000");
    EXPECT_STREQ(frame->DownloadUrl2(), "http://127.0.0.2:12347/shmfile/2000");
    EXPECT_STREQ(CurrentResult.account, "acc001");
    EXPECT_STREQ(CurrentResult.bandwidthDown, "100");
    EXPECT_STREQ(CurrentResult.version, RATEPROBE_VERSION_TEXT);
}

TEST_F(MainWindow, AnswersWithoutAnAccountAreCountedAndSetTheDefaultServer) {
    ASSERT_TRUE(webfixture::SetAnswer("getServerIps.php", "{}"));
    ASSERT_TRUE(webfixture::SetAnswer("getAccessNum.do", "{}"));
    Open();
    ASSERT_TRUE(WaitForPage("switchInfo", 2, 12000));
    EXPECT_EQ(frame->FailedLookups(), 1);
    EXPECT_STREQ(frame->DownloadUrl(), "http://127.0.0.1:12347/shmfile/2000");
    EXPECT_STREQ(frame->DownloadUrl2(), "");

    // Hostile or broken answers count as failures too, and never stop the window.
    const char* answers[] = {"", "{\"account\":", "[[[[[[[[", "{\"account\":null}"};
    for (const char* text : answers)
        PostMessageA(frame->GetHWND(), WM_SERVERANSWER,
                     reinterpret_cast<WPARAM>(new std::string(text)), 0);
    winharness::PumpMessages(100);
    EXPECT_EQ(frame->FailedLookups(), 5);
    EXPECT_EQ(Page("switchInfo"), 2);
    // After five in a row the banner no longer retries.
    EXPECT_FALSE(Enabled("bt_get_account"));
    size_t before = webfixture::Requests().size();
    Click("bt_get_account");
    winharness::PumpMessages(500);
    EXPECT_EQ(webfixture::Requests().size(), before);

    // One answer with an account starts the count again.
    PostMessageA(frame->GetHWND(), WM_SERVERANSWER,
                 reinterpret_cast<WPARAM>(new std::string(Answer("acc002", "", "50", "5"))), 0);
    winharness::PumpMessages(100);
    EXPECT_EQ(frame->FailedLookups(), 0);
    EXPECT_EQ(Page("switchInfo"), 1);
    EXPECT_STREQ(frame->DownloadUrl2(), "");
}

TEST_F(MainWindow, ALeasedLineShowsItsNameAndTheCityAsLeased) {
    ASSERT_TRUE(webfixture::SetAnswer(
        "getServerIps.php", std::string("{\"cirName\":\"ZX-0001\",\"city\":\"") + u8"广州" +
                                "\",\"bandwidthDown\":\"1000\",\"bandwidthUp\":\"1000\"}"));
    Open();
    ASSERT_TRUE(AccountFound());
    EXPECT_EQ(Text("info_acc"), "ZX-0001");
    EXPECT_EQ(Text("name_acc"), "接入号");
    EXPECT_EQ(Text("info_city"), "广州 - 专线");
    EXPECT_STREQ(CurrentResult.cirName, "ZX-0001");
}

TEST_F(MainWindow, EscapeDoesNothingAndCommand250Closes) {
    Open();
    HWND hwnd = frame->GetHWND();
    PostMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(hwnd, WM_KEYDOWN, VK_RETURN, 0);
    winharness::PumpMessages(200);
    EXPECT_TRUE(IsWindow(hwnd));

    ShowWindow(hwnd, SW_MINIMIZE);
    PostMessageA(hwnd, WM_COMMAND, 251, 0);
    winharness::PumpMessages(200);
    EXPECT_FALSE(IsIconic(hwnd));

    // A notification code in the high word makes it another command.
    PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(250, 1), 0);
    winharness::PumpMessages(200);
    EXPECT_TRUE(IsWindow(hwnd));
    PostMessageA(hwnd, WM_COMMAND, 250, 0);
    EXPECT_TRUE(winharness::PumpUntil([&] { return !IsWindow(hwnd); }, 3000));
}

TEST_F(MainWindow, RateReportsFillTheRateLogAndTheFinalReportShowsTheResult) {
    Open();
    memset(CurrentResult.downloadSamples, 0, sizeof CurrentResult.downloadSamples);
    memset(CurrentResult.uploadSamples, 0, sizeof CurrentResult.uploadSamples);
    HWND hwnd = frame->GetHWND();
    PostMessageA(hwnd, WM_MEASUREPROGRESS, 16, 12345);
    PostMessageA(hwnd, WM_MEASUREPROGRESS, 48, 99999);  // not a report the window shows
    PostMessageA(hwnd, WM_MEASUREPROGRESS, 32, 2500);
    winharness::PumpMessages(100);
    EXPECT_EQ(Text("tips_curr_speed"), "即时上传速度: 2.50 Mbps");
    EXPECT_STREQ(CurrentResult.downloadSamples, "12.3|");
    EXPECT_STREQ(CurrentResult.uploadSamples, "2.5|");
    EXPECT_EQ(Page("switch"), 0);

    PostMessageA(hwnd, WM_MEASUREPROGRESS, 16, 12345);
    winharness::PumpMessages(100);
    EXPECT_EQ(Text("tips_curr_speed"), "即时下载速度: 12.35 Mbps");

    // The ping thread's reports; 0 leaves the delay as it is.
    SendMessageA(hwnd, WM_PINGREPLY, 23, 0);
    EXPECT_EQ(Text("perf_delay"), "时延  23毫秒");
    SendMessageA(hwnd, WM_PINGMEAN, 0, 0);
    EXPECT_EQ(Text("perf_delay"), "时延  23毫秒");

    CurrentJob.downloadMbps = 1.0;
    CurrentJob.uploadMbps = 2.0;
    PostMessageA(hwnd, WM_MEASUREPROGRESS, 64, 0);
    winharness::PumpMessages(100);
    EXPECT_EQ(Page("switch"), 2);
    EXPECT_EQ(Text("result_speed"), "下载 1.00 Mbps / 上传 2.00 Mbps");
    EXPECT_EQ(CurrentResult.downloadMbps, 1.0);
    EXPECT_EQ(CurrentResult.uploadMbps, 2.0);
}

TEST_F(MainWindow, EscapeDoesNothingOnTheStartButtonAfterTheRestartButton) {
    Open();
    HWND hwnd = frame->GetHWND();
    CurrentJob.downloadMbps = 1.0;
    CurrentJob.uploadMbps = 2.0;
    PostMessageA(hwnd, WM_MEASUREPROGRESS, 64, 0);
    PumpLikeTheProgram(100);
    ASSERT_EQ(Page("switch"), 2);
    Click("bt_restart_speed");
    ASSERT_EQ(Page("switch"), 0);
    CControlUI* start = frame->GetManager().FindControl("bt_start_speed");
    ASSERT_NE(start, nullptr);
    start->SetFocus();
    ASSERT_EQ(frame->GetManager().GetFocus(), start);

    PostKey(hwnd, VK_ESCAPE);
    PumpLikeTheProgram(300);
    EXPECT_EQ(Page("switch"), 0);
    EXPECT_FALSE(frame->TestRunning());
    EXPECT_TRUE(IsWindow(hwnd));
}

// A gigabit line's start waits on the adapter notice, whose own loop lets
// the window's clicks and keys through. Whatever is pressed meanwhile
// (Return on the start button the click has focused, the download tab,
// Return again, the start button's place), the one start makes one notice,
// one test and one uploaded result.
TEST_F(MainWindow, OneStartMakesOneTestWhateverIsPressedWhileTheNoticeWaits) {
    // Nothing listens on 127.0.0.3: the test ends within seconds.
    ASSERT_TRUE(OpenFor("giga01", "127.0.0.3", "2000", "100"));
    HWND hwnd = frame->GetHWND();
    POINT tab = ControlMiddle(frame->GetManager(), "op_speed");
    POINT start = ControlMiddle(frame->GetManager(), "bt_start_speed");
    MessageBoxCloser notices("2000M测速启用网卡", 1000, [=] {
        PostKey(hwnd, VK_RETURN);
        winharness::PostClick(hwnd, tab.x, tab.y, true);
        PostKey(hwnd, VK_RETURN);
        winharness::PostClick(hwnd, start.x, start.y, true);
    });
    Click("bt_start_speed");
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_EQ(CurrentJob.downloadConnections, 16);
    // A second test would have started with the first and ended beside it.
    EXPECT_TRUE(winharness::PumpUntil([] { return UploadsOf("giga01") >= 1; }, 10000));
    winharness::PumpMessages(2000);
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(UploadsOf("giga01"), 1u);
}

// The start button's tooltip goes with the start page: it does not cover
// the progress page until the pointer moves.
TEST_F(MainWindow, TheStartTooltipGoesWithTheStartPage) {
    ASSERT_TRUE(OpenFor("tip01", "127.0.0.3", "100", "20"));
    HWND hwnd = frame->GetHWND();
    POINT start = ControlMiddle(frame->GetManager(), "bt_start_speed");
    // The pointer itself rests there, its own moves all arrived, so neither
    // a leave nor a late move ends the hover by chance.
    POINT screen = start;
    ClientToScreen(hwnd, &screen);
    SetCursorPos(screen.x, screen.y);
    winharness::PumpMessages(500);
    winharness::SendMouse(hwnd, WM_MOUSEMOVE, start.x, start.y);
    winharness::SendMouse(hwnd, WM_MOUSEHOVER, start.x, start.y);
    HWND tip = frame->GetManager().GetTooltipWindow();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(IsWindowVisible(tip));

    winharness::PostMouse(hwnd, WM_LBUTTONDOWN, start.x, start.y, MK_LBUTTON);
    winharness::PostMouse(hwnd, WM_LBUTTONUP, start.x, start.y);
    winharness::PumpMessages(200);
    ASSERT_EQ(Page("switch"), 1);
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_TRUE(WaitForTheEnd());
}

// While the account is looked up the loading picture turns: its pixels
// change from one frame to the next.
TEST_F(MainWindow, TheLoadingPictureIsAnimated) {
    ASSERT_TRUE(webfixture::SetAnswer("getServerIps.php", Answer("gif01", "", "100", "20"), 2500));
    Open();
    winharness::PumpMessages(200);
    ASSERT_EQ(Page("switchInfo"), 0);
    CControlUI* loading = frame->GetManager().FindControl("info_loading");
    ASSERT_NE(loading, nullptr);
    RECT rc = loading->GetPos();
    ASSERT_EQ(rc.right - rc.left, 48);

    // Eight frames of 100 ms: a picture read every 100 ms shows several.
    std::vector<std::vector<COLORREF>> frames;
    for (int i = 0; i < 8 && Page("switchInfo") == 0; ++i) {
        std::vector<COLORREF> pixels = ReadPixels(frame->GetHWND(), rc);
        if (std::find(frames.begin(), frames.end(), pixels) == frames.end())
            frames.push_back(pixels);
        winharness::PumpMessages(100);
    }
    EXPECT_GE(frames.size(), 3u);
    // Each is a picture in the skin's teal on white, not an empty square.
    for (const std::vector<COLORREF>& pixels : frames) EXPECT_GT(CountNear(pixels, kTeal, 30), 20u);
}

// After a lookup the side panel is one column: every row starts at one
// left edge, each follows the last without a hole (one divider between the
// account and the computer), the delay row has a text before any ping, and
// the retry button is gone with the failure page.
TEST_F(MainWindow, TheSidePanelIsOneColumnWithoutHoles) {
    ASSERT_TRUE(webfixture::SetAnswer("getServerIps.php", Answer("acc003", "", "100", "20")));
    Open();
    EXPECT_EQ(Text("perf_delay"), "时延  --");
    ASSERT_TRUE(AccountFound());
    winharness::PumpMessages(100);
    const char* rows[] = {"info_city",    "name_acc",     "info_bw",        "info_ip",
                          "perf_serv",    "perf_delay",   "perf_wan_speed", "perf_wan_info",
                          "perf_cpuinfo", "perf_cpuload", "perf_meminfo",   "perf_memfree"};
    RECT last = {};
    int gaps = 0;
    for (const char* name : rows) {
        CControlUI* row = frame->GetManager().FindControl(name);
        ASSERT_NE(row, nullptr) << name;
        RECT rc = row->GetPos();
        EXPECT_EQ(rc.bottom - rc.top, 26) << name;
        if (last.bottom != 0) {
            EXPECT_EQ(rc.left, last.left) << name;
            EXPECT_GE(rc.top, last.bottom) << name;
            if (rc.top > last.bottom) {
                ++gaps;
                EXPECT_LE(rc.top - last.bottom, 24) << name;
            }
        }
        EXPECT_FALSE(Text(name).empty()) << name;
        last = rc;
    }
    EXPECT_EQ(gaps, 1);
    // Nothing of the retry button is left where the account shows.
    CControlUI* retry = frame->GetManager().FindControl("bt_get_account");
    RECT at = retry->GetPos();
    POINT middle = {(at.left + at.right) / 2, (at.top + at.bottom) / 2};
    EXPECT_NE(frame->GetManager().FindControl(middle), retry);
}

// What a label of the window needs to show its words whole in its font,
// as the window's DC measures them.
SIZE TextSize(CManagerUI& manager, CControlUI* control) {
    CLabelUI* label = static_cast<CLabelUI*>(control->GetInterface("Label"));
    HWND hwnd = manager.GetHostWindow();
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, manager.GetFont(label->GetFont()));
    const std::string text = control->GetText().GetData();
    RECT rc = {0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rc,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

// Every control shown on a page lies inside the page's box (which clips
// it), and every label's words fit its own rectangle less its padding.
void ExpectPageShowsItsWordsWhole(CManagerUI& manager, CTabLayoutUI* tab, const char* what) {
    UpdateWindow(manager.GetHostWindow());
    const RECT box = tab->GetPos();
    std::vector<CControlUI*> todo = {tab->GetItemAt(tab->GetCurSel())};
    int labels = 0;
    while (!todo.empty()) {
        CControlUI* control = todo.back();
        todo.pop_back();
        if (control == nullptr || !control->IsVisible())
            continue;
        const RECT rc = control->GetPos();
        const std::string name = std::string(what) + ": " + control->GetClassName() + " \"" +
                                 control->GetName().GetData() + "\" \"" +
                                 control->GetText().GetData() + "\"";
        EXPECT_TRUE(rc.left >= box.left && rc.right <= box.right && rc.top >= box.top &&
                    rc.bottom <= box.bottom)
            << name << " runs " << rc.left << "," << rc.top << "-" << rc.right << "," << rc.bottom
            << " in a box " << box.left << "," << box.top << "-" << box.right << "," << box.bottom;
        if (control->GetInterface("Label") != nullptr && !control->GetText().IsEmpty()) {
            ++labels;
            const RECT padding =
                static_cast<CLabelUI*>(control->GetInterface("Label"))->GetTextPadding();
            const SIZE needs = TextSize(manager, control);
            EXPECT_LE(needs.cx, rc.right - rc.left - padding.left - padding.right) << name;
            EXPECT_LE(needs.cy, rc.bottom - rc.top - padding.top - padding.bottom) << name;
        }
        if (auto* items = static_cast<IContainerUI*>(control->GetInterface("IContainer")))
            for (int i = 0; i < items->GetCount(); ++i) todo.push_back(items->GetItemAt(i));
    }
    EXPECT_GT(labels, 0) << what << ": no words on the page";
}

// The account box on each of its pages, with the longest texts the program
// writes there: the lookup running, a leased line's account, and the retry
// waiting after five failed lookups in a row. Nothing is cut.
TEST_F(MainWindow, EachPageOfTheAccountBoxShowsItsWordsWhole) {
    // The answer comes late, so the lookup's own page is seen first.
    ASSERT_TRUE(webfixture::SetAnswer(
        "getServerIps.php",
        std::string("{\"cirName\":\"ZX-075512345678\",\"city\":\"") + u8"潮州" +
            "\",\"localIp\":\"255.255.255.255\",\"bandwidthDown\":\"1000000\","
            "\"bandwidthUp\":\"1000000\"}",
        2000));
    Open();
    winharness::PumpMessages(300);
    CTabLayoutUI* box = Tab("switchInfo");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(Page("switchInfo"), 0);
    ExpectPageShowsItsWordsWhole(frame->GetManager(), box, "looking up");

    // An earlier test's lookup may still answer first: this one's answer is
    // waited for.
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text("info_acc") == "ZX-075512345678"; }, 8000));
    ASSERT_EQ(Page("switchInfo"), 1);
    ASSERT_EQ(Text("info_city"), "潮州 - 专线");
    ExpectPageShowsItsWordsWhole(frame->GetManager(), box, "a leased line");

    for (int i = 0; i < 5; ++i)
        PostMessageA(frame->GetHWND(), WM_SERVERANSWER,
                     reinterpret_cast<WPARAM>(new std::string("{}")), 0);
    winharness::PumpMessages(300);
    ASSERT_EQ(Page("switchInfo"), 2);
    ASSERT_EQ(Text("info_retry_wait"), "连续5次失败，1分钟后可重试");
    ExpectPageShowsItsWordsWhole(frame->GetManager(), box, "five failed lookups");
}

// The longest rate text the program can show stays inside its label on the
// result page: no ink at its edges, ink on both sides of its middle.
TEST_F(MainWindow, TheLongestResultTextFitsItsLabel) {
    Open();
    HWND hwnd = frame->GetHWND();
    CurrentJob.downloadMbps = 1e12;  // shown as the largest rate there is
    CurrentJob.uploadMbps = 1e12;
    PostMessageA(hwnd, WM_MEASUREPROGRESS, 64, 0);
    winharness::PumpMessages(300);
    ASSERT_EQ(Text("result_speed"), "下载 2147483.65 Mbps / 上传 2147483.65 Mbps");
    CControlUI* label = frame->GetManager().FindControl("result_speed");
    RECT rc = label->GetPos();
    const int width = rc.right - rc.left;
    std::vector<COLORREF> pixels = ReadPixels(hwnd, rc);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width * (rc.bottom - rc.top)));
    // Ink: the text's orange (240,128,40), against the page's pale background.
    int left = width, right = -1;
    for (size_t i = 0; i < pixels.size(); ++i) {
        COLORREF c = pixels[i];
        if (GetRValue(c) > 180 && GetBValue(c) < 150 && GetGValue(c) < 200) {
            left = std::min(left, static_cast<int>(i % width));
            right = std::max(right, static_cast<int>(i % width));
        }
    }
    EXPECT_LT(left, width / 4) << "the text is drawn";
    EXPECT_GT(right, width * 3 / 4);
    EXPECT_GE(left, 4);
    EXPECT_LE(right, width - 5);
}

// The side panel is filled as the window is created, but for the processor
// load: its 100 ms sample would hold up the first paint, so it is taken on a
// worker and its label follows.
TEST_F(MainWindow, TheSidePanelIsFilledAtOnceAndTheLoadFollows) {
    Open();
    EXPECT_EQ(Text("perf_cpuinfo").find("CPU   "), 0u) << Text("perf_cpuinfo");
    EXPECT_EQ(Text("perf_meminfo").find("内存  "), 0u) << Text("perf_meminfo");
    EXPECT_EQ(Text("perf_memfree").find("空闲  "), 0u) << Text("perf_memfree");
    EXPECT_EQ(Text("perf_wan_speed").find("网卡  "), 0u) << Text("perf_wan_speed");
    EXPECT_EQ(Text("perf_wan_info").find("类型  "), 0u) << Text("perf_wan_info");
    EXPECT_EQ(Text("perf_cpuload"), "") << "creation waited for the load sample";
    EXPECT_TRUE(
        winharness::PumpUntil([&] { return Text("perf_cpuload").find("负载  ") == 0; }, 3000))
        << Text("perf_cpuload");
}

// The ping goes to the web service's host, whatever port the service
// listens on (the fixture's is "127.77.0.n:12443").
TEST_F(MainWindow, TheDelayRowShowsThePingOfAWebServiceWithAPort) {
    Open();
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            std::string delay = Text("perf_delay");
            return delay.find("时延  ") == 0 && delay.find("毫秒") != std::string::npos;
        },
        20000))
        << Text("perf_delay");
}

// What a test shows as it runs and ends, against a server that refuses
// every connection (the test ends within seconds).
using WhatATestShows = MainWindowFixture;

// Bandwidths answered as infinite or not-a-number are none: shown as
// absent, with the connection counts of a line without bandwidths and no
// gigabit notice, and neither shown nor uploaded with the result.
TEST_F(WhatATestShows, BandwidthsThatAreNoNumbersAreAbsent) {
    ASSERT_TRUE(OpenFor("raw01", "127.0.0.3", "1e400", "nan"));
    EXPECT_EQ(Text("info_bw"), " - ");

    MessageBoxCloser notices("2000M测速启用网卡");
    Click("bt_start_speed");
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_EQ(notices.count(), 0);
    EXPECT_EQ(CurrentJob.downloadConnections, 4);
    EXPECT_EQ(CurrentJob.uploadConnections, 6);
    EXPECT_EQ(Text("result_bw"), "");
    ASSERT_TRUE(winharness::PumpUntil([] { return UploadsOf("raw01") == 1; }, 10000));
    for (const webfixture::Request& r : webfixture::Requests())
        if (r.target.find("/proxy_result.php?") == 0) {
            EXPECT_NE(r.target.find("&BandWidth=&"), std::string::npos) << r.target;
            EXPECT_NE(r.target.find("&uploadBandWidth=&"), std::string::npos) << r.target;
        }
}

// While a test runs, the download tab leads back to its progress page, not
// to a start page whose start would do nothing; after it, to the start
// page, where a start starts the next test.
TEST_F(WhatATestShows, DuringATestTheDownloadTabShowsTheRunningTest) {
    ASSERT_TRUE(OpenFor("tab01", "127.0.0.3", "100", "20"));
    Click("bt_start_speed");
    ASSERT_EQ(Page("switch"), 1);
    Click("op_speed");
    EXPECT_EQ(Page("switch"), 1);

    ASSERT_TRUE(WaitForTheEnd());
    Click("op_speed");
    EXPECT_EQ(Page("switch"), 0);
    Click("bt_start_speed");
    EXPECT_EQ(Page("switch"), 1);
    EXPECT_TRUE(WaitForTheEnd());
}

// One whole test: start, progress by the clock, the engine's final report,
// the result page and the upload the web service records.
using MeasurementRoad = MainWindowFixture;

TEST_F(MeasurementRoad, RunsToTheUploadedResult) {
    ASSERT_TRUE(
        webfixture::SetAnswer("getServerIps.php", Answer("road01", "127.0.0.1", "100", "20")));
    Open();
    ASSERT_TRUE(AccountFound());
    HWND hwnd = frame->GetHWND();

    Click("bt_start_speed");
    EXPECT_EQ(Page("switch"), 1);
    EXPECT_TRUE(frame->TestRunning());
    EXPECT_EQ(CurrentJob.downloadConnections, 4);
    EXPECT_EQ(CurrentJob.uploadConnections, 1);
    EXPECT_STREQ(CurrentJob.downloadUrl, "http://127.0.0.1:12347/shmfile/2000");

    // The progress moves by the clock, on the window's thread.
    EXPECT_TRUE(
        winharness::PumpUntil([&] { return Text("tips_curr_proc") == "下载测速进度:10%"; }, 5000));
    // A second start while the test runs is ignored: the records stay the test's.
    frame->StartMeasurement();
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return Text("tips_curr_proc").find("上传测速进度:") == 0; }, 25000));

    ASSERT_TRUE(WaitForPage("switch", 2, 60000));
    EXPECT_GT(CurrentJob.downloadMbps, 0.0);
    EXPECT_GT(CurrentJob.uploadMbps, 0.0);
    EXPECT_EQ(CurrentResult.downloadMbps, CurrentJob.downloadMbps);
    EXPECT_NE(CurrentResult.downloadSamples[0], '\0');
    EXPECT_STREQ(CurrentResult.bandwidthDown, "100");
    EXPECT_EQ(Text("result_bw"), "下行 100Mbps / 上行 20Mbps");
    EXPECT_NE(Text("result_speed").find("下载 "), std::string::npos);
    EXPECT_NE(Text("result_comment"), "");

    EXPECT_TRUE(winharness::PumpUntil([] { return UploadsOf("road01") == 1; }, 10000));
    EXPECT_TRUE(IsWindow(hwnd));
}

// A server that refuses every connection: the result comes within seconds,
// says that the server could not be reached, and the next test starts from
// it at once.
TEST_F(MeasurementRoad, ANewTestStartsAtOnceAfterAnEarlyResult) {
    // Nothing listens on 127.0.0.3 (the speed-test server has 127.0.0.1 only).
    ASSERT_TRUE(
        webfixture::SetAnswer("getServerIps.php", Answer("refuse01", "127.0.0.3", "100", "20")));
    Open();
    ASSERT_TRUE(AccountFound());
    for (int round = 1; round <= 2; ++round) {
        Click("bt_start_speed");
        ASSERT_EQ(Page("switch"), 1) << round;
        EXPECT_TRUE(frame->TestRunning()) << round;
        ASSERT_TRUE(WaitForPage("switch", 2, 30000)) << round;
        EXPECT_EQ(Text("result_speed"), "无法连接测速服务器");
        EXPECT_EQ(Text("result_comment"), "请检查网络连接后重新测速");
        EXPECT_EQ(Text("result_bw"), "下行 100Mbps / 上行 20Mbps");

        // The progress display ends with the result and changes nothing after it.
        EXPECT_TRUE(winharness::PumpUntil([&] { return !frame->ProgressRunning(); }, 1000));
        EXPECT_TRUE(winharness::PumpUntil([&] { return !frame->TestRunning(); }, 3000));
        std::string progress = Text("tips_curr_proc");
        winharness::PumpMessages(1500);
        EXPECT_EQ(Text("tips_curr_proc"), progress);
        EXPECT_EQ(Page("switch"), 2);
        EXPECT_EQ(Text("result_speed"), "无法连接测速服务器");

        Click("bt_restart_speed");
        EXPECT_EQ(Page("switch"), 0);
    }
    // Each result went up as it was measured.
    EXPECT_TRUE(winharness::PumpUntil([] { return UploadsOf("refuse01") == 2; }, 10000));
    EXPECT_EQ(CurrentResult.downloadMbps, 0.0);
}

// After a test that reached no server, a test that reaches it, on a line
// without bandwidths to judge against, shows its rates and nothing of the
// last test: neither its bandwidths nor its advice.
TEST_F(MeasurementRoad, TheResultPageShowsNothingOfTheLastTest) {
    ASSERT_TRUE(OpenFor("stale01", "127.0.0.3", "100", "20"));
    Click("bt_start_speed");
    ASSERT_TRUE(WaitForTheEnd());
    ASSERT_EQ(Text("result_comment"), "请检查网络连接后重新测速");
    ASSERT_EQ(Text("result_bw"), "下行 100Mbps / 上行 20Mbps");

    const std::string reached = Answer("stale01", "127.0.0.1", "", "");
    ASSERT_TRUE(webfixture::SetAnswer("getServerIps.php", reached));
    PostMessageA(frame->GetHWND(), WM_SERVERANSWER,
                 reinterpret_cast<WPARAM>(new std::string(reached)), 0);
    winharness::PumpMessages(100);
    Click("bt_restart_speed");
    Click("bt_start_speed");
    ASSERT_EQ(Page("switch"), 1);
    ASSERT_TRUE(WaitForTheEnd(60000));
    std::string speed = Text("result_speed");
    EXPECT_EQ(speed.find("下载 "), 0u) << speed;
    EXPECT_NE(speed.find(" Mbps / 上传 "), std::string::npos) << speed;
    EXPECT_EQ(Text("result_comment"), "");
    EXPECT_EQ(Text("result_bw"), "");
}

// A new test's progress page shows the new test's start from the moment it
// shows, not the last test's live rate and progress: on an ordinary line,
// and on a gigabit line while its adapter notice waits.
TEST_F(MeasurementRoad, ANewTestShowsItsOwnStartNotTheLastTestsRate) {
    for (const char* down : {"100", "2000"}) {
        SCOPED_TRACE(down);
        ASSERT_TRUE(OpenFor("fresh01", "127.0.0.3", down, "20"));
        CControlUI* rate = frame->GetManager().FindControl("tips_curr_speed");
        CControlUI* progress = frame->GetManager().FindControl("tips_curr_proc");
        CControlUI* barControl = frame->GetManager().FindControl("bar_process");
        ASSERT_TRUE(rate && progress && barControl);
        auto* bar = static_cast<CProgressUI*>(barControl->GetInterface("Progress"));
        ASSERT_NE(bar, nullptr);
        const std::string firstRate = rate->GetText().GetData();
        const std::string firstProgress = progress->GetText().GetData();
        ASSERT_EQ(firstRate, "即时下载速度...");

        {
            MessageBoxCloser notices("2000M测速启用网卡");
            Click("bt_start_speed");
            ASSERT_TRUE(WaitForTheEnd());
        }
        // The first test left its last live rate and some progress behind.
        ASSERT_NE(std::string(rate->GetText().GetData()), firstRate);
        bar->SetValue(40);
        progress->SetText("下载测速进度:40%");
        Click("bt_restart_speed");

        // The notice's closer reads the page while the notice waits; the
        // window's thread is then in the notice's loop and writes none of it.
        std::string rateDuringNotice, progressDuringNotice;
        int barDuringNotice = -1;
        MessageBoxCloser notices("2000M测速启用网卡", 300, [&] {
            rateDuringNotice = rate->GetText().GetData();
            progressDuringNotice = progress->GetText().GetData();
            barDuringNotice = bar->GetValue();
        });
        Click("bt_start_speed");
        ASSERT_EQ(Page("switch"), 1);
        EXPECT_EQ(std::string(rate->GetText().GetData()), firstRate);
        EXPECT_EQ(std::string(progress->GetText().GetData()), firstProgress);
        EXPECT_EQ(bar->GetValue(), 0);
        if (std::string(down) == "2000") {
            EXPECT_EQ(notices.count(), 1);
            EXPECT_EQ(rateDuringNotice, firstRate);
            EXPECT_EQ(progressDuringNotice, firstProgress);
            EXPECT_EQ(barDuringNotice, 0);
        }
        ASSERT_TRUE(WaitForTheEnd());
        DestroyWindow(frame->GetHWND());
        winharness::PumpMessages(50);
    }
}

// The program itself: a second start brings the first forward and ends.
HWND FindProgramWindow() {
    return FindWindowA("rateprobe", "汀岚网探");
}

bool StartProgram(PROCESS_INFORMATION* process) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    char commandLine[MAX_PATH + 2];
    snprintf(commandLine, sizeof commandLine, "\"%s\"", RATEPROBE_EXE);
    return CreateProcessA(RATEPROBE_EXE, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, process) != 0;
}

// Ends a started copy that is still running when the test leaves, whatever
// the way out, so no copy outlives its test.
struct StartedProgram {
    PROCESS_INFORMATION info = {};
    ~StartedProgram() {
        if (info.hProcess == nullptr)
            return;
        if (WaitForSingleObject(info.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(info.hProcess, 1);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
};

TEST(Program, SecondStartBringsTheFirstForwardAndEnds) {
    ASSERT_EQ(FindProgramWindow(), nullptr) << "a copy of the program is running already";
    StartedProgram first;
    ASSERT_TRUE(StartProgram(&first.info));
    HWND window = nullptr;
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return (window = FindProgramWindow()) != nullptr; }, 15000));
    // The window exists from its creation on; the skin sizes it a moment later.
    RECT rc = {};
    winharness::PumpUntil([&] { return GetWindowRect(window, &rc) && rc.right - rc.left == 750; },
                          5000);
    EXPECT_EQ(rc.right - rc.left, 750);
    EXPECT_EQ(rc.bottom - rc.top, 530);

    // Never a blocking call into the other process: its thread may be busy.
    ShowWindowAsync(window, SW_MINIMIZE);
    ASSERT_TRUE(winharness::PumpUntil([&] { return IsIconic(window) != 0; }, 5000));
    StartedProgram second;
    ASSERT_TRUE(StartProgram(&second.info));
    EXPECT_EQ(WaitForSingleObject(second.info.hProcess, 15000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(second.info.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(winharness::PumpUntil([&] { return !IsIconic(window); }, 3000));
    EXPECT_EQ(FindProgramWindow(), window);

    PostMessageA(window, WM_COMMAND, 250, 0);
    EXPECT_EQ(WaitForSingleObject(first.info.hProcess, 15000), WAIT_OBJECT_0);
    code = 1;
    GetExitCodeProcess(first.info.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

// Whether top-level window a is above b.
bool Above(HWND a, HWND b) {
    for (HWND below = GetWindow(a, GW_HWNDNEXT); below != nullptr;
         below = GetWindow(below, GW_HWNDNEXT))
        if (below == b)
            return true;
    return false;
}

// A second start while the first copy's settings dialog is open brings the
// dialog forward, above its main window, and the keys typed next are the
// dialog's: Escape closes it, and the main window takes input again.
TEST(Program, SecondStartBringsAnOpenDialogForward) {
    ASSERT_EQ(FindProgramWindow(), nullptr) << "a copy of the program is running already";
    const POINT settings = ProgramControlMiddle("setbtn");
    ASSERT_GE(settings.x, 0);
    StartedProgram first;
    ASSERT_TRUE(StartProgram(&first.info));
    HWND window = nullptr;
    ASSERT_TRUE(
        winharness::PumpUntil([&] { return (window = FindProgramWindow()) != nullptr; }, 15000));
    // A click before the first layout finds no button: clicked until it opens.
    HWND dialog = nullptr;
    for (int i = 0; i < 15 && dialog == nullptr; ++i) {
        winharness::PostClick(window, settings.x, settings.y, true);
        winharness::PumpUntil(
            [&] { return (dialog = FindWindowA("UserInfo", "UserInfo")) != nullptr; }, 1000);
    }
    ASSERT_NE(dialog, nullptr) << "the settings dialog did not open";
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindowEnabled(window); }, 3000))
        << "the dialog is not modal";

    // The user is elsewhere, then starts the program again.
    HWND elsewhere = CreateWindowExA(0, "STATIC", "elsewhere", WS_POPUP | WS_VISIBLE, 0, 0, 200,
                                     100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    winharness::ActivateWindow(elsewhere);
    StartedProgram second;
    ASSERT_TRUE(StartProgram(&second.info));
    EXPECT_EQ(WaitForSingleObject(second.info.hProcess, 15000), WAIT_OBJECT_0);
    EXPECT_TRUE(winharness::PumpUntil([&] { return GetForegroundWindow() == dialog; }, 3000))
        << "in front: "
        << (GetForegroundWindow() == window ? "the disabled main window" : "another window");
    EXPECT_TRUE(Above(dialog, window)) << "the main window came up over its dialog";
    // The other process takes the activation in its own time: the keys are
    // the dialog's once its thread gives it the focus.
    GUITHREADINFO keys = {};
    keys.cbSize = sizeof keys;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            return GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &keys) &&
                   keys.hwndFocus != nullptr && GetAncestor(keys.hwndFocus, GA_ROOT) == dialog;
        },
        3000))
        << "the keys are not the dialog's";

    INPUT escape[2] = {};
    for (INPUT& key : escape) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_ESCAPE;
    }
    escape[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, escape, sizeof(INPUT));
    EXPECT_TRUE(winharness::PumpUntil([&] { return !IsWindow(dialog); }, 3000))
        << "Escape did not reach the dialog";
    EXPECT_TRUE(winharness::PumpUntil([&] { return IsWindowEnabled(window) != 0; }, 3000));
    DestroyWindow(elsewhere);

    PostMessageA(window, WM_COMMAND, 250, 0);
    EXPECT_EQ(WaitForSingleObject(first.info.hProcess, 15000), WAIT_OBJECT_0);
}

}  // namespace
