// Native windows over controls, as a user of a window meets them: every kind
// of control that lays a window (or a caret) over its place, opened by a
// click, then moved, scrolled, cut, hidden or taken out by each way that can
// do it. The frame is a 300 x 240 window with a 40 px header and, below it,
// a container with a vertical bar holding the 30 px control and 600 px of
// filler; the container is the first page of a tab layout, so that a page
// switch hides it (or it hides itself, as a panel does).
//
// What is read back is what the user sees: where the native window stands
// (GetWindowRect, cut by its window region), whether it is visible, who has
// the keyboard focus, and for the rich edit's caret the pixels that blink.
#include "UICommon.h"

#include <commctrl.h>
#include <ole2.h>

#include "UIBoxLayout.h"
#include "UICombo.h"
#include "UIDateTime.h"
#include "UIEdit.h"
#include "UIListElements.h"
#include "UIRichEdit.h"
#include "UITabLayout.h"
#include "UIWebBrowser.h"

#include "ControlTestSupport.h"
#include "WindowHarness.h"
#include "WindowReadback.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <tuple>

using namespace ProbeUI;
using namespace controltest;

namespace {

enum class Kind { Edit, DateTime, Combo, Browser, RichEdit };
enum class Way {
    Wheel,
    SetScrollPos,
    PartlyScrolled,
    LayoutMoves,
    HostResized,
    TakenOut,
    PageSwitched,
    PanelHidden,
    HostMoved
};

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Edit:
            return "Edit";
        case Kind::DateTime:
            return "DateTime";
        case Kind::Combo:
            return "Combo";
        case Kind::Browser:
            return "Browser";
        case Kind::RichEdit:
            return "RichEdit";
    }
    return "?";
}

const char* WayName(Way way) {
    switch (way) {
        case Way::Wheel:
            return "Wheel";
        case Way::SetScrollPos:
            return "SetScrollPos";
        case Way::PartlyScrolled:
            return "PartlyScrolled";
        case Way::LayoutMoves:
            return "LayoutMoves";
        case Way::HostResized:
            return "HostResized";
        case Way::TakenOut:
            return "TakenOut";
        case Way::PageSwitched:
            return "PageSwitched";
        case Way::PanelHidden:
            return "PanelHidden";
        case Way::HostMoved:
            return "HostMoved";
    }
    return "?";
}

// After these ways nothing of the control shows any more.
bool LeavesNothing(Way way) {
    return way == Way::Wheel || way == Way::SetScrollPos || way == Way::TakenOut ||
           way == Way::PageSwitched || way == Way::PanelHidden;
}

std::string Text(const RECT& rc) {
    std::ostringstream out;
    out << "(" << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom << ")";
    return out.str();
}

// The window's rectangle in the host's client coordinates.
RECT WindowRectIn(HWND hwnd, HWND host) {
    RECT rc = {0, 0, 0, 0};
    ::GetWindowRect(hwnd, &rc);
    ::MapWindowPoints(HWND_DESKTOP, host, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// What of a window can be seen, in the host's client coordinates: its
// rectangle cut by its window region; empty when it is not visible.
RECT SeenPart(HWND hwnd, HWND host) {
    RECT rc = winread::SeenOnScreen(hwnd);
    if (!::IsRectEmpty(&rc))
        ::MapWindowPoints(HWND_DESKTOP, host, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

bool Inside(const RECT& inner, const RECT& outer) {
    RECT meet;
    return ::IntersectRect(&meet, &inner, &outer) && ::EqualRect(&meet, &inner);
}

int g_eventsAfterTakeOut = 0;

bool CountEvent(void*) {
    ++g_eventsAfterTakeOut;
    return true;
}

// The frame of the issue with one control of a kind in it, opened by a click.
struct Frame {
    explicit Frame(Kind k) : kind(k) {
        if (kind == Kind::Browser)
            ::CoInitialize(nullptr);
        root = new CVerticalLayoutUI;
        header = new CControlUI;
        header->SetFixedHeight(40);
        header->SetBkColor(0xFFFF0000);
        pages = new CTabLayoutUI;
        body = new CVerticalLayoutUI;
        body->SetBkColor(0xFFFFFFFF);
        body->EnableScrollBar(true, false);
        control = MakeControl();
        control->SetFixedHeight(30);
        filler = new CControlUI;
        filler->SetFixedHeight(600);
        filler->SetBkColor(0xFF00C000);
        body->Add(control);
        body->Add(filler);
        pages->Add(body);
        pages->Add(new CControlUI);
        root->Add(header);
        root->Add(pages);
        host.Manager().SetRootControl(root);
        winharness::ActivateWindow(host.Hwnd());
        Settle();
        // The first paint focused the first tab stop: the click opens.
        host.Manager().SetFocus(nullptr);
        Settle();
        // Opened as a user opens it: the pointer arrives and clicks.
        winharness::SendClick(host.Hwnd(), 60, 55, true);
        Settle();
        if (kind == Kind::Edit) {
            HWND native = Native();
            if (native != nullptr)
                ::SendMessageA(native, WM_CHAR, 'x', 1);
        }
    }
    ~Frame() {
        delete kept;
        if (kind == Kind::Browser)
            ::CoUninitialize();
    }

    CControlUI* MakeControl() {
        switch (kind) {
            case Kind::Edit:
                return new CEditUI;
            case Kind::DateTime:
                return new CDateTimeUI;
            case Kind::Combo: {
                CComboUI* combo = new CComboUI;
                for (const char* text : {"one", "two", "three"}) {
                    CListLabelElementUI* item = new CListLabelElementUI;
                    item->SetText(text);
                    combo->Add(item);
                }
                return combo;
            }
            case Kind::Browser:
                return new CWebBrowserUI;
            case Kind::RichEdit: {
                CRichEditUI* rich = new CRichEditUI;
                rich->SetText("abc");
                return rich;
            }
        }
        return nullptr;
    }

    void Settle() {
        host.Pump();
        host.Paint();
        winharness::PumpMessages(60);
        host.Paint();
    }

    // The native window over the control now (null when there is none).
    HWND Native() const {
        switch (kind) {
            case Kind::Edit:
                return ::FindWindowExA(host.Hwnd(), nullptr, "EditWnd", nullptr);
            case Kind::DateTime:
                return ::FindWindowExA(host.Hwnd(), nullptr, "DateTimeWnd", nullptr);
            case Kind::Combo: {
                CComboWnd* drop = static_cast<CComboUI*>(control)->GetDropWindow();
                return drop != nullptr ? drop->GetHWND() : nullptr;
            }
            case Kind::Browser:
                return static_cast<CWebBrowserUI*>(control)->GetHostWindow();
            case Kind::RichEdit:
                return nullptr;
        }
        return nullptr;
    }

    // Drops the date picker's month calendar, as a click on its button does.
    HWND DropCalendar() {
        HWND picker = Native();
        if (picker == nullptr)
            return nullptr;
        RECT rc;
        ::GetClientRect(picker, &rc);
        winharness::PostClick(picker, rc.right - 8, rc.bottom / 2);
        winharness::PumpMessages(300);
        return reinterpret_cast<HWND>(::SendMessageA(picker, DTM_GETMONTHCAL, 0, 0));
    }

    void Apply(Way way) {
        switch (way) {
            case Way::Wheel:
                // Three notches over the filler.
                for (int i = 0; i < 3; ++i)
                    host.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                              MAKELPARAM(150, 200));
                break;
            case Way::SetScrollPos:
                body->SetScrollPos(SIZE{0, 60});
                break;
            case Way::PartlyScrolled:
                body->SetScrollPos(SIZE{0, 15});
                break;
            case Way::LayoutMoves:
                header->SetFixedHeight(70);
                break;
            case Way::HostResized:
                ::SetWindowPos(host.Hwnd(), nullptr, 0, 0, 300, 55,
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                break;
            case Way::TakenOut:
                body->SetAutoDestroy(false);
                body->Remove(control);
                kept = control;
                break;
            case Way::PageSwitched:
                pages->SelectItem(1);
                break;
            case Way::PanelHidden:
                body->SetVisible(false);
                break;
            case Way::HostMoved:
                ::SetWindowPos(host.Hwnd(), nullptr, 40, 30, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                break;
        }
        Settle();
    }

    // Where the container lets its children show, in client coordinates.
    RECT Clip() const {
        RECT client;
        ::GetClientRect(host.Hwnd(), &client);
        RECT clip = body->GetPos();
        ::IntersectRect(&clip, &clip, &client);
        return clip;
    }

    // The box of the pixels that change while the window is left alone for
    // a little over two caret blinks; empty when none do.
    RECT Blinking() {
        RECT client;
        ::GetClientRect(host.Hwnd(), &client);
        const int width = client.right;
        const int height = client.bottom;
        dibfix::DibCanvas first(width, height);
        dibfix::DibCanvas now(width, height);
        auto grab = [&](dibfix::DibCanvas& canvas) {
            HDC dc = ::GetDC(host.Hwnd());
            ::BitBlt(canvas.dc(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
            ::ReleaseDC(host.Hwnd(), dc);
            ::GdiFlush();
        };
        grab(first);
        RECT box = {1 << 30, 1 << 30, -1, -1};
        const DWORD period = 2 * ::GetCaretBlinkTime() + 200;
        const DWORD start = ::GetTickCount();
        while (::GetTickCount() - start < period) {
            winharness::PumpMessages(40);
            grab(now);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (first.Rgb(x, y) == now.Rgb(x, y))
                        continue;
                    box.left = x < box.left ? x : box.left;
                    box.top = y < box.top ? y : box.top;
                    box.right = x + 1 > box.right ? x + 1 : box.right;
                    box.bottom = y + 1 > box.bottom ? y + 1 : box.bottom;
                }
            }
        }
        if (box.right < 0)
            return RECT{0, 0, 0, 0};
        return box;
    }

    Kind kind;
    HostWindow host{300, 240};
    CVerticalLayoutUI* root;
    CControlUI* header;
    CTabLayoutUI* pages;
    CVerticalLayoutUI* body;
    CControlUI* control;
    CControlUI* filler;
    // Taken out and kept: the test's to delete.
    CControlUI* kept = nullptr;
};

// A control that keeps the focus while it is only scrolled out of view
// keeps its native window, cut to nothing, holding the keys.
bool KeepsKeysUnseen(Kind kind, Way way) {
    return (kind == Kind::Edit || kind == Kind::DateTime) &&
           (way == Way::Wheel || way == Way::SetScrollPos);
}

// The control shows whole after these ways, where it moved to.
bool ShowsWhole(Way way) {
    return way == Way::LayoutMoves || way == Way::HostMoved;
}

// What was open before the way: the native window, the date picker's
// calendar, where the window and its control stood on the screen, and where
// the caret stood in the control.
struct TOpened {
    HWND native = nullptr;
    HWND calendar = nullptr;
    RECT screenRect = {0, 0, 0, 0};
    RECT controlOnScreen = {0, 0, 0, 0};
    POINT caretOffset = {0, 0};
};

RECT OnScreen(HWND host, RECT rc) {
    ::MapWindowPoints(host, HWND_DESKTOP, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// Pixels in rc (client coordinates) that do not show the colour.
int PixelsOtherThan(HWND hwnd, const RECT& rc, COLORREF colour) {
    int count = 0;
    HDC dc = ::GetDC(hwnd);
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) count += ::GetPixel(dc, x, y) != colour ? 1 : 0;
    ::ReleaseDC(hwnd, dc);
    return count;
}

// What shows of the native view after the way, read back as the user sees it.
void ExpectShownOnlyWhereItsControlShows(Frame& f, Kind kind, Way way, const TOpened& opened) {
    HWND host = f.host.Hwnd();
    HWND native = opened.native;
    HWND calendar = opened.calendar;
    const RECT clip = f.Clip();

    if (kind == Kind::Combo) {
        // The list hangs from its combo wherever the combo goes (scrolled,
        // laid out elsewhere, the window moved); it closes once nothing of
        // the combo shows.
        if (LeavesNothing(way)) {
            EXPECT_FALSE(::IsWindow(native) && ::IsWindowVisible(native))
                << "the list is still down";
        } else {
            ASSERT_TRUE(::IsWindow(native)) << "the list closed";
            EXPECT_TRUE(::IsWindowVisible(native));
            const RECT combo = OnScreen(host, f.control->GetPos());
            RECT hangs = opened.screenRect;
            ::OffsetRect(&hangs, combo.left - opened.controlOnScreen.left,
                         combo.top - opened.controlOnScreen.top);
            RECT now;
            ::GetWindowRect(native, &now);
            EXPECT_TRUE(RectIs(now, hangs));
        }
        return;
    }

    if (kind == Kind::RichEdit) {
        const RECT caret = f.Blinking();
        if (LeavesNothing(way)) {
            EXPECT_TRUE(::IsRectEmpty(&caret)) << "the caret blinks at " << Text(caret);
        } else if (!::IsRectEmpty(&caret)) {
            EXPECT_TRUE(Inside(caret, clip))
                << "the caret blinks at " << Text(caret) << ", outside " << Text(clip);
            // Where it belongs in the control, wherever the control went.
            const RECT& at = f.control->GetPos();
            EXPECT_EQ(at.left + opened.caretOffset.x, caret.left);
            EXPECT_EQ(at.top + opened.caretOffset.y, caret.top)
                << "the caret blinks at " << Text(caret) << " in the control at " << Text(at);
        }
        if (ShowsWhole(way)) {
            EXPECT_FALSE(::IsRectEmpty(&caret)) << "the caret went with the move";
        }
        return;
    }

    native = kind == Kind::Browser ? native : f.Native();
    const RECT seen = SeenPart(native, host);
    // A resize of the host window moves nothing of the focus: the picker
    // follows its control as it follows a scroll, open and cut to what shows.
    if (LeavesNothing(way)) {
        EXPECT_TRUE(::IsRectEmpty(&seen))
            << "the native window still shows at " << Text(seen) << " (window at "
            << Text(WindowRectIn(native, host)) << ")";
        if (calendar != nullptr) {
            EXPECT_FALSE(::IsWindow(calendar) && ::IsWindowVisible(calendar))
                << "the calendar is still down";
        }
        HWND focus = ::GetFocus();
        if (KeepsKeysUnseen(kind, way)) {
            // Only scrolled out of view, the focused control keeps its
            // window, cut to nothing, and with it the keys.
            EXPECT_TRUE(::IsWindow(native)) << "the window of the focused control closed";
            EXPECT_EQ(native, focus) << "the keys left the focused control";
        } else {
            EXPECT_FALSE(focus != nullptr && (focus == native || focus == calendar))
                << "the keyboard focus stayed in the native window";
        }
    } else {
        EXPECT_FALSE(::IsRectEmpty(&seen)) << "nothing of the native window shows";
        EXPECT_TRUE(Inside(seen, clip)) << "the native window shows at " << Text(seen)
                                        << ", outside the container " << Text(clip);
        // Cut off where the container ends, it draws nothing over the header.
        if (way == Way::PartlyScrolled && kind != Kind::Browser) {
            RECT above = WindowRectIn(native, host);
            above.bottom = clip.top;
            EXPECT_EQ(0, PixelsOtherThan(host, above, RGB(255, 0, 0)))
                << "the native window draws over the header in " << Text(above);
        }
        // Over the control, wherever it went.
        {
            const RECT at = WindowRectIn(native, host);
            if (kind == Kind::Edit) {
                EXPECT_TRUE(Inside(at, f.control->GetPos()))
                    << Text(at) << " is not over the control at " << Text(f.control->GetPos());
            } else {
                EXPECT_TRUE(RectIs(at, f.control->GetPos()));
            }
        }
        if (kind != Kind::Browser) {
            EXPECT_EQ(native, ::GetFocus()) << "the focus left the open native window";
        }
    }
    // What the user typed stays.
    if (kind == Kind::Edit) {
        EXPECT_STREQ("x", f.control->GetText().GetData());
    }
}

class NativeWindow : public ::testing::TestWithParam<std::tuple<Kind, Way>> {};

TEST_P(NativeWindow, ShowsOnlyWhereItsControlShows) {
    const Kind kind = std::get<0>(GetParam());
    const Way way = std::get<1>(GetParam());
    Frame f(kind);
    HWND host = f.host.Hwnd();

    // Opened over the control.
    TOpened opened;
    HWND native = opened.native = f.Native();
    if (kind != Kind::RichEdit) {
        ASSERT_NE(nullptr, native) << "nothing opened";
        ASSERT_TRUE(::IsWindowVisible(native));
        ::GetWindowRect(native, &opened.screenRect);
        opened.controlOnScreen = OnScreen(host, f.control->GetPos());
    } else {
        POINT caret;
        ASSERT_TRUE(::GetCaretPos(&caret));
        opened.caretOffset =
            POINT{caret.x - f.control->GetPos().left, caret.y - f.control->GetPos().top};
    }
    if (kind == Kind::Edit) {
        ASSERT_STREQ("x", f.control->GetText().GetData());
    }
    // A task that ends switches the page or hides the panel in code while
    // the user has the calendar down.
    if (kind == Kind::DateTime && (way == Way::PageSwitched || way == Way::PanelHidden)) {
        HWND calendar = opened.calendar = f.DropCalendar();
        ASSERT_NE(nullptr, calendar);
        ASSERT_TRUE(::IsWindowVisible(calendar)) << "the calendar did not drop";
        ASSERT_TRUE(::IsWindowVisible(native));
    }
    if (way == Way::TakenOut)
        g_eventsAfterTakeOut = 0;

    f.Apply(way);
    if (way == Way::TakenOut) {
        EXPECT_NE(f.control, f.host.Manager().GetFocus())
            << "the manager's focus names the taken-out control";
    }
    ExpectShownOnlyWhereItsControlShows(f, kind, way, opened);
    if (way == Way::TakenOut) {
        // The pointer moves on over the filler and clicks there.
        f.control->OnEvent += &CountEvent;
        winharness::SendClick(host, 150, 150, true);
        f.Settle();
        f.control->OnEvent -= &CountEvent;
        EXPECT_EQ(0, g_eventsAfterTakeOut)
            << "the taken-out control still got hover or click events";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NativeWindow,
    ::testing::Combine(::testing::Values(Kind::Edit, Kind::DateTime, Kind::Combo, Kind::Browser,
                                         Kind::RichEdit),
                       ::testing::Values(Way::Wheel, Way::SetScrollPos, Way::PartlyScrolled,
                                         Way::LayoutMoves, Way::HostResized, Way::TakenOut,
                                         Way::PageSwitched, Way::PanelHidden, Way::HostMoved)),
    [](const ::testing::TestParamInfo<std::tuple<Kind, Way>>& info) {
        return std::string(KindName(std::get<0>(info.param))) + "_" +
               WayName(std::get<1>(info.param));
    });

}  // namespace
