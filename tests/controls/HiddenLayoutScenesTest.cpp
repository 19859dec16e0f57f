// What changes inside a hidden container shows when it shows again, met
// as a user meets it: a list hidden by a button while another button's
// handler changes it, a list's columns changed in code, and a label whose
// manager leans on another for its fonts. Built by hand, read back from
// the window.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIButton.h"
#include "UIList.h"
#include "UIListElements.h"
#include "UIListHeader.h"

#include "ControlTestSupport.h"
#include "HostWindow.h"
#include "WindowReadback.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace ProbeUI;
using controltest::HostWindow;
using controltest::Rc;

namespace {

// ------------------------------------------------------ as a user meets it

// A "details" button (x 0 to 80) hides and shows a 100 px panel holding a
// list of rows 20 px high; a second button (x 80 to 160) runs a handler on
// the list, hidden or not.
class DetailsWindow {
public:
    DetailsWindow(int rows, std::function<void(CListUI*)> act) : host(200, 260) {
        CVerticalLayoutUI* root = new CVerticalLayoutUI;
        CHorizontalLayoutUI* bar = new CHorizontalLayoutUI;
        bar->SetFixedHeight(24);
        CButtonUI* details = new CButtonUI;
        CButtonUI* action = new CButtonUI;
        details->SetFixedWidth(80);
        action->SetFixedWidth(80);
        bar->Add(details);
        bar->Add(action);
        panel = new CVerticalLayoutUI;
        panel->SetFixedHeight(100);
        list = new CListUI;
        list->EnableScrollBar(true, false);
        panel->Add(list);
        for (int i = 0; i < rows; ++i) {
            CListLabelElementUI* row = new CListLabelElementUI;
            row->SetText(std::to_string(i).c_str());
            row->SetFixedHeight(20);
            list->Add(row);
        }
        root->Add(bar);
        root->Add(panel);
        root->Add(new CControlUI);
        host.Manager().SetRootControl(root);
        CVerticalLayoutUI* shown = panel;
        CListUI* target = list;
        m_toggle = std::make_unique<controltest::NotifyHook>(
            "click", details, [shown] { shown->SetVisible(!shown->IsVisible()); });
        m_act = std::make_unique<controltest::NotifyHook>("click", action,
                                                          [target, act] { act(target); });
        host.Manager().AddNotifyListener(m_toggle.get());
        host.Manager().AddNotifyListener(m_act.get());
        host.Paint();
    }
    ~DetailsWindow() {
        host.Manager().RemoveNotifyListener(m_toggle.get());
        host.Manager().RemoveNotifyListener(m_act.get());
    }
    void ClickDetails() {
        host.Click(40, 12);
        host.Paint();
    }
    void ClickAction() {
        host.Click(120, 12);
        host.Pump();
        host.Paint();
    }
    // The row stands at first: the pointer there finds it and lights it,
    // and a click selects it (the pixels read back), not the row below.
    void ExpectFoundLitAndSelected(CControlUI* row, int index, const RECT& first) {
        const int x = 150;  // beside the short texts
        const int y = first.top + 10;
        EXPECT_TRUE(controltest::RectIs(row->GetPos(), first));
        host.Send(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        host.Paint();
        EXPECT_EQ(row, host.Manager().FindControl(POINT{x, y}));
        EXPECT_EQ(RGB(0xE9, 0xF5, 0xFF), hostwin::WindowPixel(host.Hwnd(), x, y));
        host.Click(x, y);
        host.Paint();
        EXPECT_EQ(index, list->GetCurSel());
        EXPECT_EQ(RGB(0xC1, 0xE3, 0xFF), hostwin::WindowPixel(host.Hwnd(), x, y));
        EXPECT_NE(RGB(0xC1, 0xE3, 0xFF), hostwin::WindowPixel(host.Hwnd(), x, y + 20));
    }

    HostWindow host;
    CVerticalLayoutUI* panel = nullptr;
    CListUI* list = nullptr;

private:
    std::unique_ptr<controltest::NotifyHook> m_toggle;
    std::unique_ptr<controltest::NotifyHook> m_act;
};

// The details button hides the panel, a "remove" button's handler takes
// the list's first row out while it is hidden, the details button shows
// it again. The row that is now first stands at the top, where the pointer
// finds it, lights it and selects it by a click.
TEST(HiddenLayout, ARowRemovedByAButtonWhileTheListIsHiddenIsGoneWhenItShows) {
    DetailsWindow w(4, [](CListUI* list) { list->RemoveAt(0); });
    const RECT first = w.list->GetItemAt(0)->GetPos();
    w.ClickDetails();  // hidden
    EXPECT_FALSE(w.list->IsVisible());
    w.ClickAction();  // remove, while hidden
    ASSERT_EQ(3, w.list->GetCount());
    w.ClickDetails();  // shown
    ASSERT_TRUE(w.list->IsVisible());
    CControlUI* row = w.list->GetItemAt(0);
    EXPECT_STREQ("1", row->GetText().GetData());
    w.ExpectFoundLitAndSelected(row, 0, first);
}

// The wheel scrolls ten rows down, the details button hides the panel, a
// "back to the top" button's handler scrolls the hidden list to its top,
// the details button shows it again: row 0 stands at the top, where the
// pointer finds it, lights it and selects it by a click.
TEST(HiddenLayout, AListScrolledToTheTopWhileHiddenShowsItsFirstRowAtTheTop) {
    DetailsWindow w(10, [](CListUI* list) { list->ScrollToTop(); });
    CControlUI* row = w.list->GetItemAt(0);
    const RECT first = row->GetPos();
    POINT over = {100, first.top + 30};
    ::ClientToScreen(w.host.Hwnd(), &over);
    for (int i = 0; i < 2; ++i) {
        w.host.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                    MAKELPARAM(over.x, over.y));
        w.host.Paint();
    }
    ASSERT_GT(w.list->GetScrollPos().cy, 0);
    ASSERT_LT(row->GetPos().top, first.top);
    w.ClickDetails();  // hidden
    EXPECT_FALSE(w.list->IsVisible());
    w.ClickAction();  // back to the top, while hidden
    EXPECT_EQ(0, w.list->GetScrollPos().cy);
    w.ClickDetails();  // shown
    ASSERT_TRUE(w.list->IsVisible());
    w.ExpectFoundLitAndSelected(row, 0, first);
}

// ------------------------------------------------------ a list's columns

// A list of two columns 80 px wide whose rows draw a wide red text in the
// first column and nothing in the second. A handler hides the first
// column: the second moves to the left edge, and no row draws the hidden
// column's text there. Then a handler narrows the second column: the
// column table the rows draw by follows at once, as after a drag.
TEST(HiddenLayout, AColumnHiddenOrNarrowedInCodeIsWhereTheRowsDraw) {
    HostWindow host(200, 160);
    CListUI* list = new CListUI;
    list->SetItemTextColor(0xFFFF0000);
    CListHeaderItemUI* columns[2];
    for (CListHeaderItemUI*& column : columns) {
        column = new CListHeaderItemUI;
        column->SetFixedWidth(80);
        list->Add(column);
    }
    for (int i = 0; i < 3; ++i) {
        CListTextElementUI* row = new CListTextElementUI;
        row->SetFixedHeight(24);
        list->Add(row);
        row->SetText(0, "WWWWWWWW");
    }
    host.Manager().SetRootControl(list);
    host.Paint();
    const RECT firstRow = list->GetItemAt(0)->GetPos();
    // Red text pixels over the rows, where a header column shows.
    auto redUnder = [&](CControlUI* column) {
        dibfix::DibCanvas seen(200, 160);
        winread::CopyClient(host.Hwnd(), seen);
        const RECT& cell = column->GetPos();
        int red = 0;
        for (int y = firstRow.top; y < firstRow.top + 72; ++y) {
            for (int x = cell.left; x < cell.right; ++x)
                red += controltest::Reddish(seen.Rgb(x, y));
        }
        return red;
    };
    ASSERT_GT(redUnder(columns[0]), 0);
    ASSERT_EQ(0, redUnder(columns[1]));

    columns[0]->SetVisible(false);
    host.Paint();
    ASSERT_EQ(0, columns[1]->GetPos().left);
    EXPECT_EQ(0, redUnder(columns[1]));
    EXPECT_TRUE(controltest::RectIs(list->GetListInfo()->columns[1], columns[1]->GetPos()));
    EXPECT_TRUE(::IsRectEmpty(&list->GetListInfo()->columns[0]));

    columns[1]->SetFixedWidth(50);
    host.Paint();
    EXPECT_TRUE(controltest::RectIs(list->GetListInfo()->columns[1],
                                    Rc(0, 0, 50, 0 + columns[1]->GetHeight())));
}

// -------------------------------------------------------------- fonts

// A second window whose manager leans on the first for its fonts: a label
// there as high as the default font follows a new default font of the
// first window's manager, hidden or shown when it changes.
TEST(HiddenLayout, ALabelFollowsTheDefaultFontOfTheManagerItsManagerLeansOn) {
    HostWindow owner(100, 100);
    HostWindow leaning(200, 100);
    ASSERT_TRUE(leaning.Manager().SetResourceParent(&owner.Manager()));
    owner.Manager().SetDefaultFont("Arial", 12, false, false, false, false);
    CVerticalLayoutUI* root = new CVerticalLayoutUI;
    CVerticalLayoutUI* panel = new CVerticalLayoutUI;
    CLabelUI* shown = new CLabelUI;
    CLabelUI* inside = new CLabelUI;
    shown->SetText("shown");
    inside->SetText("inside");
    root->Add(shown);
    root->Add(panel);
    panel->Add(inside);
    leaning.Manager().SetRootControl(root);
    leaning.Paint();
    panel->SetVisible(false);
    leaning.Paint();

    owner.Manager().SetDefaultFont("Arial", 30, true, false, false, false);
    leaning.Paint();
    const int line = owner.Manager().GetDefaultFontRecord()->metrics.tmHeight + 4;
    EXPECT_EQ(line, shown->GetHeight());
    panel->SetVisible(true);
    leaning.Paint();
    EXPECT_EQ(line, inside->GetHeight());
}

}  // namespace
