// The settings dialog in real windows: its server list, the bandwidth checks
// with their message boxes (closed by a helper thread, since a message box
// runs its own loop inside the click), the saved choice, and the main window
// that opens it and ignores a cancel.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UICombo.h"
#include "UIControl.h"
#include "UIListInterfaces.h"
#include "UIManager.h"
#include "UIScrollBar.h"

#include "UIFrame.h"
#include "UIUserInfo.h"

#include "AppTestSupport.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace ProbeUI;

namespace {

// City 3's server, and city 4's that no resolver knows; read once by the
// engine's configuration.
const bool configured = [] {
    SetEnvironmentVariableA("RATEPROBE_CITY_SERVER_HOST_3", "localhost");
    SetEnvironmentVariableA("RATEPROBE_CITY_SERVER_HOST_4", "nonexistent.invalid");
    return true;
}();

TEST(SettingsDialog, ChecksTheBandwidthsAndSavesTheChoice) {
    ASSERT_TRUE(configured);
    CManagerUI::SetInstance(GetModuleHandleA(nullptr));
    UIUserInfo dialog(nullptr);
    HWND hwnd = dialog.GetHWND();
    ASSERT_NE(hwnd, nullptr);
    CControlUI* list = dialog.GetManager().FindControl("EditServerInfo");
    ASSERT_NE(list, nullptr);
    IListOwnerUI* owner = static_cast<IListOwnerUI*>(list->GetInterface("IListOwner"));
    ASSERT_NE(owner, nullptr);
    // "默认" first and selected, the 21 cities after it.
    EXPECT_EQ(owner->GetCurSel(), 0);
    EXPECT_EQ(std::string(list->GetText().GetData()), "默认");
    owner->SelectItem(3, false);
    EXPECT_EQ(std::string(list->GetText().GetData()), "佛山");

    // Infinite and not-a-number are no bandwidths; the downstream text is
    // checked first, its length too.
    MessageBoxCloser closer("错误提示");
    struct Case {
        const char* down;
        const char* up;
        const char* message;
    } cases[] = {
        {"0", "20", "请输入有效的下行带宽数值"},
        {"-5", "20", "请输入有效的下行带宽数值"},
        {"abc", "20", "请输入有效的下行带宽数值"},
        {"100", "0", "请输入有效的上行带宽数值"},
        {"123456789", "20", "请输入有效的下行带宽数值"},
        {"1e400", "20", "请输入有效的下行带宽数值"},
        {"100", "nan", "请输入有效的上行带宽数值"},
        {"123456789", "0", "请输入有效的下行带宽数值"},
    };
    int boxes = 0;
    for (const Case& c : cases) {
        dialog.SetBandwidths(c.down, c.up);
        ClickControl(dialog.GetManager(), hwnd, "ButtonUISave");
        ++boxes;
        EXPECT_TRUE(winharness::PumpUntil([&] { return closer.count() == boxes; }, 5000)) << c.down;
        EXPECT_EQ(closer.last(), c.message) << c.down;
        EXPECT_TRUE(IsWindow(hwnd)) << "the dialog stays open with its values";
    }

    dialog.SetBandwidths("", "20");
    ClickControl(dialog.GetManager(), hwnd, "ButtonUISave");
    EXPECT_TRUE(winharness::PumpUntil([&] { return !IsWindow(hwnd); }, 3000));
    EXPECT_EQ(closer.count(), boxes);
    EXPECT_EQ(dialog.serverIndex, 3);
    EXPECT_STREQ(dialog.serverAddress, "127.0.0.1");
    EXPECT_EQ(std::string(dialog.cityName.GetData()), "佛山");
    EXPECT_STREQ(dialog.bandwidthUp, "20");
}

TEST(SettingsDialog, TheHintSaysTheServerWasNotFoundAndGoesWithAnotherChoice) {
    ASSERT_TRUE(configured);
    CManagerUI::SetInstance(GetModuleHandleA(nullptr));
    UIUserInfo dialog(nullptr);
    HWND hwnd = dialog.GetHWND();
    CControlUI* tips = dialog.GetManager().FindControl("Tips");
    CControlUI* list = dialog.GetManager().FindControl("EditServerInfo");
    ASSERT_NE(tips, nullptr);
    ASSERT_NE(list, nullptr);
    IListOwnerUI* owner = static_cast<IListOwnerUI*>(list->GetInterface("IListOwner"));
    EXPECT_FALSE(tips->IsVisible());

    owner->SelectItem(4, false);  // 东莞, whose server does not resolve
    ClickControl(dialog.GetManager(), hwnd, "ButtonUISave");
    EXPECT_TRUE(IsWindow(hwnd)) << "the dialog stays open";
    EXPECT_TRUE(tips->IsVisible());
    EXPECT_EQ(std::string(tips->GetText().GetData()), "提示:找不到所选的服务器，请另选一个");
    EXPECT_EQ(dialog.GetManager().GetFocus(), list);

    // Another choice, by key in the focused list, takes the hint away.
    PostMessageA(hwnd, WM_KEYDOWN, VK_UP, 0x00000001);
    PostMessageA(hwnd, WM_KEYUP, VK_UP, 0xC0000001);
    winharness::PumpMessages(200);
    EXPECT_EQ(owner->GetCurSel(), 3);
    EXPECT_FALSE(tips->IsVisible());

    dialog.SetBandwidths("100", "20");
    ClickControl(dialog.GetManager(), hwnd, "ButtonUISave");
    EXPECT_TRUE(winharness::PumpUntil([&] { return !IsWindow(hwnd); }, 3000));
    EXPECT_EQ(dialog.serverIndex, 3);
}

TEST(SettingsDialog, TheComboShowsAnArrowAndItsListAStyledScrollBar) {
    CManagerUI::SetInstance(GetModuleHandleA(nullptr));
    UIUserInfo dialog(nullptr);
    HWND hwnd = dialog.GetHWND();
    winharness::PumpMessages(200);
    CComboUI* combo = static_cast<CComboUI*>(dialog.GetManager().FindControl("EditServerInfo"));
    ASSERT_NE(combo, nullptr);
    RECT rc = combo->GetPos();

    // The arrow: teal strokes in the field's last 20 pixels, none in the text's part.
    RECT arrow = {rc.right - 20, rc.top + 4, rc.right - 4, rc.bottom - 4};
    RECT middle = {rc.left + (rc.right - rc.left) / 2, rc.top + 4, rc.right - 30, rc.bottom - 4};
    EXPECT_GT(CountNear(ReadPixels(hwnd, arrow), kTeal, 30), 10u);
    EXPECT_EQ(CountNear(ReadPixels(hwnd, middle), kTeal, 30), 0u);

    // Opened by a press, the list of 22 servers scrolls: its thumb is drawn
    // in the skin's colour, not as the empty square a bar without images has.
    ClickControl(dialog.GetManager(), hwnd, "EditServerInfo");
    ASSERT_NE(combo->GetDropWindow(), nullptr);
    HWND popup = combo->GetDropWindow()->GetHWND();
    winharness::PumpMessages(200);
    CScrollBarUI* bar = combo->GetDropWindow()->GetLayout()->GetVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsVisible());
    RECT thumb = bar->GetThumbRect();
    ASSERT_GT(thumb.bottom - thumb.top, 10);
    RECT inside = {thumb.left + 2, thumb.top + 4, thumb.right - 2, thumb.bottom - 4};
    std::vector<COLORREF> pixels = ReadPixels(popup, inside);
    EXPECT_EQ(CountNear(pixels, kTealLight, 24), pixels.size());
    // The items' text keeps clear of the list's left edge.
    RECT row = combo->GetItemAt(0)->GetPos();
    std::vector<COLORREF> rowPixels = ReadPixels(popup, row);
    int width = row.right - row.left, firstInk = width;
    for (size_t i = 0; i < rowPixels.size(); ++i)
        if (GetRValue(rowPixels[i]) < 100 && GetGValue(rowPixels[i]) < 100)
            firstInk = std::min(firstInk, static_cast<int>(i % width));
    EXPECT_LT(firstInk, width) << "the first item shows its text";
    EXPECT_GE(firstInk, 6);

    PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    winharness::PumpUntil([&] { return combo->GetDropWindow() == nullptr; }, 2000);
    DestroyWindow(hwnd);
    winharness::PumpMessages(50);
}

TEST(SettingsDialog, OpenedFromTheMainWindowACancelChangesNothing) {
    ASSERT_TRUE(configured);
    CManagerUI::SetInstance(GetModuleHandleA(nullptr));
    UIFrame frame;
    ASSERT_NE(frame.Create(nullptr, "rateprobe settings test", 0x10CE0000, 0), nullptr);

    // The dialog runs its own loop inside the click: a helper presses Escape in it.
    std::atomic<bool> seen{false};
    std::thread escape([&] {
        for (int i = 0; i < 300 && !seen; ++i) {
            HWND dialog = winharness::FindProcessWindow("UserInfo", "UserInfo");
            if (dialog != nullptr) {
                seen = true;
                Sleep(200);
                PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
            }
            Sleep(20);
        }
    });
    ClickControl(frame.GetManager(), frame.GetHWND(), "setbtn");
    escape.join();
    EXPECT_TRUE(seen);
    EXPECT_EQ(frame.ServerIndex(), -1);
    // A save would have set the secondary host as second server.
    EXPECT_STREQ(frame.DownloadUrl2(), "");
    EXPECT_TRUE(IsWindow(frame.GetHWND()));
    DestroyWindow(frame.GetHWND());
    winharness::PumpMessages(50);
}

}  // namespace
