// The program as a keyboard user meets it, in real windows under Xvfb: keys
// queued for the window that has the keyboard focus and dispatched by the
// program's own loop (the managers see them first), the focused control
// read from the manager, and the window's pixels where a control is drawn
// read back before and after, so a focus that does not show fails. From
// start-up: the tab order, a whole test and back to the start page, the
// account box changing its page under the focus, and the settings dialog
// opened and left by keys; in the dialog: its mark at each Tab, Return,
// a refused bandwidth, the length a field takes.
#include "UICommon.h"

#include "UIControl.h"
#include "UIManager.h"
#include "UITabLayout.h"

#include "UIFrame.h"
#include "UIUserInfo.h"

#include "AppTestSupport.h"

#include "LoopbackFixtures.h"
#include "WebFixture.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ProbeUI;

namespace {

// The default server (the dialog's "默认") and city 3's; read once by the
// engine's configuration, so they are set before any test runs.
const bool configured = [] {
    SetEnvironmentVariableA("RATEPROBE_DEFAULT_SERVER", "127.0.0.1");
    SetEnvironmentVariableA("RATEPROBE_SECONDARY_SERVER_HOST", "127.0.0.2");
    SetEnvironmentVariableA("RATEPROBE_CITY_SERVER_HOST_3", "localhost");
    return true;
}();

// Nothing listens on 127.0.0.3: a test there ends within seconds.
std::string Answer(const char* account, const char* down = "100", const char* up = "20") {
    return std::string("{\"account\":\"") + account + "\",\"city\":\"" + u8"深圳" +
           "\",\"localIp\":\"127.0.0.1\",\"serverIpDown\":\"127.0.0.3\","
           "\"bandwidthDown\":\"" +
           down + "\",\"bandwidthUp\":\"" + up + "\"}";
}

// A key as the system queues it: for the window with the keyboard focus
// (a bandwidth field's native edit, say), down, its character where
// Return and Escape have one, up. The loop translates the rest.
void Key(WPARAM key, bool shift = false) {
    HoldShift(shift);
    PostKey(GetFocus(), key);
}

// What the window shows where a control is.
std::vector<COLORREF> Looks(CManagerUI& manager, const char* name) {
    CControlUI* control = manager.FindControl(name);
    return control ? ReadPixels(manager.GetHostWindow(), control->GetPos())
                   : std::vector<COLORREF>();
}

size_t Differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
    if (a.size() != b.size())
        return a.size() > b.size() ? a.size() : b.size();
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

// A mark is more than a stray pixel or two.
const size_t kMarkPixels = 40;

using KeyScript = winharness::TimerSteps;

// Script steps around the settings dialog: one that waits for it to open,
// and a last one that waits (for a while) for every dialog to close and
// closes what the keys left open, so the test goes on; *left tells.
std::function<bool()> DialogOpened(HWND* dialog) {
    return [dialog] {
        return (*dialog = winharness::FindProcessWindow("UserInfo", "UserInfo")) != nullptr;
    };
}
std::function<bool()> DialogsClosed(bool* left) {
    auto ticks = std::make_shared<int>(0);
    return [left, ticks] {
        const std::vector<HWND> open = ProcessWindows("UserInfo", "UserInfo");
        if (open.empty())
            return true;
        if (++*ticks < 40)
            return false;
        for (HWND dialog : open) PostMessageA(dialog, WM_CLOSE, IDCANCEL, 0);
        *left = true;
        return true;
    };
}

class KeyboardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(configured);
        ASSERT_NE(webfixture::Lane(), 0) << "web service fixture not reachable";
        ASSERT_TRUE(webfixture::ResetLane());
        CManagerUI::SetInstance(GetModuleHandleA(nullptr));
        // The pointer away from every window: nothing is hot.
        SetCursorPos(1270, 1010);
    }
    void TearDown() override {
        HoldShift(false);
        if (frame && IsWindow(frame->GetHWND()))
            DestroyWindow(frame->GetHWND());
        winharness::PumpMessages(50);
    }
    // The main window, once it shows the account (or, for none, that the
    // lookup failed).
    void Open(const char* account, const char* down = "100", const char* up = "20") {
        const bool none = account[0] == '\0';
        ASSERT_TRUE(
            webfixture::SetAnswer("getServerIps.php", none ? "{}" : Answer(account, down, up)));
        frame.reset(new UIFrame);
        ASSERT_NE(frame->Create(nullptr, "rateprobe by keyboard", 0x10CE0000, 0), nullptr);
        hwnd = frame->GetHWND();
        ASSERT_TRUE(
            winharness::PumpUntil([&] { return Page("switchInfo") == (none ? 2 : 1); }, 8000));
        PumpLikeTheProgram(200);
    }
    int Page(const char* name) {
        CControlUI* control = frame->GetManager().FindControl(name);
        CTabLayoutUI* tab =
            control ? static_cast<CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr;
        return tab ? tab->GetCurSel() : -2;
    }
    // A key in the main window, dispatched by the program's loop.
    void Press(WPARAM key, bool shift = false) {
        HoldShift(shift);
        PostKey(hwnd, key);
        PumpLikeTheProgram(150);
        HoldShift(false);
    }
    std::string Focus() { return FocusName(frame->GetManager()); }
    // Where the user is expected to be; when the keys led elsewhere, that
    // fails, and the case goes on from there.
    void ExpectFocusOn(const char* name, const char* what) {
        EXPECT_EQ(Focus(), name) << what;
        if (Focus() != name)
            frame->GetManager().FindControl(name)->SetFocus();
    }

    std::unique_ptr<UIFrame> frame;
    HWND hwnd = nullptr;
};

using Keyboard = KeyboardFixture;

// From start-up, by Tab and Shift+Tab: the first Tab reaches "开始测速",
// the title bar's minimise and close are never reached, and the control
// that takes the focus shows it while the one that gave it up no longer
// does.
TEST_F(Keyboard, TheTabOrderStartsAtTheStartAndEachStopShowsItsFocus) {
    Open("keys01");
    CManagerUI& pm = frame->GetManager();
    EXPECT_EQ(Focus(), "(none)") << "the window opens with the focus nowhere";
    const char* const stops[] = {"bt_start_speed", "op_speed", "setbtn"};
    std::vector<std::vector<COLORREF>> unfocused;
    for (const char* name : stops) unfocused.push_back(Looks(pm, name));

    struct Step {
        bool shift;
        const char* to;
    } steps[] = {
        {false, "bt_start_speed"}, {false, "op_speed"}, {false, "setbtn"},
        {false, "bt_start_speed"}, {true, "setbtn"},    {true, "op_speed"},
        {true, "bt_start_speed"},
    };
    int at = 0;
    for (const Step& step : steps) {
        const std::string what = std::string(step.shift ? "Shift+Tab " : "Tab ") +
                                 std::to_string(++at) + " to " + step.to;
        Press(VK_TAB, step.shift);
        EXPECT_EQ(Focus(), step.to) << what;
        for (size_t i = 0; i < sizeof stops / sizeof stops[0]; ++i) {
            const size_t changed = Differing(Looks(pm, stops[i]), unfocused[i]);
            if (Focus() == stops[i])
                EXPECT_GE(changed, kMarkPixels) << what << ": no mark on " << stops[i];
            else
                EXPECT_EQ(changed, 0u) << what << ": " << stops[i] << " looks focused";
        }
        ASSERT_TRUE(IsWindow(hwnd)) << what;
    }
}

// A whole test by keys only: Tab and Space start it; the result page comes
// with the focus on "重新测速"; Escape does nothing there; Space goes back
// to the start page with the focus on "开始测速", from where Shift+Tab goes
// to the settings button, never to close.
TEST_F(Keyboard, AWholeTestByKeysAndBackToTheStartPage) {
    Open("keys02");
    CManagerUI& pm = frame->GetManager();
    const std::vector<COLORREF> startUnfocused = Looks(pm, "bt_start_speed");

    Press(VK_TAB);
    ExpectFocusOn("bt_start_speed", "the first Tab");
    Press(VK_SPACE);
    EXPECT_EQ(Page("switch"), 1) << "Space on the start button starts a test";
    ASSERT_TRUE(winharness::PumpUntil([&] { return Page("switch") == 2; }, 30000));
    PumpLikeTheProgram(100);
    EXPECT_EQ(Focus(), "bt_restart_speed") << "the result page came";
    // Its look with the focus, then without (Tab away and back).
    const std::vector<COLORREF> restartFocused = Looks(pm, "bt_restart_speed");
    Press(VK_TAB);
    EXPECT_GE(Differing(Looks(pm, "bt_restart_speed"), restartFocused), kMarkPixels)
        << "the focus on the restart button does not show";
    Press(VK_TAB, true);
    EXPECT_EQ(Focus(), "bt_restart_speed");

    Press(VK_ESCAPE);
    EXPECT_EQ(Page("switch"), 2);
    ASSERT_TRUE(IsWindow(hwnd));
    ASSERT_TRUE(winharness::PumpUntil([&] { return !frame->TestRunning(); }, 5000));
    Press(VK_SPACE);
    EXPECT_EQ(Page("switch"), 0) << "Space on the restart button";
    EXPECT_EQ(Focus(), "bt_start_speed") << "back on the start page";
    EXPECT_GE(Differing(Looks(pm, "bt_start_speed"), startUnfocused), kMarkPixels);

    Press(VK_TAB, true);
    EXPECT_EQ(Focus(), "setbtn") << "Shift+Tab from the start button";
    Press(VK_TAB);
    EXPECT_EQ(Focus(), "bt_start_speed");
    EXPECT_TRUE(IsWindow(hwnd));
}

// Return and the keypad's Enter press the focused button as Space does: a
// whole test started and left by each, and the settings dialog opened.
TEST_F(Keyboard, ReturnAndTheKeypadsEnterPressTheFocusedButton) {
    Open("keys05");
    const struct {
        const char* name;
        std::function<void()> press;
    } keys[] = {
        {"Return", [&] { PostKey(hwnd, VK_RETURN); }},
        {"the keypad's Enter", [&] { PostKeypadEnter(hwnd); }},
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        if (Focus() == "(none)")
            Press(VK_TAB);
        ExpectFocusOn("bt_start_speed", "before the start");
        key.press();
        PumpLikeTheProgram(150);
        ASSERT_EQ(Page("switch"), 1) << "no test started";
        ASSERT_TRUE(winharness::PumpUntil([&] { return Page("switch") == 2; }, 30000));
        ASSERT_TRUE(winharness::PumpUntil([&] { return !frame->TestRunning(); }, 5000));
        PumpLikeTheProgram(100);
        ExpectFocusOn("bt_restart_speed", "the result page came");
        key.press();
        PumpLikeTheProgram(150);
        EXPECT_EQ(Page("switch"), 0) << "not back on the start page";
        EXPECT_EQ(Focus(), "bt_start_speed");
    }
    Press(VK_TAB, true);
    ExpectFocusOn("setbtn", "Shift+Tab from the start button");
    HWND dialog = nullptr;
    bool left = false;
    KeyScript script({
        DialogOpened(&dialog),
        [&] {
            Key(VK_ESCAPE);
            return true;
        },
        DialogsClosed(&left),
    });
    PostKeypadEnter(hwnd);
    PumpLikeTheProgram(150);
    winharness::PumpUntil([&] { return script.Done(); }, 5000);
    EXPECT_NE(dialog, nullptr) << "the settings dialog did not open";
    EXPECT_FALSE(left) << "Escape did not close the dialog";
}

// A retry of the account lookup by keys: the failed page goes while the
// lookup asks and comes back with the focus on its retry button, so the
// next Space asks again.
TEST_F(Keyboard, TheFocusComesBackToTheRetryButtonWithTheFailedPage) {
    Open("");
    Press(VK_TAB);
    ExpectFocusOn("bt_start_speed", "the first Tab");
    Press(VK_TAB);
    ExpectFocusOn("bt_get_account", "the second Tab");
    for (int retry = 1; retry <= 2; ++retry) {
        const int failed = frame->FailedLookups();
        Press(VK_SPACE);
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return frame->FailedLookups() > failed && Page("switchInfo") == 2; }, 12000))
            << "Space on the retry button asked nothing (retry " << retry << ")";
        PumpLikeTheProgram(100);
        EXPECT_EQ(Focus(), "bt_get_account") << "after retry " << retry;
    }
}

// A key held past the repeat delay, as the system queues it: the press for
// the window that has the keys then, the auto-repeats and the release for
// the one that has them when they come.
void KeyPressed(HWND hwnd, WPARAM key) {
    PostMessageA(hwnd, WM_KEYDOWN, key, 0x00000001);
}
void KeyRepeatsAndRelease(HWND hwnd, WPARAM key) {
    for (int i = 0; i < 5; ++i) PostMessageA(hwnd, WM_KEYDOWN, key, 0x40000001);
    PostMessageA(hwnd, WM_KEYUP, key, 0xC0000001);
}

// One press, one action. Return held on "重新测速" goes back to the start
// page and starts nothing; held on the settings button it opens the dialog,
// whose "设置" its repeats do not press: the dialog stays until Escape.
TEST_F(Keyboard, AHeldReturnActsOnce) {
    Open("keys07");
    Press(VK_TAB);
    ExpectFocusOn("bt_start_speed", "the first Tab");
    Press(VK_SPACE);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Page("switch") == 2; }, 30000));
    ASSERT_TRUE(winharness::PumpUntil([&] { return !frame->TestRunning(); }, 5000));
    PumpLikeTheProgram(100);
    ExpectFocusOn("bt_restart_speed", "the result page came");
    KeyPressed(hwnd, VK_RETURN);
    KeyRepeatsAndRelease(hwnd, VK_RETURN);
    PumpLikeTheProgram(300);
    EXPECT_EQ(Page("switch"), 0) << "not back on the start page";
    EXPECT_FALSE(frame->TestRunning()) << "the repeats started a test";
    EXPECT_EQ(Focus(), "bt_start_speed");
    ASSERT_TRUE(winharness::PumpUntil([&] { return !frame->TestRunning(); }, 30000));

    Press(VK_TAB, true);
    ExpectFocusOn("setbtn", "Shift+Tab from the start button");
    HWND dialog = nullptr;
    size_t open = 0;
    int ticks = 0;
    bool left = false;
    KeyScript script({
        DialogOpened(&dialog),
        [&] {
            KeyRepeatsAndRelease(GetFocus(), VK_RETURN);
            return true;
        },
        [&] { return ++ticks == 5; },
        [&] {
            open = ProcessWindows("UserInfo", "UserInfo").size();
            if (open == 1)
                Key(VK_ESCAPE);
            return true;
        },
        DialogsClosed(&left),
    });
    KeyPressed(hwnd, VK_RETURN);
    PumpLikeTheProgram(150);
    winharness::PumpUntil([&] { return script.Done(); }, 8000);
    EXPECT_NE(dialog, nullptr) << "the settings dialog did not open";
    EXPECT_EQ(open, 1u) << "the repeats of the press that opened the dialog closed it";
    EXPECT_FALSE(left) << "Escape did not close the dialog";
}

// A message box of the program held under a key pressed before it showed:
// the script waits for the box, sends it the key's repeats and release as
// the system would, and after a while looks whether the box is still there
// (stayed); if so a new press and release of the key follow, which should
// close it. A box the keys leave open is closed (left), so the test goes on.
struct HeldKeyOverBox {
    const char* caption;
    WPARAM key;
    HWND box = nullptr;
    bool stayed = false;
    bool left = false;
    int ticks = 0;

    std::vector<std::function<bool()>> Steps() {
        return {
            [this] { return (box = winharness::FindProcessWindow("#32770", caption)) != nullptr; },
            [this] {
                KeyRepeatsAndRelease(GetFocus(), key);
                return true;
            },
            [this] { return ++ticks == 6; },
            [this] {
                stayed = IsWindow(box) != FALSE;
                if (stayed) {
                    KeyPressed(GetFocus(), key);
                    PostMessageA(GetFocus(), WM_KEYUP, key, 0xC0000001);
                }
                return true;
            },
            [this] {
                if (IsWindow(box) && ++ticks < 40)
                    return false;
                if (IsWindow(box)) {
                    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
                    left = true;
                }
                return true;
            },
        };
    }
};

// Return held on "开始测速" for a 2000/500 line shows the adapter notice;
// neither the Return's repeats nor its release press the notice's "确定",
// unseen; a new Return does, and the test starts.
TEST_F(Keyboard, AHeldReturnLeavesTheAdapterNoticeToTheNextPress) {
    Open("keys12", "2000", "500");
    Press(VK_TAB);
    ExpectFocusOn("bt_start_speed", "the first Tab");
    HeldKeyOverBox held{"2000M测速启用网卡", VK_RETURN};
    KeyScript script(held.Steps());
    KeyPressed(hwnd, VK_RETURN);
    PumpLikeTheProgram(150);
    winharness::PumpUntil([&] { return script.Done(); }, 8000);
    EXPECT_NE(held.box, nullptr) << "no notice";
    EXPECT_TRUE(held.stayed) << "the held Return closed the notice";
    EXPECT_FALSE(held.left) << "a new Return did not close the notice";
    EXPECT_EQ(Page("switch"), 1) << "the test did not start after the notice";
    ASSERT_TRUE(winharness::PumpUntil([&] { return !frame->TestRunning(); }, 30000));
}

// A lookup retried by Return takes the focus away with the retry's page.
// When the answer comes the retry gets it back only while it is enabled:
// after the fifth failure (the retry held back) and after a success (the
// account's page has no action) the focus is on the start button, and
// Return starts a test with no Tab first.
TEST_F(Keyboard, TheFocusIsOnAControlAfterEveryLookup) {
    for (const bool found : {false, true}) {
        SCOPED_TRACE(found ? "a lookup that finds the account" : "the fifth failed lookup");
        Open("");
        frame->SetLookupRetryPause(60000);
        Press(VK_TAB);
        Press(VK_TAB);
        ExpectFocusOn("bt_get_account", "the second Tab");
        if (found) {
            ASSERT_TRUE(webfixture::SetAnswer("getServerIps.php", Answer("keys08")));
        }
        while (found ? Page("switchInfo") != 1 : frame->FailedLookups() < 5) {
            const int failed = frame->FailedLookups();
            ASSERT_EQ(Focus(), "bt_get_account") << "after " << failed << " failed";
            Press(VK_RETURN);
            ASSERT_TRUE(winharness::PumpUntil(
                [&] {
                    return found ? Page("switchInfo") == 1
                                 : frame->FailedLookups() > failed && Page("switchInfo") == 2;
                },
                12000))
                << "Return on the retry asked nothing";
            PumpLikeTheProgram(100);
        }
        EXPECT_EQ(Focus(), "bt_start_speed") << "the focus after the answer";
        if (!found) {
            // An answer for a test that ends at once (nothing listens there).
            ASSERT_TRUE(webfixture::SetAnswer("getServerIps.php", Answer("keys09")));
            PostMessageA(hwnd, WM_ADDRESSCHANGED, 0, 0);
            ASSERT_TRUE(winharness::PumpUntil([&] { return Page("switchInfo") == 1; }, 12000));
            PumpLikeTheProgram(100);
        }
        Press(VK_RETURN);
        EXPECT_EQ(Page("switch"), 1) << "Return started no test";
        ASSERT_TRUE(winharness::PumpUntil([&] { return !frame->TestRunning(); }, 30000));
        DestroyWindow(hwnd);
        winharness::PumpMessages(50);
        ASSERT_TRUE(webfixture::ResetLane());
    }
}

// A disabled window takes no keys. The main window made active while the
// settings dialog is open (by an older copy's second start, or a switch of
// windows) hands the activation on to the dialog, and a key already queued
// for it opens no second dialog; Escape then closes the one dialog.
TEST_F(Keyboard, TheMainWindowBehindTheDialogTakesNoKeys) {
    Open("keys06");
    Press(VK_TAB);
    Press(VK_TAB, true);
    ExpectFocusOn("setbtn", "Tab, then Shift+Tab");
    HWND dialog = nullptr;
    HWND inFront = nullptr;
    size_t mostDialogs = 0;
    HWND keysAt = nullptr;
    int waited = 0;
    bool left = false;
    KeyScript script({
        DialogOpened(&dialog),
        [&] {
            SetForegroundWindow(hwnd);
            return true;
        },
        [&] {
            inFront = GetForegroundWindow();
            return inFront == dialog || ++waited == 20;
        },
        [&] {
            PostKey(hwnd, VK_SPACE);
            return true;
        },
        [&] {
            mostDialogs = ProcessWindows("UserInfo", "UserInfo").size();
            return true;
        },
        [&] {
            keysAt = GetAncestor(GetFocus(), GA_ROOT);
            if (mostDialogs == 1)
                Key(VK_ESCAPE);
            return true;
        },
        DialogsClosed(&left),
    });
    Press(VK_SPACE);
    winharness::PumpUntil([&] { return script.Done(); }, 5000);
    PumpLikeTheProgram(200);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(inFront, dialog) << (inFront == hwnd ? "the disabled main window stayed in front"
                                                   : "another window came to the front");
    EXPECT_EQ(mostDialogs, 1u) << "a key for the disabled main window opened a second dialog";
    EXPECT_EQ(keysAt, dialog) << "the dialog does not have the keys";
    EXPECT_FALSE(left) << "Escape did not close the dialog";
    EXPECT_TRUE(IsWindowEnabled(hwnd));
}

// The account box turns its pages as lookups answer (and fail); the focus
// stays where the user put it.
TEST_F(Keyboard, TheAccountBoxChangingItsPageLeavesTheFocusWhereItWas) {
    Open("keys03");
    Press(VK_TAB);
    ExpectFocusOn("bt_start_speed", "the first Tab");
    struct Lookup {
        const char* answer;
        int page;
    } lookups[] = {{"", 2}, {"{\"account\":\"keys03\",\"serverIpDown\":\"127.0.0.3\"}", 1}};
    for (const Lookup& lookup : lookups) {
        PostMessageA(hwnd, WM_SERVERANSWER,
                     reinterpret_cast<WPARAM>(new std::string(lookup.answer)), 0);
        PumpLikeTheProgram(200);
        ASSERT_EQ(Page("switchInfo"), lookup.page);
        EXPECT_EQ(Focus(), "bt_start_speed") << "after the account box's page " << lookup.page;
    }
    Press(VK_SPACE);
    EXPECT_EQ(Page("switch"), 1) << "Space started no test";
    ASSERT_TRUE(winharness::PumpUntil([&] { return !frame->TestRunning(); }, 30000));
}

// Where a lookup has failed, its retry button takes its turn after the
// start button, and shows its focus.
TEST_F(Keyboard, TheRetryButtonOfAFailedLookupShowsItsFocus) {
    Open("");
    const std::vector<COLORREF> unfocused = Looks(frame->GetManager(), "bt_get_account");
    Press(VK_TAB);
    ExpectFocusOn("bt_start_speed", "the first Tab");
    Press(VK_TAB);
    EXPECT_EQ(Focus(), "bt_get_account");
    EXPECT_GE(Differing(Looks(frame->GetManager(), "bt_get_account"), unfocused), kMarkPixels)
        << "no mark on the retry button";
    Press(VK_TAB, true);
    EXPECT_EQ(Focus(), "bt_start_speed");
}

// Into the settings dialog by keys and out: Tab and Shift+Tab to the
// settings button, Space opens it with the focus shown on the server list, Escape
// leaves it, and the main window has its focus back on the settings button.
TEST_F(Keyboard, IntoTheSettingsDialogAndOutByKeys) {
    Open("keys04");
    Press(VK_TAB);
    Press(VK_TAB, true);
    ExpectFocusOn("setbtn", "Tab, then Shift+Tab");
    std::string openedOn;
    size_t listMark = 0;
    bool escaped = false;
    KeyScript script({
        [&] { return winharness::FindProcessWindow("UserInfo", "UserInfo") != nullptr; },
        [&] {
            // The dialog's object, which its window keeps (the class says
            // which it is).
            HWND dialog = winharness::FindProcessWindow("UserInfo", "UserInfo");
            UIUserInfo* info = static_cast<UIUserInfo*>(
                reinterpret_cast<CWindowWnd*>(GetWindowLongPtrA(dialog, GWLP_USERDATA)));
            CManagerUI& dm = info->GetManager();
            openedOn = FocusName(dm);
            const std::vector<COLORREF> focused = Looks(dm, "EditServerInfo");
            Key(VK_TAB);
            PumpLikeTheProgram(150);
            listMark = Differing(Looks(dm, "EditServerInfo"), focused);
            Key(VK_ESCAPE);
            escaped = true;
            return true;
        },
    });
    Press(VK_SPACE);
    EXPECT_TRUE(escaped) << "no dialog opened";
    EXPECT_EQ(openedOn, "EditServerInfo");
    EXPECT_GE(listMark, kMarkPixels) << "the server list showed no focus";
    EXPECT_EQ(frame->ServerIndex(), -1) << "Escape applied the dialog";
    PumpLikeTheProgram(200);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(Focus(), "setbtn");
}

// The dialog by keys alone: at each Tab the control reached shows the
// focus; Return in the list or a field saves as "设置" does, Return on
// "取消" cancels; a refused bandwidth's message leads back to its field,
// text selected; a field takes no more than a bandwidth's seven characters.
using KeyboardDialog = KeyboardFixture;

struct DialogUnderKeys {
    UIFrame owner;
    std::unique_ptr<UIUserInfo> dialog;
    DialogUnderKeys() {
        CManagerUI::SetInstance(GetModuleHandleA(nullptr));
        owner.Create(nullptr, "rateprobe dialog keys", 0x10CE0000, 0);
        dialog.reset(new UIUserInfo(owner.GetHWND()));
    }
    ~DialogUnderKeys() {
        dialog.reset();
        DestroyWindow(owner.GetHWND());
        winharness::PumpMessages(50);
    }
    CManagerUI& pm() { return dialog->GetManager(); }
    std::string Text(const char* name) { return pm().FindControl(name)->GetText().GetData(); }
};

TEST_F(KeyboardDialog, EachTabStopShowsItsFocus) {
    DialogUnderKeys d;
    const char* const order[] = {"EditBandDown", "EditBandUp", "ButtonUISave", "ButtonUICancel",
                                 "EditServerInfo"};
    std::vector<std::string> failures;
    std::vector<std::function<bool()>> steps;
    steps.push_back([&] {
        if (FocusName(d.pm()) != "EditServerInfo")
            failures.push_back("opened with the focus on " + FocusName(d.pm()));
        return true;
    });
    for (const char* to : order) {
        steps.push_back([&d, &failures, to] {
            const std::vector<COLORREF> before = Looks(d.pm(), to);
            Key(VK_TAB);
            PumpLikeTheProgram(150);
            if (FocusName(d.pm()) != to)
                failures.push_back(std::string("Tab reached ") + FocusName(d.pm()) + ", not " + to);
            else if (Differing(Looks(d.pm(), to), before) < kMarkPixels)
                failures.push_back(std::string("no mark on ") + to);
            return true;
        });
    }
    steps.push_back([&] {
        d.dialog->Close(IDCANCEL);
        return true;
    });
    KeyScript script(std::move(steps));
    d.dialog->ShowModal();
    EXPECT_TRUE(script.Done());
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

TEST_F(KeyboardDialog, ReturnSavesFromTheListAndTheFieldsAndCancelsOnCancel) {
    struct Case {
        const char* focus;
        const char* typed;
        UINT result;
    } cases[] = {
        {"EditServerInfo", "", 1}, {"EditBandDown", "50", 1},        {"EditBandUp", "8", 1},
        {"ButtonUISave", "", 1},   {"ButtonUICancel", "", IDCANCEL},
    };
    for (const Case& c : cases) {
        DialogUnderKeys d;
        KeyScript script({
            [&] {
                d.pm().FindControl(c.focus)->SetFocus();
                for (const char* key = c.typed; *key; ++key) Key(static_cast<WPARAM>(*key));
                return true;
            },
            [&] {
                Key(VK_RETURN);
                return true;
            },
            // Still open: a close that is neither a save nor a cancel.
            [&] {
                d.dialog->Close(0);
                return true;
            },
        });
        EXPECT_EQ(d.dialog->ShowModal(), c.result) << "Return on " << c.focus;
        if (std::string(c.focus) == "EditBandDown") {
            EXPECT_STREQ(d.dialog->bandwidthDown, "50");
        }
    }
}

// Return held on the server list saves once: its repeats, queued before the
// dialog has gone, save nothing again, though a bandwidth was typed over
// meanwhile (a hook on the queue retypes it as each repeat is taken).
CControlUI* RetypedField = nullptr;
LRESULT CALLBACK RetypeOnRepeat(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_KEYDOWN &&
        msg->wParam == VK_RETURN && (msg->lParam & 0x40000000) != 0 && RetypedField != nullptr)
        RetypedField->SetText("60");
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(KeyboardDialog, AHeldReturnSavesOnce) {
    DialogUnderKeys d;
    RetypedField = d.pm().FindControl("EditBandDown");
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, RetypeOnRepeat, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    KeyScript script({
        [&] {
            d.pm().FindControl("EditServerInfo")->SetFocus();
            return true;
        },
        [&] {
            RetypedField->SetText("50");
            KeyPressed(GetFocus(), VK_RETURN);
            KeyRepeatsAndRelease(GetFocus(), VK_RETURN);
            return true;
        },
    });
    const UINT result = d.dialog->ShowModal();
    UnhookWindowsHookEx(hook);
    RetypedField = nullptr;
    EXPECT_EQ(result, 1u);
    EXPECT_TRUE(script.Done());
    EXPECT_STREQ(d.dialog->bandwidthDown, "50") << "a repeat of the Return saved again";
}

// Return held on "设置" with "0" for the downstream bandwidth: the refusal's
// "错误提示" stays under the held key, and a new Return closes it; the
// dialog stays open with the field refused. The same for Space, whose
// release would click the box's button.
TEST_F(KeyboardDialog, AHeldKeyLeavesTheRefusalToTheNextPress) {
    for (WPARAM key : {WPARAM(VK_RETURN), WPARAM(VK_SPACE)}) {
        SCOPED_TRACE(key == VK_RETURN ? "Return" : "Space");
        DialogUnderKeys d;
        HeldKeyOverBox held{"错误提示", key};
        std::vector<std::function<bool()>> steps = {[&] {
            d.pm().FindControl("EditBandDown")->SetText("0");
            d.pm().FindControl("ButtonUISave")->SetFocus();
            KeyPressed(GetFocus(), key);
            return true;
        }};
        for (auto& step : held.Steps()) steps.push_back(step);
        bool stillOpen = false;
        steps.push_back([&] {
            stillOpen = IsWindow(d.dialog->GetHWND()) != FALSE;
            d.dialog->Close(IDCANCEL);
            return true;
        });
        KeyScript script(std::move(steps));
        d.dialog->ShowModal();
        EXPECT_TRUE(script.Done());
        EXPECT_NE(held.box, nullptr) << "no refusal";
        EXPECT_TRUE(held.stayed) << "the held key closed the refusal";
        EXPECT_FALSE(held.left) << "a new press did not close the refusal";
        EXPECT_TRUE(stillOpen);
    }
}

TEST_F(KeyboardDialog, ARefusedBandwidthLeadsBackToItsFieldWithTheTextSelected) {
    struct Case {
        const char* field;
        const char* message;
    } cases[] = {
        {"EditBandDown", "请输入有效的下行带宽数值"},
        {"EditBandUp", "请输入有效的上行带宽数值"},
    };
    for (const Case& c : cases) {
        DialogUnderKeys d;
        MessageBoxCloser closer("错误提示");
        std::string focusAfter;
        std::string typedOver;
        KeyScript script({
            [&] {
                d.pm().FindControl("EditBandDown")->SetText("100");
                d.pm().FindControl("EditBandUp")->SetText("20");
                d.pm().FindControl(c.field)->SetText("0");
                d.pm().FindControl("ButtonUISave")->SetFocus();
                Key(VK_SPACE);
                return true;
            },
            [&] { return closer.count() == 1; },
            [&] {
                PumpLikeTheProgram(100);
                focusAfter = FocusName(d.pm());
                Key('7');
                return true;
            },
            [&] {
                typedOver = d.Text(c.field);
                d.dialog->Close(IDCANCEL);
                return true;
            },
        });
        d.dialog->ShowModal();
        EXPECT_TRUE(script.Done()) << c.field;
        EXPECT_EQ(closer.last(), c.message);
        EXPECT_EQ(focusAfter, c.field) << "after the message box";
        EXPECT_EQ(typedOver, "7") << "the refused text was not selected to be typed over";
    }
}

TEST_F(KeyboardDialog, AFieldTakesNoMoreThanABandwidthsSevenCharacters) {
    DialogUnderKeys d;
    std::string typed;
    KeyScript script({
        [&] {
            d.pm().FindControl("EditBandDown")->SetText("");
            d.pm().FindControl("EditBandDown")->SetFocus();
            for (char key : std::string("1000.125")) Key(key == '.' ? VK_DECIMAL : key);
            return true;
        },
        [&] {
            typed = d.Text("EditBandDown");
            d.dialog->Close(IDCANCEL);
            return true;
        },
    });
    d.dialog->ShowModal();
    EXPECT_EQ(typed, "1000.12");
}

}  // namespace
