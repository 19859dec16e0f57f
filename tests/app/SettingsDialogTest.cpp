// The settings dialog in real windows: its server list, the bandwidth checks
// with their message boxes (closed by a helper thread, since a message box
// runs its own loop inside the click), the saved choice, the keys typed into
// its fields under its own modal loop, and the main window that opens it and
// ignores a cancel.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UICombo.h"
#include "UIControl.h"
#include "UIListInterfaces.h"
#include "UIManager.h"
#include "UIScrollBar.h"
#include "UITabLayout.h"

#include "UIFrame.h"
#include "UIUserInfo.h"

#include "AppTestSupport.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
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

// Runs its steps one at a time from a thread timer while a modal loop
// runs. The system makes a timer message only when nothing else waits, so
// each step comes after the loop has handled all that the one before posted.
class ModalScript {
public:
    explicit ModalScript(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 40, Tick);
    }
    ~ModalScript() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    size_t StepsRun() const { return next_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        ModalScript* self = current_;
        if (self == nullptr || self->next_ == self->steps_.size())
            return;
        self->steps_[self->next_++]();
    }
    static ModalScript* current_;
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
    UINT_PTR timer_ = 0;
};
ModalScript* ModalScript::current_ = nullptr;

// A key typed by the user: queued for the window that has the keyboard
// focus (in a bandwidth field, its native edit), down, then up; the loop's
// translation makes the character of a digit.
void TypeKey(WPARAM key) {
    HWND focus = GetFocus();
    PostMessageA(focus, WM_KEYDOWN, key, 0x00000001);
    if (key == VK_RETURN || key == VK_ESCAPE)
        PostMessageA(focus, WM_CHAR, key == VK_RETURN ? '\r' : 27, 0x00000001);
    PostMessageA(focus, WM_KEYUP, key, 0xC0000001);
}

std::string FieldText(CManagerUI& manager, const char* name) {
    return manager.FindControl(name)->GetText().GetData();
}

bool IsBandwidthField(const std::string& name) {
    return name == "EditBandDown" || name == "EditBandUp";
}

// Counts the keys a window's manager is offered from the queue.
struct KeyWitness : ITranslateAccelerator {
    int keys = 0;
    LRESULT TranslateAccelerator(MSG* msg) override {
        if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST)
            ++keys;
        return 1;
    }
};

// Until the main window shows the answer of its account lookup: the page
// it then turns to takes the keyboard focus, from a dialog too.
void WaitForTheLookup(UIFrame& frame) {
    CControlUI* info = frame.GetManager().FindControl("switchInfo");
    CTabLayoutUI* pages =
        info ? static_cast<CTabLayoutUI*>(info->GetInterface("TabLayout")) : nullptr;
    winharness::PumpUntil([&] { return pages == nullptr || pages->GetCurSel() != 0; }, 8000);
    winharness::PumpMessages(100);
}

// The dialog as the main window opens it: owned by the main window, which
// its modal loop disables meanwhile.
struct OwnedDialog {
    UIFrame frame;
    KeyWitness behind;
    OwnedDialog() {
        CManagerUI::SetInstance(GetModuleHandleA(nullptr));
        frame.Create(nullptr, "rateprobe settings keys", 0x10CE0000, 0);
        WaitForTheLookup(frame);
        frame.GetManager().AddTranslateAccelerator(&behind);
    }
    ~OwnedDialog() {
        frame.GetManager().RemoveTranslateAccelerator(&behind);
        DestroyWindow(frame.GetHWND());
        winharness::PumpMessages(50);
    }
};

// Tab and Shift+Tab go round the server list, the two bandwidth fields and
// the buttons, from whichever has the focus; the next key lands where the
// focus went; none reaches the main window behind.
TEST(SettingsDialog, TabAndShiftTabMoveBetweenTheFieldsAndTheNextKeyLandsThere) {
    OwnedDialog owner;
    ASSERT_NE(owner.frame.GetHWND(), nullptr);
    UIUserInfo dialog(owner.frame.GetHWND());
    CManagerUI& pm = dialog.GetManager();

    struct Move {
        const char* from;
        bool shift;
        const char* to;
    } moves[] = {
        {"EditServerInfo", false, "EditBandDown"},  {"EditBandDown", false, "EditBandUp"},
        {"EditBandUp", false, "ButtonUISave"},      {"ButtonUICancel", false, "EditServerInfo"},
        {"EditServerInfo", true, "ButtonUICancel"}, {"EditBandDown", true, "EditServerInfo"},
        {"EditBandUp", true, "EditBandDown"},       {"ButtonUISave", true, "EditBandUp"},
    };
    std::vector<std::function<void()>> steps;
    for (const Move& move : moves) {
        const std::string what =
            std::string(move.shift ? "Shift+Tab" : "Tab") + " from " + move.from;
        steps.push_back([&pm, move] {
            pm.FindControl("EditBandDown")->SetText("");
            pm.FindControl("EditBandUp")->SetText("");
            pm.FindControl(move.from)->SetFocus();
        });
        steps.push_back([&pm, &dialog, &owner, move, what] {
            EXPECT_EQ(FocusName(pm), move.from) << what;
            owner.behind.keys = 0;
            // A bandwidth field types in a native edit of its own.
            if (IsBandwidthField(move.from)) {
                EXPECT_NE(GetFocus(), dialog.GetHWND()) << what;
            }
            HoldShift(move.shift);
            TypeKey(VK_TAB);
        });
        steps.push_back([&pm, move, what] {
            HoldShift(false);
            EXPECT_EQ(FocusName(pm), move.to) << what;
            TypeKey('5');
        });
        steps.push_back([&pm, &owner, move, what] {
            for (const char* field : {"EditBandDown", "EditBandUp"})
                EXPECT_EQ(FieldText(pm, field), std::string(field) == move.to ? "5" : "")
                    << what << ": the text of " << field << " after typing 5";
            // There it would move the focus in the disabled window.
            EXPECT_EQ(owner.behind.keys, 0) << what << " reached the main window behind";
        });
    }
    // Return in a bandwidth field saves, as the default button does; the
    // key does not reach the main window either.
    steps.push_back([&pm] { pm.FindControl("EditBandUp")->SetFocus(); });
    steps.push_back([&owner] {
        owner.behind.keys = 0;
        TypeKey(VK_RETURN);
    });
    // Still open: a close that is no save.
    steps.push_back([&dialog] { dialog.Close(0); });
    const size_t count = steps.size();
    ModalScript script(std::move(steps));
    EXPECT_EQ(dialog.ShowModal(), 1u) << "Return in a bandwidth field did not save";
    EXPECT_EQ(script.StepsRun(), count - 1);
    EXPECT_EQ(owner.behind.keys, 0) << "Return reached the main window behind";
}

// By keyboard only: Tab or Shift+Tab into a bandwidth field selects the
// figure it holds, and the one typed replaces it, as in every dialog.
TEST(SettingsDialog, TabbingIntoABandwidthFieldSelectsItsFigureToBeTypedOver) {
    OwnedDialog owner;
    ASSERT_NE(owner.frame.GetHWND(), nullptr);
    UIUserInfo dialog(owner.frame.GetHWND());
    CManagerUI& pm = dialog.GetManager();
    ModalScript script({
        [&pm] {
            pm.FindControl("EditBandDown")->SetText("99");
            pm.FindControl("EditBandUp")->SetText("20");
            pm.FindControl("EditBandDown")->SetFocus();
        },
        [&pm] {
            EXPECT_EQ(FocusName(pm), "EditBandDown");
            TypeKey(VK_TAB);
        },
        [&pm] {
            EXPECT_EQ(FocusName(pm), "EditBandUp");
            TypeKey('1');
            TypeKey('0');
        },
        [&pm] {
            EXPECT_EQ(FieldText(pm, "EditBandUp"), "10") << "Tab into the upload field, 10 typed";
            HoldShift(true);
            TypeKey(VK_TAB);
        },
        [&pm] {
            HoldShift(false);
            EXPECT_EQ(FocusName(pm), "EditBandDown");
            TypeKey('4');
            TypeKey('2');
        },
        [&pm, &dialog] {
            EXPECT_EQ(FieldText(pm, "EditBandDown"), "42")
                << "Shift+Tab into the download field, 42 typed";
            EXPECT_EQ(FieldText(pm, "EditBandUp"), "10");
            dialog.Close(IDCANCEL);
        },
    });
    dialog.ShowModal();
    EXPECT_EQ(script.StepsRun(), 6u);
}

// Escape cancels the dialog from each field: the modal loop ends with the
// cancel's result, which the main window does not apply.
TEST(SettingsDialog, EscapeInAnyFieldCancelsTheDialog) {
    OwnedDialog owner;
    ASSERT_NE(owner.frame.GetHWND(), nullptr);
    for (const char* field : {"EditServerInfo", "EditBandDown", "EditBandUp"}) {
        UIUserInfo dialog(owner.frame.GetHWND());
        CManagerUI& pm = dialog.GetManager();
        ModalScript script({
            [&pm, field] { pm.FindControl(field)->SetFocus(); },
            [&pm, field] {
                EXPECT_EQ(FocusName(pm), field);
                TypeKey(VK_ESCAPE);
            },
            // Still open: a close that is no cancel ends the loop.
            [&dialog] { dialog.Close(0); },
        });
        EXPECT_EQ(dialog.ShowModal(), static_cast<UINT>(IDCANCEL))
            << "Escape in " << field << " left the dialog open";
    }
}

TEST(SettingsDialog, OpenedFromTheMainWindowACancelChangesNothing) {
    ASSERT_TRUE(configured);
    CManagerUI::SetInstance(GetModuleHandleA(nullptr));
    UIFrame frame;
    ASSERT_NE(frame.Create(nullptr, "rateprobe settings test", 0x10CE0000, 0), nullptr);
    WaitForTheLookup(frame);

    // The dialog runs its own loop inside the click: a helper tabs from the
    // server list into the download field and presses Escape there, in the
    // window with the keyboard focus (the field's native edit).
    std::atomic<bool> seen{false};
    std::atomic<bool> inField{false};
    std::atomic<bool> cancelled{false};
    const DWORD uiThread = GetCurrentThreadId();
    std::thread escape([&] {
        for (int i = 0; i < 300 && !seen; ++i) {
            HWND dialog = winharness::FindProcessWindow("UserInfo", "UserInfo");
            if (dialog != nullptr) {
                seen = true;
                Sleep(200);
                PostMessageA(dialog, WM_KEYDOWN, VK_TAB, 0x00000001);
                Sleep(300);
                GUITHREADINFO info = {};
                info.cbSize = sizeof info;
                GetGUIThreadInfo(uiThread, &info);
                inField = info.hwndFocus != nullptr && info.hwndFocus != dialog;
                PostMessageA(info.hwndFocus, WM_KEYDOWN, VK_ESCAPE, 0x00000001);
                for (int j = 0; j < 100 && IsWindow(dialog); ++j) Sleep(20);
                cancelled = !IsWindow(dialog);
                // Still open: a close that is no cancel ends the dialog.
                if (!cancelled)
                    PostMessageA(dialog, WM_CLOSE, 0, 0);
            }
            Sleep(20);
        }
    });
    ClickControl(frame.GetManager(), frame.GetHWND(), "setbtn");
    escape.join();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(inField) << "Tab gave the download field's native edit the focus";
    EXPECT_TRUE(cancelled) << "Escape in the download field left the dialog open";
    EXPECT_EQ(frame.ServerIndex(), -1);
    // A save would have set the secondary host as second server.
    EXPECT_STREQ(frame.DownloadUrl2(), "");
    EXPECT_TRUE(IsWindow(frame.GetHWND()));
    DestroyWindow(frame.GetHWND());
    winharness::PumpMessages(50);
}

}  // namespace
