// The date control: today's date at start, the stored time apart from the
// text, the picker writing the date back on focus loss, Delete clearing and
// Escape cancelling, a disabled control, the picker's drop-down calendar
// (which must not close the picker), and a control deleted with its picker
// open.
#include "UICommon.h"

#include <commctrl.h>

#include "UIBoxLayout.h"
#include "UIDateTime.h"

#include "ControlTestSupport.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace ProbeUI;
using namespace controltest;

namespace {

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
    ::SendMessageA(picker, WM_KEYUP, VK_ESCAPE, 0);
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
    ::SendMessageA(picker, WM_KEYUP, VK_ESCAPE, 0);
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
    ::SendMessageA(picker, WM_KEYUP, VK_DELETE, 0);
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
