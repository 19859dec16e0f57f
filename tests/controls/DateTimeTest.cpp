// The date control: today's date at start, the stored time apart from the
// text, the picker writing the date back on focus loss, Delete clearing and
// Escape cancelling, a disabled control, the picker's drop-down calendar
// (which must not close the picker), and a control deleted with its picker
// open. Keys typed for real: the picker closed by its own key leaves the
// keys with the window (Tab and the program's key filter go on working),
// and a release whose press went elsewhere (a message box closed by
// Escape's press) does not close it.
#include "UICommon.h"

#include <commctrl.h>

#include "UIBoxLayout.h"
#include "UIButton.h"
#include "UIDateTime.h"

#include "ControlTestSupport.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace ProbeUI;
using namespace controltest;

namespace {

// A key pressed and released in the picker.
void KeyIn(HWND picker, WPARAM vk) {
    ::SendMessageA(picker, WM_KEYDOWN, vk, 1);
    ::SendMessageA(picker, WM_KEYUP, vk, 0xC0000001);
}

std::string DateText(const SYSTEMTIME& t) {
    char text[32];
    snprintf(text, sizeof text, "%4d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
    return text;
}

SYSTEMTIME Date(WORD year, WORD month, WORD day) {
    SYSTEMTIME t = {};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = 12;
    return t;
}

// One date control in an active host window.
struct DateFixture {
    DateFixture() {
        root = new CVerticalLayoutUI;
        date = new CDateTimeUI;
        date->SetFixedHeight(30);
        root->Add(date);
        root->Add(new CControlUI);
        host.Manager().SetRootControl(root);
        Activate();
        host.Paint();
        host.Pump();
    }
    // Before the picker takes the focus.
    void Activate() { winharness::ActivateWindow(host.Hwnd()); }
    HWND Picker() const { return ::FindWindowExA(host.Hwnd(), nullptr, "DateTimeWnd", nullptr); }
    HWND Open() {
        Activate();
        host.Click(20, 15);
        return Picker();
    }
    // The focus leaves the picker for the host; its WM_CLOSE arrives.
    void Leave() {
        host.Manager().SetFocus(nullptr);
        winharness::PumpMessages(50);
    }
    SYSTEMTIME PickerTime(HWND picker) const {
        SYSTEMTIME t = {};
        ::SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
        return t;
    }

    HostWindow host{240, 100};
    CVerticalLayoutUI* root;
    CDateTimeUI* date;
};

// A key as the user presses or releases it: to whichever window holds the
// keyboard focus (none: to the active window, as a system key).
void Key(WORD vk, bool down) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(vk, 0));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    ::SendInput(1, &input, sizeof input);
}

void Press(WORD vk) {
    Key(vk, true);
    Key(vk, false);
    RunLoop(150);
}

// The program's key filter: the keys that reach its window as keys.
struct KeyFilter : IMessageFilterUI {
    LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM, bool&) override {
        if (message == WM_KEYDOWN)
            keys.push_back(wParam);
        return 0;
    }
    bool Saw(WPARAM vk) const { return std::find(keys.begin(), keys.end(), vk) != keys.end(); }
    std::vector<WPARAM> keys;
};

// The date control, then a button that Tab moves to, and the program's key
// filter on the window.
struct KeysFixture : DateFixture {
    KeysFixture() {
        button = new CButtonUI;
        button->SetFixedHeight(30);
        root->Add(button);
        host.Manager().AddMessageFilter(&filter);
        host.Paint();
    }
    ~KeysFixture() { host.Manager().RemoveMessageFilter(&filter); }

    CButtonUI* button;
    KeyFilter filter;
};

}  // namespace

TEST(DateTime, StartsAtTodayAndKeepsTheStoredTimeApartFromTheText) {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    CDateTimeUI date;
    EXPECT_EQ(DateText(now), date.GetText().GetData());
    EXPECT_STREQ("DateTimeUI", date.GetClassName());
    EXPECT_EQ(&date, date.GetInterface("DateTime"));
    EXPECT_EQ(&date, date.GetInterface("Label"));

    SYSTEMTIME other = Date(2001, 2, 3);
    date.SetTime(&other);
    EXPECT_EQ(2001, date.GetTime()->wYear);
    EXPECT_EQ(DateText(now), date.GetText().GetData());
    date.SetTime(nullptr);
    EXPECT_EQ(2001, date.GetTime()->wYear);
    EXPECT_FALSE(date.IsReadOnly());
    date.SetReadOnly(true);
    EXPECT_TRUE(date.IsReadOnly());
}

TEST(DateTimePicker, FocusLossWritesTheChosenDateBack) {
    DateFixture f;
    HWND picker = f.Open();
    ASSERT_NE(nullptr, picker);
    EXPECT_EQ(picker, ::GetFocus());
    RECT rc;
    ::GetWindowRect(picker, &rc);
    ::MapWindowPoints(HWND_DESKTOP, f.host.Hwnd(), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_TRUE(RectIs(rc, f.date->GetPos()));
    EXPECT_EQ(f.date->GetTime()->wDay, f.PickerTime(picker).wDay);

    SYSTEMTIME chosen = Date(2020, 5, 6);
    ::SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&chosen));
    f.Leave();
    EXPECT_FALSE(::IsWindow(picker));
    EXPECT_STREQ("2020-05-06", f.date->GetText().GetData());
    EXPECT_EQ(2020, f.date->GetTime()->wYear);

    // A click on the still focused control opens the picker again.
    f.host.Manager().SetFocus(f.date);
    winharness::PumpMessages(50);
    picker = f.Picker();
    ASSERT_NE(nullptr, picker);
    KeyIn(picker, VK_ESCAPE);
    winharness::PumpMessages(50);
    EXPECT_EQ(nullptr, f.Picker());
    EXPECT_NE(nullptr, f.Open());
}

TEST(DateTimePicker, DeleteClearsAndEscapeCancels) {
    DateFixture f;
    const std::string before = f.date->GetText().GetData();
    HWND picker = f.Open();
    ASSERT_NE(nullptr, picker);
    SYSTEMTIME chosen = Date(2019, 9, 9);
    ::SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&chosen));
    KeyIn(picker, VK_ESCAPE);
    winharness::PumpMessages(50);
    EXPECT_FALSE(::IsWindow(picker));
    EXPECT_EQ(before, f.date->GetText().GetData());
    EXPECT_NE(2019, f.date->GetTime()->wYear);

    // Delete: empty text, and the focus loss that follows leaves it empty.
    SYSTEMTIME old = Date(2001, 2, 3);
    f.date->SetTime(&old);
    f.Leave();
    picker = f.Open();
    ASSERT_NE(nullptr, picker);
    KeyIn(picker, VK_DELETE);
    EXPECT_TRUE(f.date->GetText().IsEmpty());
    f.Leave();
    EXPECT_FALSE(::IsWindow(picker));
    EXPECT_TRUE(f.date->GetText().IsEmpty());

    // A cleared control opens at the current local time.
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    picker = f.Open();
    ASSERT_NE(nullptr, picker);
    EXPECT_EQ(now.wYear, f.PickerTime(picker).wYear);
    EXPECT_EQ(now.wDay, f.PickerTime(picker).wDay);
}

TEST(DateTimePicker, DisabledControlOpensNothingAndKeepsTheCursor) {
    DateFixture f;
    HCURSOR arrow = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    HCURSOR ibeam = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32513));
    TUIEvent cursor = Event(EventSetCursor);
    ::SetCursor(arrow);
    f.date->HandleEvent(cursor);
    EXPECT_EQ(ibeam, ::GetCursor());

    f.date->SetEnabled(false);
    ::SetCursor(arrow);
    f.date->HandleEvent(cursor);
    EXPECT_EQ(arrow, ::GetCursor());
    f.Open();
    TUIEvent focus = Event(EventSetFocus);
    f.date->HandleEvent(focus);
    EXPECT_EQ(nullptr, f.Picker());
}

TEST(DateTimePicker, DropDownCalendarKeepsThePickerOpen) {
    DateFixture f;
    HWND picker = f.Open();
    ASSERT_NE(nullptr, picker);
    RECT rc;
    ::GetClientRect(picker, &rc);
    // The drop-down button sits at the right end.
    winharness::PostClick(picker, rc.right - 8, rc.bottom / 2);
    winharness::PumpMessages(300);
    ASSERT_TRUE(::IsWindow(picker));
    HWND calendar = reinterpret_cast<HWND>(::SendMessageA(picker, DTM_GETMONTHCAL, 0, 0));
    ASSERT_NE(nullptr, calendar);
    EXPECT_TRUE(::IsWindowVisible(calendar));

    // A day picked in the calendar: the calendar closes, the picker stays
    // with the focus, and the focus loss writes that day back.
    RECT cal;
    ::GetClientRect(calendar, &cal);
    winharness::PostClick(calendar, cal.right / 2, cal.bottom / 2 + 20);
    winharness::PumpMessages(300);
    ASSERT_TRUE(::IsWindow(picker));
    EXPECT_EQ(picker, ::GetFocus());
    const SYSTEMTIME picked = f.PickerTime(picker);
    f.Leave();
    EXPECT_FALSE(::IsWindow(picker));
    EXPECT_EQ(DateText(picked), f.date->GetText().GetData());
}

TEST(DateTimeRegression, DeletedWithItsPickerOpen) {
    DateFixture f;
    HWND picker = f.Open();
    ASSERT_NE(nullptr, picker);
    f.root->Remove(f.date);  // deleted at the delayed clean-up
    f.host.Pump();
    EXPECT_FALSE(::IsWindow(picker));
}

TEST(DateTimePicker, ClosedByItsOwnKeyLeavesTheKeysWithTheWindow) {
    const struct {
        const char* name;
        WORD vk;
    } cases[] = {{"Escape", VK_ESCAPE}, {"Delete", VK_DELETE}, {"Backspace", VK_BACK}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeysFixture f;
        HWND picker = f.Open();
        ASSERT_NE(nullptr, picker);
        ASSERT_EQ(picker, ::GetFocus());
        Press(c.vk);
        EXPECT_FALSE(::IsWindow(picker));
        EXPECT_EQ(f.date, f.host.Manager().GetFocus());
        EXPECT_EQ(f.host.Hwnd(), ::GetFocus());
        Press(VK_F2);
        EXPECT_TRUE(f.filter.Saw(VK_F2));
        Press(VK_TAB);
        EXPECT_EQ(f.button, f.host.Manager().GetFocus());
    }
}

TEST(DateTimePicker, AReleaseWithoutItsPressDoesNothing) {
    KeysFixture f;
    HWND picker = f.Open();
    ASSERT_NE(nullptr, picker);
    const std::string before = f.date->GetText().GetData();
    // A message box over the focused picker, closed by Escape's press; the
    // release comes once the box is gone and the picker has the keys back.
    std::atomic<bool> done(false), lostActivation(false);
    std::thread user([&] {
        HWND box = nullptr;
        for (int i = 0; i < 300 && box == nullptr; ++i, ::Sleep(10))
            box = winharness::FindProcessWindow("#32770", "date");
        if (box == nullptr)
            return;
        for (int i = 0; i < 300 && ::GetForegroundWindow() != box; ++i) ::Sleep(10);
        Key(VK_ESCAPE, true);
        for (int i = 0; i < 300 && ::IsWindow(box); ++i) ::Sleep(10);
        for (int i = 0; i < 300 && ::GetForegroundWindow() != f.host.Hwnd(); ++i) ::Sleep(10);
        // Without a window manager Wine follows the X server's focus, whose
        // events come late on a busy machine: a stale one can take the
        // activation from the window the box handed it back to, leaving no
        // window active. The user clicks the window to come back to it; its
        // keys go where it keeps them, which is what is judged.
        if (::GetForegroundWindow() != f.host.Hwnd()) {
            lostActivation = true;
            ::SetForegroundWindow(f.host.Hwnd());
            for (int i = 0; i < 300 && ::GetForegroundWindow() != f.host.Hwnd(); ++i) ::Sleep(10);
        }
        ::Sleep(200);
        Key(VK_ESCAPE, false);
        done = true;
    });
    ::MessageBoxA(f.host.Hwnd(), "closed by Escape", "date", MB_OK);
    for (int i = 0; i < 500 && !done; ++i) RunLoop(10);
    user.join();
    RunLoop(200);
    ASSERT_TRUE(done.load());
    EXPECT_TRUE(::IsWindow(picker));
    EXPECT_EQ(picker, ::GetFocus()) << "active window " << ::GetActiveWindow() << ", the host "
                                    << f.host.Hwnd() << (lostActivation ? ", brought back" : "");
    EXPECT_EQ(before, f.date->GetText().GetData());

    // The picker's own Escape, pressed and released in it, still closes it.
    Press(VK_ESCAPE);
    EXPECT_FALSE(::IsWindow(picker));
}
