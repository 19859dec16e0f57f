// List items under a minimal owner: selection through the owner, the order
// of "itemclick" and "itemselect", activation, items deleted by listeners,
// the state backgrounds and text colours drawn from the owner's record, and
// the label item's measured size.
#include "UICommon.h"

#include "UIListElements.h"
#include "UIManager.h"
#include "UIRender.h"

#include "DibCanvas.h"
#include "ListTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ProbeUI;
using layouttest::Event;
using layouttest::HostWindow;
using listtest::AddSolidImage;
using listtest::Journal;
using listtest::TestOwner;

namespace {

// A host window whose root is a TestOwner with `count` label items.
struct OwnerFixture {
    // The owner becomes the root of the host's manager before items are added. The journal listens
    // from the start, so every notification in the test is recorded in order.
    explicit OwnerFixture(int count) : host(300, 200), owner(new TestOwner) {
        host.Manager().SetRootControl(owner);
        host.Manager().AddNotifyListener(&journal);
        for (int i = 0; i < count; ++i) {
            CListLabelElementUI* item = new CListLabelElementUI;
            owner->Add(item);
            items.push_back(item);
        }
    }
    // The listener is removed in the destructor body while the journal and host still exist.
    // Members are destroyed in reverse order, so the journal goes before the host, and the manager
    // must not keep a pointer to it.
    ~OwnerFixture() { host.Manager().RemoveNotifyListener(&journal); }
    HostWindow host;
    TestOwner* owner;
    Journal journal;
    std::vector<CListLabelElementUI*> items;
};

// Removes and deletes at once the sender of one notification type.
class DeleteSender : public INotifyUI {
public:
    DeleteSender(IContainerUI* container, const char* type)
        : m_container(container), m_type(type) {}
    // It removes the stated target when one is set, otherwise the sender, and counts each removal.
    void Notify(TUINotify& msg) override {
        if (msg.type == m_type && msg.sender != nullptr) {
            m_container->Remove(m_target != nullptr ? m_target : msg.sender);
            ++m_deleted;
        }
    }
    IContainerUI* m_container;
    const char* m_type;
    CControlUI* m_target = nullptr;
    int m_deleted = 0;
};

}  // namespace

TEST(ListElementSelect, SelectedAttributeRefusalsAndHiding) {
    // Any value of "selected" selects, "false" included.
    for (const char* value : {"false", "true", ""}) {
        SCOPED_TRACE(value);
        // Each value gets a fresh two-item fixture, so an earlier selection does not carry over.
        OwnerFixture f(2);
        f.items[1]->SetAttribute("selected", value);
        EXPECT_TRUE(f.items[1]->IsSelected());
        EXPECT_EQ(1, f.owner->GetCurSel());
    }

    // m_calls records each selection index the owner is asked to apply. A repeated Select(true) on
    // a selected item returns true without adding a call.
    OwnerFixture f(3);
    EXPECT_TRUE(f.items[0]->Select(true));
    EXPECT_EQ(std::vector<int>{0}, f.owner->m_calls);
    EXPECT_TRUE(f.items[0]->Select(true));  // unchanged: the owner is not asked again
    EXPECT_EQ(1u, f.owner->m_calls.size());

    // A disabled item refuses selection, and the owner's current selection stays at item 0.
    f.items[2]->SetEnabled(false);
    EXPECT_FALSE(f.items[2]->Select(true));
    EXPECT_FALSE(f.items[2]->IsSelected());
    EXPECT_EQ(0, f.owner->GetCurSel());

    // A selected item that is hidden gives up the owner's selection.
    f.items[0]->SetVisible(false);
    EXPECT_FALSE(f.items[0]->IsSelected());
    EXPECT_EQ(-1, f.owner->m_calls.back());
    EXPECT_EQ(-1, f.owner->GetCurSel());

    EXPECT_FALSE(f.items[0]->IsExpanded());
    // A label item does not expand: Expand(true) returns false and IsExpanded stays false.
    EXPECT_FALSE(f.items[0]->Expand(true));
    // The ListItem interface is the IListItemUI base, which can sit at a different address than
    // the object, so both sides are cast to void* through that base before comparing.
    EXPECT_EQ(static_cast<void*>(static_cast<IListItemUI*>(f.items[1])),
              f.items[1]->GetInterface("ListItem"));
    EXPECT_EQ(static_cast<void*>(f.items[1]), f.items[1]->GetInterface("ListLabelElement"));
    EXPECT_EQ(4u, f.items[1]->GetControlFlags());
}

TEST(ListElementEvents, ClickHoverActivationAndForwarding) {
    OwnerFixture f(2);
    CListLabelElementUI* item = f.items[1];
    // A left press on an unselected item sends "itemclick" before "itemselect". The itemselect
    // fields go from 1:-1 here to 0:1 in the next step, following the new and the previous
    // selection.
    TUIEvent down = Event(EventButtonDown, 5, 5);
    item->HandleEvent(down);
    EXPECT_EQ((std::vector<std::string>{"itemclick:0:0", "itemselect:1:-1"}), f.journal.m_seen);
    EXPECT_TRUE(item->IsSelected());

    // The right button selects too, with its own "itemclick".
    f.journal.m_seen.clear();
    TUIEvent right = Event(EventRButtonDown);
    f.items[0]->HandleEvent(right);
    EXPECT_EQ((std::vector<std::string>{"itemclick:0:0", "itemselect:0:1"}), f.journal.m_seen);

    f.journal.m_seen.clear();
    // A double click and the Return key each send one "itemactivate".
    TUIEvent dbl = Event(EventDblClick);
    item->HandleEvent(dbl);
    TUIEvent ret = Event(EventKeyDown);
    ret.key = VK_RETURN;
    item->HandleEvent(ret);
    EXPECT_EQ((std::vector<std::string>{"itemactivate:0:0", "itemactivate:0:0"}), f.journal.m_seen);

    // Other keys, and everything of a disabled item, go to the owner.
    f.journal.m_seen.clear();
    f.owner->m_events.clear();
    TUIEvent key = Event(EventKeyDown);
    key.key = VK_DOWN;
    item->HandleEvent(key);
    // Once the item is disabled, a double click or a press sends no notification. The owner's
    // m_events shows every forwarded event in arrival order.
    item->SetEnabled(false);
    item->HandleEvent(dbl);
    item->HandleEvent(down);
    EXPECT_TRUE(f.journal.m_seen.empty());
    EXPECT_EQ((std::vector<int>{EventKeyDown, EventDblClick, EventButtonDown}), f.owner->m_events);
    // Activate also refuses on a disabled item.
    EXPECT_FALSE(item->Activate());

    // A mouse-disabled item hands its mouse events to the owner.
    f.owner->m_events.clear();
    // Item 0 is still enabled, so only the mouse switch decides the forwarding here.
    f.items[0]->SetMouseEnabled(false);
    f.items[0]->HandleEvent(down);
    EXPECT_TRUE(f.journal.m_seen.empty());
    EXPECT_EQ(std::vector<int>{EventButtonDown}, f.owner->m_events);
}

TEST(ListElementEvents, ListenerDeletesTheItemItNotifiesAbout) {
    for (const char* type : {"itemclick", "itemselect", "itemactivate"}) {
        SCOPED_TRACE(type);
        OwnerFixture f(2);
        // With delayed destroy off, the item is deleted inside the listener while it is still
        // being notified about. The test expects one removal and one remaining item.
        f.owner->SetDelayedDestroy(false);  // deleted inside the listener
        DeleteSender killer(f.owner, type);
        // "itemselect" comes from the owner: delete the item it selected.
        if (strcmp(type, "itemselect") == 0)
            killer.m_target = f.items[1];
        f.host.Manager().AddNotifyListener(&killer);
        // A double click triggers activation; a left press triggers click and select.
        TUIEvent e = Event(strcmp(type, "itemactivate") == 0 ? EventDblClick : EventButtonDown);
        f.items[1]->HandleEvent(e);
        EXPECT_EQ(1, killer.m_deleted);
        EXPECT_EQ(1, f.owner->GetCount());
        f.host.Manager().RemoveNotifyListener(&killer);
    }
}

TEST(ListElementPaint, StateBackgroundsLinesAndImages) {
    // Colours are plain RGB values. The owner's record gets them with full alpha, and the canvas
    // samples compare RGB only.
    const DWORD kBk = 0x102030, kHot = 0x00A0FF, kSel = 0x30C030, kDis = 0xC03030;
    const DWORD kLine = 0x0000C0, kOwnerImage = 0x808000, kOwnImage = 0x008080;
    // The table fixes the precedence: disabled over selected over hot over the plain background.
    // With alternation on, an odd row paints no background and stays white. An owner image
    // replaces the fill and drops the line, while the item's own image keeps the line. Neither
    // image is drawn on an alternate odd row.
    struct Case {
        const char* name;
        bool alternate;
        int row;
        bool hot, selected, disabled;
        bool ownerImage, ownImage;
        DWORD fill;
        bool line;
    } cases[] = {
        {"plain even row", false, 0, false, false, false, false, false, kBk, true},
        {"plain odd row", false, 1, false, false, false, false, false, kBk, true},
        {"alternate odd row", true, 1, false, false, false, false, false, 0xFFFFFF, true},
        {"alternate odd row hot", true, 1, true, false, false, false, false, kHot, true},
        {"selected over hot", false, 0, true, true, false, false, false, kSel, true},
        {"disabled over selected", true, 1, false, true, true, false, false, kDis, true},
        {"owner image, no line", false, 0, false, false, false, true, false, kOwnerImage, false},
        {"own image and line", false, 0, false, false, false, true, true, kOwnImage, true},
        {"own image skipped on odd row", true, 1, false, false, false, true, true, 0xFFFFFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnerFixture f(2);
        AddSolidImage(f.host.Manager(), "owner.bmp", kOwnerImage);
        AddSolidImage(f.host.Manager(), "own.bmp", kOwnImage);
        TUIListInfo& info = f.owner->m_info;
        info.bkColor = 0xFF000000 | kBk;
        info.hotBkColor = 0xFF000000 | kHot;
        info.selectedBkColor = 0xFF000000 | kSel;
        info.disabledBkColor = 0xFF000000 | kDis;
        info.lineColor = 0xFF000000 | kLine;
        info.alternateBk = c.alternate;
        if (c.ownerImage)
            info.bkImage = "owner.bmp";
        CListLabelElementUI* item = f.items[c.row];
        if (c.ownImage)
            item->SetBkImage("own.bmp");
        // The hot state comes from a mouse-enter event.
        if (c.hot) {
            TUIEvent enter = Event(EventMouseEnter);
            item->HandleEvent(enter);
        }
        if (c.selected)
            item->Select(true);
        if (c.disabled)
            item->SetEnabled(false);
        // The item is 40 by 20. The fill is sampled at its middle (20,8) and the line at its last
        // row (y 19); x 45 lies outside the item, where the canvas must stay white.
        item->SetPos(RECT{0, 0, 40, 20});
        dibfix::DibCanvas canvas(50, 30);
        item->Paint(canvas.dc(), RECT{0, 0, 50, 30});
        EXPECT_EQ(c.fill, canvas.Rgb(20, 8));
        EXPECT_EQ(c.line ? kLine : c.fill, canvas.Rgb(20, 19));
        EXPECT_EQ(0xFFFFFFu, canvas.Rgb(45, 8));  // nothing outside the item
    }

    // An image that cannot be drawn is cleared in the owner's record.
    OwnerFixture f(1);
    f.owner->m_info.hotImage = "missing-hot.png";
    TUIEvent enter = Event(EventMouseEnter);
    f.items[0]->HandleEvent(enter);
    f.items[0]->SetPos(RECT{0, 0, 40, 20});
    dibfix::DibCanvas canvas(50, 30);
    f.items[0]->Paint(canvas.dc(), RECT{0, 0, 50, 30});
    // Painting with the unloadable hot image empties the owner's hotImage string.
    EXPECT_TRUE(f.owner->m_info.hotImage.IsEmpty());
}

TEST(ListElementPaint, TextColourFollowsTheState) {
    const DWORD kText = 0x000000, kSel = 0x00C000, kDis = 0xE00000;
    // Counts the pixels of a canvas near a colour.
    auto count = [](const dibfix::DibCanvas& canvas, DWORD rgb) {
        int n = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) n += dibfix::Near(canvas.Rgb(x, y), rgb, 24);
        return n;
    };
    struct Case {
        const char* name;
        bool selected, disabled;
        DWORD expected;
    } cases[] = {{"normal", false, false, kText},
                 {"selected", true, false, kSel},
                 {"disabled though selected", true, true, kDis}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnerFixture f(1);
        TUIListInfo& info = f.owner->m_info;
        info.textColor = 0xFF000000 | kText;
        info.selectedTextColor = 0xFF000000 | kSel;
        info.disabledTextColor = 0xFF000000 | kDis;
        // The selected and disabled backgrounds are white, so no background pixel counts as a text
        // colour.
        info.selectedBkColor = info.disabledBkColor = 0xFFFFFFFF;
        CListLabelElementUI* item = f.items[0];
        item->SetText("WWWW MMMM");
        if (c.selected)
            item->Select(true);
        if (c.disabled)
            item->SetEnabled(false);
        item->SetPos(RECT{0, 0, 150, 30});
        dibfix::DibCanvas canvas(160, 30);
        item->Paint(canvas.dc(), RECT{0, 0, 160, 30});
        // More than 5 pixels must be in the expected colour, and none in either of the other state
        // colours.
        EXPECT_GT(count(canvas, c.expected), 5);
        for (DWORD other : {kText, kSel, kDis}) {
            if (other != c.expected) {
                EXPECT_EQ(0, count(canvas, other)) << std::hex << other;
            }
        }
    }
}

TEST(ListLabelElement, MeasuresItsTextWithTheOwnersFontAndPadding) {
    // With no owner there is no font or padding to measure with, so the size is 0 by 0.
    CListLabelElementUI orphan;
    orphan.SetText("abc");
    EXPECT_EQ(0, orphan.MeasureSize(SIZE{100, 100}).cx);
    EXPECT_EQ(0, orphan.MeasureSize(SIZE{100, 100}).cy);

    OwnerFixture f(2);
    CManagerUI& m = f.host.Manager();
    // The font added here takes index 0, which the record then names. It must be taller than the
    // default font, which shows that the owner's font is used.
    m.AddFont("Arial", 22, true, false, false, false);
    TUIListInfo& info = f.owner->m_info;
    info.font = 0;
    info.textPadding = RECT{3, 2, 5, 4};
    info.textStyle = DT_CENTER | DT_VCENTER;
    const char* text = "Beijing server";
    f.items[0]->SetText(text);
    const SIZE size = f.items[0]->MeasureSize(SIZE{10, 10});
    const SIZE textSize = CUIRender::GetTextSize(m.GetHostDC(), &m, text, 0);
    // The height is the font height plus padding 2 and 4 plus 8, so a font 25 high gives 39. The
    // width is the text width plus padding 3 and 5. The available 10 by 10 clips neither.
    EXPECT_EQ(m.GetFontRecord(0)->metrics.tmHeight + 2 + 4 + 8, size.cy);
    EXPECT_EQ(textSize.cx + 3 + 5, size.cx);
    EXPECT_GT(m.GetFontRecord(0)->metrics.tmHeight, m.GetDefaultFontRecord()->metrics.tmHeight);

    f.items[1]->SetText(text);
    // Fixed sizes replace both measured values.
    f.items[1]->SetFixedHeight(40);
    f.items[1]->SetFixedWidth(70);
    EXPECT_EQ(40, f.items[1]->MeasureSize(SIZE{10, 10}).cy);
    EXPECT_EQ(70, f.items[1]->MeasureSize(SIZE{10, 10}).cx);
}

TEST(ListContainerElement, SelectsPaintsAndKeepsItsChildren) {
    HostWindow host(300, 200);
    TestOwner* owner = new TestOwner;
    host.Manager().SetRootControl(owner);
    Journal journal;
    host.Manager().AddNotifyListener(&journal);
    CListContainerElementUI* row = new CListContainerElementUI;
    CControlUI* child = layouttest::Sized(10, 10);
    child->SetBkColor(0xFF0000FF);
    row->Add(child);
    // A label item goes in first, so the row's index is 1, its position in the owner.
    owner->Add(new CListLabelElementUI);
    owner->Add(row);
    EXPECT_EQ(1, row->GetIndex());
    EXPECT_EQ(static_cast<void*>(static_cast<IListItemUI*>(row)), row->GetInterface("ListItem"));
    EXPECT_NE(nullptr, row->GetInterface("IContainer"));

    // A container row notifies like a label item: click, then select on the press, then activate
    // on the double click.
    TUIEvent down = Event(EventButtonDown);
    row->HandleEvent(down);
    TUIEvent dbl = Event(EventDblClick);
    row->HandleEvent(dbl);
    EXPECT_EQ((std::vector<std::string>{"itemclick:0:0", "itemselect:1:-1", "itemactivate:0:0"}),
              journal.m_seen);
    EXPECT_TRUE(row->IsSelected());

    owner->m_info.selectedBkColor = 0xFF30C030;
    row->SetPos(RECT{0, 0, 60, 20});
    // The child is placed by hand at the row's top-left, so its colour shows at (2,2) and the
    // selected colour fills the rest of the row.
    child->SetPos(RECT{0, 0, 10, 10});
    dibfix::DibCanvas canvas(70, 30);
    row->Paint(canvas.dc(), RECT{0, 0, 70, 30});
    EXPECT_EQ(0x0000FFu, canvas.Rgb(2, 2));    // the child over the state background
    EXPECT_EQ(0x30C030u, canvas.Rgb(40, 15));  // the selected colour beside it

    // Hiding the selected row clears its selection and the owner's, as with label items.
    row->SetVisible(false);
    EXPECT_FALSE(row->IsSelected());
    EXPECT_EQ(-1, owner->GetCurSel());
    // The listener is removed before the journal on the stack is destroyed.
    host.Manager().RemoveNotifyListener(&journal);
}
