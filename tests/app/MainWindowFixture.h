// The main window opened from the program's own skin archive against the
// loopback web service (its lane set by WebFixture) and the speed-test
// servers: the fixture the main window's test files share, with the answers
// they give it and what the web service recorded of its results.
#pragma once

#include "UICommon.h"

#include "UIControl.h"
#include "UIManager.h"
#include "UITabLayout.h"

#include "UIFrame.h"

#include "AppTestSupport.h"

#include "WebFixture.h"
#include "WebService.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The servers the tests' answers name; read once by the engine's
// configuration, so they are set before any test runs.
inline const bool configured = [] {
    SetEnvironmentVariableA("RATEPROBE_DEFAULT_SERVER", "127.0.0.1");
    SetEnvironmentVariableA("RATEPROBE_SECONDARY_SERVER_HOST", "127.0.0.2");
    return true;
}();

inline constexpr char kCaption[] = "rateprobe under test";

// Where a named control of the real program's window is: the same skin,
// opened here for a moment and laid out; (-1, -1) when it cannot be.
inline POINT ProgramControlMiddle(const char* name) {
    ProbeUI::CManagerUI::SetInstance(GetModuleHandleA(nullptr));
    UIFrame probe;
    if (probe.Create(nullptr, "rateprobe measured", 0x10CE0000, 0) == nullptr)
        return {-1, -1};
    const POINT middle = ControlMiddle(probe.GetManager(), name);
    DestroyWindow(probe.GetHWND());
    winharness::PumpMessages(50);
    return middle;
}

inline std::string Answer(const char* account, const char* serverIpDown, const char* down,
                          const char* up) {
    return std::string("{\"account\":\"") + account + "\",\"city\":\"" + u8"深圳" +
           "\",\"localIp\":\"127.0.0.1\",\"serverIpDown\":\"" + serverIpDown +
           "\",\"bandwidthDown\":\"" + down + "\",\"bandwidthUp\":\"" + up + "\"}";
}

// The results of an account that the web service has recorded.
inline size_t UploadsOf(const char* account) {
    size_t count = 0;
    for (const webfixture::Request& r : webfixture::Requests())
        if (r.target.find("/proxy_result.php?") == 0 &&
            r.target.find(std::string("account=") + account) != std::string::npos)
            ++count;
    return count;
}

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(configured);
        ASSERT_NE(webfixture::Lane(), 0) << "web service fixture not reachable";
        ASSERT_TRUE(webfixture::WarmUp([] {
            const std::string url = "https://" + webfixture::LaneAddress() + ":" +
                                    std::to_string(webfixture::WebPort) + "/warm.php";
            char out[16] = "";
            return HttpGet(url.c_str(), out, sizeof out) == 0;
        })) << "the web service never answered";
        ASSERT_TRUE(webfixture::ResetLane());
        ProbeUI::CManagerUI::SetInstance(GetModuleHandleA(nullptr));
    }
    void TearDown() override {
        if (frame && IsWindow(frame->GetHWND()))
            DestroyWindow(frame->GetHWND());
        winharness::PumpMessages(50);
    }

    void Open() {
        frame.reset(new UIFrame);
        ASSERT_NE(frame->Create(nullptr, kCaption, 0x10CE0000, 0), nullptr);
    }
    ProbeUI::CTabLayoutUI* Tab(const char* name) {
        ProbeUI::CControlUI* control = frame->GetManager().FindControl(name);
        return control ? static_cast<ProbeUI::CTabLayoutUI*>(control->GetInterface("TabLayout"))
                       : nullptr;
    }
    int Page(const char* name) {
        ProbeUI::CTabLayoutUI* tab = Tab(name);
        return tab ? tab->GetCurSel() : -2;
    }
    bool WaitForPage(const char* name, int page, DWORD ms) {
        return winharness::PumpUntil([&] { return Page(name) == page; }, ms);
    }
    std::string Text(const char* name) {
        ProbeUI::CControlUI* control = frame->GetManager().FindControl(name);
        return control ? std::string(control->GetText().GetData()) : "<missing>";
    }
    bool Enabled(const char* name) {
        ProbeUI::CControlUI* control = frame->GetManager().FindControl(name);
        return control != nullptr && control->IsEnabled();
    }
    void Click(const char* name) { ClickControl(frame->GetManager(), frame->GetHWND(), name); }
    // The window opened on an account answer, once it shows the account.
    bool OpenFor(const char* account, const char* serverIpDown, const char* down, const char* up) {
        if (!webfixture::SetAnswer("getServerIps.php", Answer(account, serverIpDown, down, up)))
            return false;
        Open();
        return AccountFound();
    }
    // The window's lookup has brought the account. It keeps the program's
    // 3-second limit, which the loopback service can miss on a loaded
    // machine (seen beside 8 busy loops): a failed one is asked again by its
    // button, as a user would, twice at most. A lookup that never brings the
    // account still fails here. A lookup has ended when its page shows, or
    // when one more failed: the next may be over within the click's own
    // pumping, the loading page never seen.
    bool AccountFound() {
        for (int tries = 1, failed = -1;; ++tries) {
            if (!winharness::PumpUntil(
                    [&] {
                        return Page("switchInfo") == 1 ||
                               (Page("switchInfo") == 2 && frame->FailedLookups() > failed);
                    },
                    8000))
                return false;
            if (Page("switchInfo") == 1)
                return true;
            if (tries == 3 || !Enabled("bt_get_account"))
                return false;
            failed = frame->FailedLookups();
            Click("bt_get_account");
        }
    }
    // The result page of a test, and then the end of its measurement.
    bool WaitForTheEnd(DWORD ms = 30000) {
        return WaitForPage("switch", 2, ms) &&
               winharness::PumpUntil([&] { return !frame->TestRunning(); }, 3000);
    }

    std::unique_ptr<UIFrame> frame;
};
