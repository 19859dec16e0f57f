// Combo and combo box in real windows under Xvfb: the selection and its
// notifications, the child list's bookkeeping, keys and the wheel, the
// pop-up (its size and place, keys inside it, closing, the items' way there
// and back), building from a skin, and painting of the shown text and the
// combo box's arrow strip.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIBuilder.h"
#include "UIButton.h"
#include "UICombo.h"
#include "UIListElements.h"
#include "UIManager.h"
#include "UIRender.h"
#include "UIResourceSettings.h"

#include "../core/LayoutTestSupport.h"
#include "ControlTestSupport.h"
#include "DibCanvas.h"
#include "PngWriter.h"
#include "TempFolder.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ProbeUI;
using layouttest::Event;
using layouttest::HostWindow;
using layouttest::NotifyRecorder;

namespace {

CListLabelElementUI* Item(const char* text) {
    CListLabelElementUI* item = new CListLabelElementUI;
    item->SetText(text);
    return item;
}

// A host window with one combo of `count` items ("item0" …) at (10, 10, 110, 34).
class ComboFixture : public ::testing::Test {
protected:
    explicit ComboFixture(int hostWidth = 300, int hostHeight = 300)
        : m_host(hostWidth, hostHeight), m_selects("itemselect") {}

    void Build(int count, CComboUI* combo = nullptr) {
        m_root = new CContainerUI;
        m_combo = combo != nullptr ? combo : new CComboUI;
        m_combo->SetFloat(true);
        m_combo->SetFixedXY(SIZE{10, 10});
        m_combo->SetFixedWidth(100);
        m_combo->SetFixedHeight(24);
        for (int i = 0; i < count; ++i) m_combo->Add(Item(("item" + std::to_string(i)).c_str()));
        m_root->Add(m_combo);
        m_host.Manager().SetRootControl(m_root);
        m_host.Manager().AddNotifyListener(&m_selects);
        m_host.Paint();
    }
    void TearDown() override {
        m_host.Manager().RemoveNotifyListener(&m_selects);
        winharness::PumpMessages();
    }
    CControlUI* ItemAt(int i) { return m_combo->GetItemAt(i); }
    IListItemUI* ListItem(int i) {
        return static_cast<IListItemUI*>(ItemAt(i)->GetInterface("ListItem"));
    }
    bool WaitClosed() {
        return winharness::PumpUntil([this] { return m_combo->GetDropWindow() == nullptr; }, 2000);
    }

    HostWindow m_host;
    NotifyRecorder m_selects;
    CContainerUI* m_root = nullptr;
    CComboUI* m_combo = nullptr;
};

// ------------------------------------------------------------------ selection

TEST_F(ComboFixture, SelectItemClampsClearsAndNotifies) {
    Build(3);
    struct Case {
        int index;
        bool result;
        int curSel;
        int notifications;  // "itemselect" seen by this step
        int previous;       // lParam of the last one
    };
    const Case cases[] = {
        {1, true, 1, 1, -1},    // first selection: no previous
        {1, true, 1, 0, 0},     // unchanged: nothing sent
        {99, true, 2, 1, 1},    // past the end: the last item
        {-1, false, -1, 0, 0},  // cleared without a notification
        {0, true, 0, 1, -1},
    };
    for (const Case& c : cases) {
        m_selects.m_seen.clear();
        EXPECT_EQ(c.result, m_combo->SelectItem(c.index)) << c.index;
        EXPECT_EQ(c.curSel, m_combo->GetCurSel()) << c.index;
        ASSERT_EQ(static_cast<size_t>(c.notifications), m_selects.m_seen.size()) << c.index;
        if (c.notifications > 0) {
            EXPECT_EQ(static_cast<WPARAM>(c.curSel), m_selects.m_seen.back().wParam);
            EXPECT_EQ(static_cast<LPARAM>(c.previous), m_selects.m_seen.back().lParam);
            EXPECT_EQ(m_combo, m_selects.m_seen.back().sender);
        }
    }
    // Only the selected item is marked.
    EXPECT_TRUE(ListItem(0)->IsSelected());
    EXPECT_FALSE(ListItem(1)->IsSelected());
    EXPECT_FALSE(ListItem(2)->IsSelected());
    EXPECT_STREQ("item0", m_combo->GetText());
    m_combo->SelectItem(-1);
    EXPECT_STREQ("", m_combo->GetText());
}

TEST_F(ComboFixture, UnselectableItemsAreRefused) {
    Build(3);
    ItemAt(1)->SetEnabled(false);
    ItemAt(2)->SetVisible(false);
    m_combo->Add(layouttest::Sized(10, 10));  // not a list item
    EXPECT_FALSE(m_combo->SelectItem(1));
    EXPECT_FALSE(m_combo->SelectItem(2));
    EXPECT_FALSE(m_combo->SelectItem(3));
    EXPECT_EQ(-1, m_combo->GetCurSel());
    EXPECT_TRUE(m_selects.m_seen.empty());
    // A click on an item selects it through its owner.
    EXPECT_TRUE(ListItem(0)->Select(true));
    EXPECT_EQ(0, m_combo->GetCurSel());
    ASSERT_EQ(1u, m_selects.m_seen.size());
}

TEST_F(ComboFixture, ChildListKeepsIndexesAndSelection) {
    Build(3);
    m_combo->SelectItem(1);
    // Inserting at or before the selection keeps the same item selected.
    ASSERT_TRUE(m_combo->AddAt(Item("new"), 0));
    EXPECT_EQ(2, m_combo->GetCurSel());
    EXPECT_STREQ("item1", m_combo->GetText());
    for (int i = 0; i < m_combo->GetCount(); ++i) EXPECT_EQ(i, ListItem(i)->GetIndex()) << i;
    EXPECT_EQ(static_cast<IListOwnerUI*>(m_combo), ListItem(0)->GetOwner());
    // Removing an item before the selection moves it down.
    ASSERT_TRUE(m_combo->RemoveAt(0));
    EXPECT_EQ(1, m_combo->GetCurSel());
    EXPECT_EQ(1, ListItem(1)->GetIndex());

    // Removing the selected item selects the one taking its place, with
    // lParam -1.
    m_selects.m_seen.clear();
    ASSERT_TRUE(m_combo->Remove(ItemAt(1)));
    EXPECT_EQ(1, m_combo->GetCurSel());
    EXPECT_STREQ("item2", m_combo->GetText());
    ASSERT_EQ(1u, m_selects.m_seen.size());
    EXPECT_EQ(-1, m_selects.m_seen[0].lParam);

    // Moving an item keeps the selection on the same item.
    ASSERT_TRUE(m_combo->SetItemIndex(ItemAt(1), 0));
    EXPECT_EQ(0, m_combo->GetCurSel());
    EXPECT_STREQ("item2", m_combo->GetText());
    EXPECT_EQ(0, ListItem(0)->GetIndex());
    EXPECT_EQ(1, ListItem(1)->GetIndex());

    EXPECT_FALSE(m_combo->Remove(nullptr));
    EXPECT_FALSE(m_combo->RemoveAt(7));
    EXPECT_FALSE(m_combo->Add(nullptr));
    m_combo->RemoveAll();
    EXPECT_EQ(-1, m_combo->GetCurSel());
    EXPECT_EQ(0, m_combo->GetCount());
    EXPECT_STREQ("", m_combo->GetText());
}

TEST_F(ComboFixture, KeysAndWheelMoveTheSelection) {
    Build(4);
    ItemAt(2)->SetEnabled(false);
    struct Case {
        int kind;
        int key;
        WPARAM wheel;
        int expected;
    };
    const Case cases[] = {
        {EventKeyDown, VK_DOWN, 0, 0},  {EventKeyDown, VK_DOWN, 0, 1},
        {EventKeyDown, VK_DOWN, 0, 3},  // the disabled item is skipped
        {EventKeyDown, VK_UP, 0, 1},    {EventKeyDown, VK_END, 0, 3},
        {EventKeyDown, VK_HOME, 0, 0},  {EventKeyDown, VK_NEXT, 0, 1},
        {EventKeyDown, VK_PRIOR, 0, 0}, {EventScrollWheel, 0, 1, 1},
        {EventScrollWheel, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TUIEvent e = Event(c.kind, 0, 0, c.wheel);
        e.key = static_cast<char>(c.key);
        m_combo->HandleEvent(e);
        EXPECT_EQ(c.expected, m_combo->GetCurSel()) << c.kind << " " << c.key;
    }
    EXPECT_EQ(nullptr, m_combo->GetDropWindow());
}

// ---------------------------------------------------------------- the pop-up

TEST_F(ComboFixture, PopUpHoldsTheItemsWhileOpen) {
    Build(3);
    m_combo->SelectItem(0);
    NotifyRecorder drops("dropdown");
    m_host.Manager().AddNotifyListener(&drops);
    TUIEvent down = Event(EventButtonDown, 20, 20);
    m_combo->HandleEvent(down);
    m_host.Manager().RemoveNotifyListener(&drops);
    CComboWnd* popup = m_combo->GetDropWindow();
    ASSERT_NE(nullptr, popup);
    ASSERT_TRUE(::IsWindow(popup->GetHWND()));
    EXPECT_EQ(1u, drops.m_seen.size());
    EXPECT_NE(0u, m_combo->GetButtonState() & UIStatePushed);

    // As wide as the combo, as high as the items measure + 4, under it.
    RECT rc;
    ::GetWindowRect(popup->GetHWND(), &rc);
    int itemsHeight = 0;
    for (int i = 0; i < 3; ++i) itemsHeight += ItemAt(i)->MeasureSize(SIZE{100, 150}).cy;
    POINT corner = {10, 34};
    ::ClientToScreen(m_host.Hwnd(), &corner);
    EXPECT_EQ(corner.x, rc.left);
    EXPECT_EQ(corner.y, rc.top);
    EXPECT_EQ(100, rc.right - rc.left);
    EXPECT_EQ(itemsHeight + 4, rc.bottom - rc.top);

    // The items live in the pop-up meanwhile. (Its queue is not pumped here:
    // a window of a test running beside this one may take the focus, which
    // closes the pop-up.)
    ::UpdateWindow(popup->GetHWND());
    EXPECT_EQ(&popup->GetPopupManager(), ItemAt(0)->GetManager());
    EXPECT_EQ(popup->GetLayout(), ItemAt(0)->GetParent());
    EXPECT_GT(ItemAt(1)->GetPos().bottom, ItemAt(1)->GetPos().top);

    // Down inside the pop-up selects the next item and closes it.
    ::SendMessageA(popup->GetHWND(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(1, m_combo->GetCurSel());
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(&m_host.Manager(), ItemAt(0)->GetManager());
    EXPECT_EQ(m_combo, ItemAt(0)->GetParent());
    EXPECT_TRUE(::IsRectEmpty(&ItemAt(1)->GetPos()));
    EXPECT_EQ(0u, m_combo->GetButtonState() & UIStatePushed);
    EXPECT_EQ(m_combo, m_host.Manager().GetFocus());
}

TEST_F(ComboFixture, ClickOpensAndAClickOnAnItemChoosesIt) {
    Build(3);
    m_host.Click(20, 20);  // through the host's manager
    CComboWnd* popup = m_combo->GetDropWindow();
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ(0u, m_combo->GetButtonState() & UIStateCaptured);  // released by the button up
    ::UpdateWindow(popup->GetHWND());
    const RECT rc = ItemAt(2)->GetPos();
    winharness::SendClick(popup->GetHWND(), (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    EXPECT_EQ(2, m_combo->GetCurSel());
    ASSERT_EQ(1u, m_selects.m_seen.size());
    EXPECT_TRUE(WaitClosed());
    EXPECT_STREQ("item2", m_combo->GetText());
}

TEST_F(ComboFixture, EscapeRestoresTheSelectionOfTheOpening) {
    Build(3);
    m_combo->SelectItem(2);
    ASSERT_TRUE(m_combo->Activate());
    HWND popup = m_combo->GetDropWindow()->GetHWND();
    // The wheel inside the pop-up moves the selection (and asks to close).
    ::SendMessageA(popup, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(1, m_combo->GetCurSel());
    m_selects.m_seen.clear();
    ::SendMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(2, m_combo->GetCurSel());
    ASSERT_EQ(1u, m_selects.m_seen.size());
    EXPECT_EQ(2u, m_selects.m_seen[0].wParam);
    EXPECT_EQ(1, m_selects.m_seen[0].lParam);
    EXPECT_TRUE(WaitClosed());
    EXPECT_FALSE(::IsWindow(popup));
}

TEST_F(ComboFixture, ActivateRefusesAndReuses) {
    Build(2);
    ASSERT_TRUE(m_combo->Activate());
    CComboWnd* popup = m_combo->GetDropWindow();
    EXPECT_TRUE(m_combo->Activate());  // open already: the same pop-up
    EXPECT_EQ(popup, m_combo->GetDropWindow());
    ::PostMessageA(popup->GetHWND(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitClosed());
    m_combo->SetEnabled(false);
    EXPECT_FALSE(m_combo->Activate());
    EXPECT_EQ(0u, m_combo->GetButtonState());
    CComboUI loose;
    loose.Add(Item("x"));
    EXPECT_FALSE(loose.Activate());  // no window to open under
}

TEST_F(ComboFixture, ComboDeletedWhilePopUpIsOpen) {
    Build(3);
    m_combo->SelectItem(0);
    ASSERT_TRUE(m_combo->Activate());
    HWND popup = m_combo->GetDropWindow()->GetHWND();
    // The combo (and its items) go while the pop-up shows them.
    ASSERT_TRUE(m_root->Remove(m_combo));
    m_host.Pump();
    EXPECT_TRUE(winharness::PumpUntil([popup] { return !::IsWindow(popup); }, 2000));
    m_host.Paint();
}

TEST_F(ComboFixture, RemovingItemsWhilePopUpIsOpen) {
    Build(3);
    ASSERT_TRUE(m_combo->Activate());
    CComboWnd* popup = m_combo->GetDropWindow();
    ASSERT_TRUE(m_combo->RemoveAt(1));
    m_host.Pump();  // the removed item is deleted
    EXPECT_EQ(2, popup->GetLayout()->GetCount());
    ::InvalidateRect(popup->GetHWND(), nullptr, FALSE);
    ::UpdateWindow(popup->GetHWND());
    m_combo->RemoveAll();
    m_host.Pump();
    EXPECT_EQ(0, popup->GetLayout()->GetCount());
    ::UpdateWindow(popup->GetHWND());
    ::PostMessageA(popup->GetHWND(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitClosed());
}

// A host window whose combo sits at the very bottom of the work area.
TEST(ComboPlacement, OpensAboveWhenNoRoomBelow) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoA(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    HostWindow host(200, 60);
    ::SetWindowPos(host.Hwnd(), nullptr, 0, info.rcWork.bottom - 60, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER);
    CContainerUI* root = new CContainerUI;
    CComboUI* combo = new CComboUI;
    combo->SetFloat(true);
    combo->SetFixedXY(SIZE{0, 20});
    combo->SetFixedWidth(120);
    combo->SetFixedHeight(24);
    combo->SetDropBoxSize(SIZE{150, 150});
    for (int i = 0; i < 4; ++i) combo->Add(Item("choice"));
    root->Add(combo);
    host.Manager().SetRootControl(root);
    host.Paint();
    ASSERT_TRUE(combo->Activate());
    RECT rc;
    ::GetWindowRect(combo->GetDropWindow()->GetHWND(), &rc);
    POINT top = {0, 20};
    ::ClientToScreen(host.Hwnd(), &top);
    EXPECT_EQ(top.y, rc.bottom);
    EXPECT_EQ(150, rc.right - rc.left);  // the drop box width
    int itemsHeight = 0;
    for (int i = 0; i < 4; ++i) itemsHeight += combo->GetItemAt(i)->MeasureSize(SIZE{150, 150}).cy;
    EXPECT_EQ(std::min(itemsHeight + 4, 150), rc.bottom - rc.top);
    combo->GetDropWindow()->Close();
    winharness::PumpUntil([combo] { return combo->GetDropWindow() == nullptr; }, 2000);
}

// ---------------------------------------------------------------- the skin

TEST(ComboSkin, FirstItemSelectedWhileBuilt) {
    HostWindow host(300, 200);
    NotifyRecorder selects("itemselect");
    host.Manager().AddNotifyListener(&selects);
    CDialogBuilder builder;
    CControlUI* root = builder.Create(
        "<Window><VerticalLayout>"
        "<Combo name=\"EditServerInfo\" textpadding=\"4,2,4,2\" dropboxsize=\"0,120\" "
        "itemtextpadding=\"3,0,0,0\" itemselectedtextcolor=\"#FFFF0000\" itemalign=\"center\" "
        "dropbox=\"bkcolor=&quot;#FF00FF00&quot;\">"
        "<ListLabelElement text=\"默认\" selected=\"true\"/>"
        "<ListLabelElement text=\"b\"/>"
        "</Combo><ComboBox name=\"box\" arrowimage=\"file='a.png' source='0,0,50,10'\"/>"
        "</VerticalLayout></Window>",
        nullptr, nullptr, &host.Manager());
    ASSERT_NE(nullptr, root);
    host.Manager().SetRootControl(root);
    CComboUI* combo = static_cast<CComboUI*>(host.Manager().FindControl("EditServerInfo"));
    ASSERT_NE(nullptr, combo);
    EXPECT_EQ(combo, combo->GetInterface("Combo"));
    EXPECT_EQ(0, combo->GetCurSel());
    EXPECT_STREQ("默认", combo->GetText());
    EXPECT_TRUE(selects.m_seen.empty());
    EXPECT_EQ(120, combo->GetDropBoxSize().cy);
    EXPECT_EQ(0, combo->GetDropBoxSize().cx);
    EXPECT_EQ(3, combo->GetItemTextPadding().left);
    EXPECT_EQ(0xFFFF0000u, combo->GetSelectedItemTextColor());
    EXPECT_EQ(static_cast<UINT>(DT_CENTER), combo->GetListInfo()->textStyle & DT_CENTER);
    EXPECT_EQ(4, combo->GetTextPadding().left);
    EXPECT_STREQ("bkcolor=\"#FF00FF00\"", combo->GetDropBoxAttributeList());

    CControlUI* box = host.Manager().FindControl("box");
    ASSERT_NE(nullptr, box);
    EXPECT_STREQ("ComboBoxUI", box->GetClassName());
    EXPECT_EQ(box, box->GetInterface("Combo"));
    EXPECT_STREQ("file='a.png' source='0,0,50,10'",
                 static_cast<CComboBoxUI*>(box)->GetArrowImage());
    // The drop box attributes reach the pop-up's layout.
    host.Paint();
    ASSERT_TRUE(combo->Activate());
    EXPECT_EQ(0xFF00FF00u, combo->GetDropWindow()->GetLayout()->GetBkColor());
    combo->GetDropWindow()->Close();
    winharness::PumpUntil([combo] { return combo->GetDropWindow() == nullptr; }, 2000);
    host.Manager().RemoveNotifyListener(&selects);
}

// ------------------------------------------------------------------ painting

TEST_F(ComboFixture, ShowsTheSelectedTextInTheItemColours) {
    Build(2);
    m_combo->SetSelectedItemTextColor(0xFFFF0000);
    ItemAt(1)->SetText("WWWWWW");
    RECT rc = {0, 0, 100, 24};
    m_combo->SetPos(rc);
    auto redPixels = [&](int fromX) {
        dibfix::DibCanvas canvas(100, 24);
        m_combo->Paint(canvas.dc(), rc);
        int red = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = fromX; x < 100; ++x) red += canvas.Rgb(x, y) == 0xFF0000u ? 1 : 0;
        return red;
    };
    EXPECT_EQ(0, redPixels(0));  // nothing selected: no text
    m_combo->SelectItem(1);
    EXPECT_GT(redPixels(0), 0);
    // The text padding moves the text.
    m_combo->SetTextPadding(RECT{60, 0, 0, 0});
    EXPECT_GT(redPixels(60), 0);
    m_combo->SetTextPadding(RECT{0, 0, 0, 0});
    const SIZE text =
        CUIRender::GetTextSize(m_host.Manager().GetHostDC(), &m_host.Manager(), "WWWWWW", -1);
    EXPECT_EQ(0, redPixels(text.cx + 2));
}

class ComboBoxArrow : public ComboFixture {
protected:
    ComboBoxArrow() : m_folder("combo") {}
    void SetUp() override {
        CUIResourceSettings::SetSkinArchive("", false);
        CUIResourceSettings::SetResourcePath(m_folder.path().c_str());
        // Five 10-pixel cells: normal, hot, pushed, focused, disabled.
        std::vector<uint32_t> strip;
        const uint32_t cells[5] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFF00, 0xFF00FFFF};
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 50; ++x) strip.push_back(cells[x / 10]);
        ASSERT_FALSE(m_folder.Write("arrow.png", pngfix::BuildPng(50, 10, strip)).empty());
    }
    void TearDown() override {
        CUIResourceSettings::SetResourcePath("");
        ComboFixture::TearDown();
    }
    tempfix::TempFolder m_folder;
};

TEST_F(ComboBoxArrow, DrawsOneCellOfTheStripAtTheRightEdge) {
    CComboBoxUI* box = new CComboBoxUI;
    Build(1, box);
    box->SetArrowImage("file='arrow.png' source='0,0,50,10'");
    const RECT rc = {0, 0, 100, 24};
    box->SetPos(rc);
    struct Case {
        bool focused;
        bool enabled;
        uint32_t colour;
    };
    const Case cases[] = {
        {false, true, 0x0000FF},  // normal: the first cell
        {true, true, 0xFFFF00},   // focused: the fourth
        {true, false, 0x00FFFF},  // disabled wins: the fifth
    };
    for (const Case& c : cases) {
        m_host.Manager().SetFocus(c.focused ? box : nullptr);
        box->SetEnabled(c.enabled);
        dibfix::DibCanvas canvas(100, 24);
        box->Paint(canvas.dc(), rc);
        EXPECT_EQ(c.colour, canvas.Rgb(95, 12)) << c.focused << c.enabled;
        EXPECT_EQ(0xFFFFFFu, canvas.Rgb(85, 12)) << c.focused << c.enabled;  // one cell wide
    }
    // Without a complete source part nothing is drawn, and nothing breaks.
    box->SetEnabled(true);
    m_host.Manager().SetFocus(nullptr);
    box->SetArrowImage("file='arrow.png' source='0,0,50,10");
    dibfix::DibCanvas canvas(100, 24);
    box->Paint(canvas.dc(), rc);
    EXPECT_EQ(0xFFFFFFu, canvas.Rgb(95, 12));
}

// ------------------------------------------------ keys and a combo that moves

// A window of tab stops: a 40 px header, a box 200 px high with a vertical
// bar (the button "before", 60 px of filler, the combo of four items with
// the first selected, 600 px more), and the button "after" under the box.
// Keys are typed on the keyboard and taken by the program's own loop.
struct ComboWindow {
    ComboWindow() : host(300, 300) {
        CVerticalLayoutUI* root = new CVerticalLayoutUI;
        root->SetBkColor(0xFFFFFFFF);
        header = new CControlUI;
        header->SetFixedHeight(40);
        box = new CVerticalLayoutUI;
        box->SetFixedHeight(200);
        box->EnableScrollBar(true, false);
        before = Button("before");
        box->Add(before);
        CControlUI* filler = new CControlUI;
        filler->SetFixedHeight(60);
        box->Add(filler);
        combo = new CComboUI;
        combo->SetFixedHeight(24);
        combo->SetFixedWidth(120);
        for (int i = 0; i < 4; ++i) combo->Add(Item(("item" + std::to_string(i)).c_str()));
        combo->SelectItem(0);
        box->Add(combo);
        filler = new CControlUI;
        filler->SetFixedHeight(600);
        box->Add(filler);
        after = Button("after");
        root->Add(header);
        root->Add(box);
        root->Add(after);
        host.Manager().SetRootControl(root);
        winharness::ActivateWindow(host.Hwnd());
        Settle();
    }
    static CButtonUI* Button(const char* name) {
        CButtonUI* button = new CButtonUI;
        button->SetName(name);
        button->SetText(name);
        button->SetFixedHeight(30);
        return button;
    }
    void Settle() {
        host.Paint();
        controltest::RunLoop(80);
        host.Paint();
    }
    // The user clicks the combo: it takes the focus and its list opens.
    void OpenList() {
        const RECT rc = combo->GetPos();
        winharness::SendClick(host.Hwnd(), (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2,
                              true);
        Settle();
    }
    RECT ComboOnScreen() const {
        RECT rc = combo->GetPos();
        ::MapWindowPoints(host.Hwnd(), HWND_DESKTOP, reinterpret_cast<POINT*>(&rc), 2);
        return rc;
    }
    bool WaitClosed() {
        return winharness::PumpUntil(
            [this] {
                controltest::RunLoop(10);
                return combo->GetDropWindow() == nullptr;
            },
            2000);
    }
    const char* Focus() {
        CControlUI* focus = host.Manager().GetFocus();
        return focus == nullptr ? "nothing" : focus == combo ? "combo" : focus->GetName().GetData();
    }

    HostWindow host;
    CControlUI* header;
    CVerticalLayoutUI* box;
    CButtonUI* before;
    CComboUI* combo;
    CButtonUI* after;
};

// Tab in the open list closes it, with the choice made, and moves the focus
// on from the combo (Shift+Tab: back); the next key acts there, not on the
// combo.
TEST(ComboKeys, TabInTheOpenListClosesItAndMovesOn) {
    for (bool shift : {false, true}) {
        const char* what = shift ? "Shift+Tab" : "Tab";
        ComboWindow w;
        w.OpenList();
        ASSERT_NE(nullptr, w.combo->GetDropWindow()) << what << ": the click opened no list";
        ASSERT_STREQ("combo", w.Focus()) << what;
        ASSERT_TRUE(controltest::TypeOnKeyboard(shift ? std::vector<WORD>{VK_SHIFT, VK_TAB}
                                                      : std::vector<WORD>{VK_TAB}));
        EXPECT_TRUE(w.WaitClosed()) << what << " left the list open";
        w.Settle();
        EXPECT_STREQ(shift ? "before" : "after", w.Focus()) << what;
        EXPECT_EQ(w.host.Hwnd(), ::GetFocus()) << what << ": the window lost the keys";
        ASSERT_TRUE(controltest::TypeOnKeyboard({VK_DOWN}));
        w.Settle();
        EXPECT_EQ(0, w.combo->GetCurSel()) << "Down after " << what << " changed the combo";
    }
}

// The open list hangs from its combo while the combo's box scrolls or its
// window lays it out elsewhere, and closes once nothing of the combo shows:
// the combo keeps the focus and its window the keys.
TEST(ComboKeys, OpenListFollowsItsComboOrCloses) {
    struct Case {
        const char* name;
        std::function<void(ComboWindow&)> move;
        int dy;  // the combo's move on the screen; none: out of view
    };
    const Case cases[] = {
        {"scrolled 40 px",
         [](ComboWindow& w) {
             w.box->SetScrollPos(SIZE{0, 40});
         },
         -40},
        {"moved 40 px by a taller header", [](ComboWindow& w) { w.header->SetFixedHeight(80); },
         40},
        {"scrolled half out of view",
         [](ComboWindow& w) {
             w.box->SetScrollPos(SIZE{0, 100});
         },
         -100},
        {"scrolled out of view",
         [](ComboWindow& w) {
             w.box->SetScrollPos(SIZE{0, 300});
         },
         0},
    };
    for (const Case& c : cases) {
        ComboWindow w;
        w.OpenList();
        ASSERT_NE(nullptr, w.combo->GetDropWindow()) << c.name << ": the click opened no list";
        HWND list = w.combo->GetDropWindow()->GetHWND();
        const RECT was = w.ComboOnScreen();
        RECT opened;
        ::GetWindowRect(list, &opened);
        ASSERT_EQ(was.bottom, opened.top) << c.name;
        c.move(w);
        w.Settle();
        if (c.dy == 0) {
            EXPECT_TRUE(w.WaitClosed()) << c.name << ": the list stays open at " << opened.top;
            EXPECT_STREQ("combo", w.Focus()) << c.name;
            EXPECT_EQ(w.host.Hwnd(), ::GetFocus()) << c.name << ": the window lost the keys";
            continue;
        }
        const RECT now = w.ComboOnScreen();
        ASSERT_EQ(was.top + c.dy, now.top) << c.name << ": the combo did not move";
        ASSERT_EQ(list, w.combo->GetDropWindow() ? w.combo->GetDropWindow()->GetHWND() : nullptr)
            << c.name << ": the list closed";
        RECT rc;
        ::GetWindowRect(list, &rc);
        EXPECT_EQ(now.left, rc.left) << c.name;
        EXPECT_EQ(now.bottom, rc.top)
            << c.name << ": the list stays at " << rc.top << ", the combo ends at " << now.bottom;
        EXPECT_EQ(opened.bottom - opened.top, rc.bottom - rc.top) << c.name;
    }
}

// The combo lies 60 px down its box, focused, and the user scrolled the box
// on to read what follows: a key that changes its choice brings it back
// into view, as typing brings a field; a key that changes nothing (a step
// past either end, a key the combo does not take) leaves the box where the
// user put it.
TEST(ComboKeys, AKeyThatChangesTheChoiceBringsTheComboBack) {
    const struct {
        const char* name;
        int from;
        WORD key;
        int to;  // -1: as it was, the view left alone
    } cases[] = {
        {"Down", 0, VK_DOWN, 1},
        {"Up", 2, VK_UP, 1},
        {"Page Down", 1, VK_NEXT, 2},
        {"Page Up", 1, VK_PRIOR, 0},
        {"Home", 2, VK_HOME, 0},
        {"End", 0, VK_END, 3},
        {"Up at the first", 0, VK_UP, -1},
        {"End at the last", 3, VK_END, -1},
        {"Home at the first", 0, VK_HOME, -1},
        {"Right", 1, VK_RIGHT, -1},
        {"a", 1, 'A', -1},
    };
    ComboWindow w;
    w.combo->SetFocus();
    w.Settle();
    ASSERT_STREQ("combo", w.Focus());
    for (const auto& c : cases) {
        w.combo->SelectItem(c.from);
        w.box->SetScrollPos(SIZE{0, 300});
        w.Settle();
        const RECT out = w.host.Manager().GetShownPart(w.combo);
        ASSERT_TRUE(::IsRectEmpty(&out)) << c.name << ": the combo shows before the key";
        ASSERT_STREQ("combo", w.Focus()) << c.name;
        ASSERT_TRUE(controltest::TypeOnKeyboard({c.key})) << c.name << ": the keys never came";
        w.Settle();
        EXPECT_EQ(nullptr, w.combo->GetDropWindow()) << c.name << " opened the list";
        EXPECT_EQ(c.to < 0 ? c.from : c.to, w.combo->GetCurSel()) << c.name;
        const RECT shown = w.host.Manager().GetShownPart(w.combo);
        if (c.to >= 0) {
            EXPECT_TRUE(::EqualRect(&shown, &w.combo->GetPos()))
                << c.name << ": the box stays at " << w.box->GetScrollPos().cy;
        } else {
            EXPECT_EQ(300, w.box->GetScrollPos().cy) << c.name << " moved the user's view";
        }
    }
}

// Down held in the open list: the press chooses the next item and closes
// the list, and its repeats, which come to the combo's window once the list
// has gone, go on stepping the closed combo - the press went to the
// combo's own list, so its window saw it. Released, the key is done: a
// repeat without a new press steps nothing.
TEST(ComboKeys, DownHeldInTheOpenListStepsOnAfterItCloses) {
    ComboWindow w;
    w.OpenList();
    ASSERT_NE(nullptr, w.combo->GetDropWindow()) << "the click opened no list";
    HWND list = w.combo->GetDropWindow()->GetHWND();
    ASSERT_EQ(list, ::GetFocus());
    ::PostMessageA(list, WM_KEYDOWN, VK_DOWN, 0x00000001);
    ASSERT_TRUE(w.WaitClosed()) << "Down left the list open";
    EXPECT_EQ(1, w.combo->GetCurSel()) << "the press";
    ASSERT_EQ(w.host.Hwnd(), ::GetFocus()) << "the window did not get the keys back";
    for (int i = 0; i < 2; ++i) ::PostMessageA(w.host.Hwnd(), WM_KEYDOWN, VK_DOWN, 0x40000001);
    ::PostMessageA(w.host.Hwnd(), WM_KEYUP, VK_DOWN, static_cast<LPARAM>(0xC0000001u));
    w.Settle();
    EXPECT_EQ(3, w.combo->GetCurSel()) << "the repeats after the list closed";
    EXPECT_STREQ("combo", w.Focus());
    ::PostMessageA(w.host.Hwnd(), WM_KEYDOWN, VK_UP, 0x40000001);
    w.Settle();
    EXPECT_EQ(3, w.combo->GetCurSel()) << "a repeat of a key never pressed";
}

// The open list is a window of its own, over the combo's window: minimised,
// that window takes the list off the screen with it. Restored, the combo
// still holds the focus and its window the keys; the list is closed.
TEST(ComboKeys, OpenListGoesWithItsMinimisedWindow) {
    ComboWindow w;
    w.OpenList();
    ASSERT_NE(nullptr, w.combo->GetDropWindow()) << "the click opened no list";
    HWND list = w.combo->GetDropWindow()->GetHWND();
    ASSERT_TRUE(::IsWindowVisible(list));
    ::ShowWindow(w.host.Hwnd(), SW_MINIMIZE);
    controltest::RunLoop(200);
    ASSERT_TRUE(::IsIconic(w.host.Hwnd()));
    EXPECT_FALSE(::IsWindow(list) && ::IsWindowVisible(list)) << "the list stays on the screen";
    ::ShowWindow(w.host.Hwnd(), SW_RESTORE);
    winharness::ActivateWindow(w.host.Hwnd());
    w.Settle();
    EXPECT_TRUE(w.WaitClosed()) << "the list came back with the window";
    EXPECT_STREQ("combo", w.Focus());
    EXPECT_EQ(w.host.Hwnd(), ::GetFocus()) << "the window lost the keys";
}

}  // namespace
