// The list header in a real window: presses beside and on the separator,
// column drags and their minimum, measured sizes, attributes, and the
// list's columns following a drag.
#include "UICommon.h"

#include "UIList.h"
#include "UIListHeader.h"
#include "UIManager.h"

#include "ListTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ProbeUI;
using layouttest::Event;
using layouttest::HostWindow;
using listtest::Journal;

namespace {

// A list filling a 400 x 200 window whose header has columns 100, 80, 120.
struct HeaderFixture {
    HeaderFixture() : host(400, 200), list(new CListUI) {
        host.Manager().SetRootControl(list);
        host.Manager().AddNotifyListener(&journal);
        for (int width : {100, 80, 120}) {
            CListHeaderItemUI* column = new CListHeaderItemUI;
            column->SetFixedWidth(width);
            list->Add(column);
            columns.push_back(column);
        }
        host.Paint();
    }
    ~HeaderFixture() { host.Manager().RemoveNotifyListener(&journal); }
    void Send(CListHeaderItemUI* column, int kind, int x) {
        TUIEvent e = Event(kind, x, 5);
        column->HandleEvent(e);
    }
    HostWindow host;
    CListUI* list;
    Journal journal;
    std::vector<CListHeaderItemUI*> columns;
};

}  // namespace

TEST(ListHeaderItem, PressesBesideAndOnTheSeparator) {
    struct Case {
        const char* name;
        int x;  // the first column spans 0..100, its band 96..100
        bool dragable;
        bool click;
        bool drags;
    } cases[] = {
        {"inside the widened zone", 93, true, false, true},
        {"left of the zone", 91, true, true, false},
        {"on the band", 98, true, false, true},
        {"zone of a fixed column", 93, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderFixture f;
        CListHeaderItemUI* column = f.columns[0];
        column->SetDragable(c.dragable);
        f.journal.m_seen.clear();
        f.Send(column, EventButtonDown, c.x);
        EXPECT_EQ(c.click ? 1u : 0u, f.journal.m_seen.size());
        if (c.click) {
            EXPECT_EQ("headerclick:0:0", f.journal.m_seen[0]);
        }
        f.Send(column, EventMouseMove, c.x + 30);
        f.Send(column, EventButtonUp, c.x + 30);
        f.host.Paint();
        EXPECT_EQ(c.drags ? 130 : 100, column->GetWidth());
    }
}

TEST(ListHeaderItem, DragMovesLaterColumnsAndStopsAtTheMinimum) {
    HeaderFixture f;
    CListHeaderItemUI* second = f.columns[1];  // 100..180
    f.Send(second, EventButtonDown, 178);
    f.Send(second, EventMouseMove, 208);
    f.host.Paint();
    EXPECT_EQ(110, second->GetFixedWidth());
    EXPECT_EQ(210, f.columns[2]->GetPos().left);
    EXPECT_EQ(210, f.list->GetListInfo()->columns[2].left);
    EXPECT_EQ(330, f.list->GetHeader()->MeasureSize(SIZE{400, 200}).cx);

    // Below the minimum width (16) the move is dropped: the last width
    // above it stays, and later moves count from the last accepted point.
    f.Send(second, EventMouseMove, 120);  // would be 22 wide
    f.host.Paint();
    EXPECT_EQ(22, second->GetWidth());
    f.Send(second, EventMouseMove, 110);  // would be 12
    f.host.Paint();
    EXPECT_EQ(22, second->GetWidth());
    f.Send(second, EventButtonUp, 110);
    f.Send(second, EventMouseMove, 200);  // no capture: ignored
    f.host.Paint();
    EXPECT_EQ(22, second->GetWidth());

    // A left band: dragging it to the left widens the column.
    CListHeaderItemUI* third = f.columns[2];
    third->SetSepWidth(-4);
    const int left = third->GetPos().left;
    f.Send(third, EventButtonDown, left + 2);
    f.Send(third, EventMouseMove, left - 18);
    f.host.Paint();
    EXPECT_EQ(140, third->GetFixedWidth());
}

TEST(ListHeaderItem, MeasuresAttributesAndFlags) {
    HeaderFixture f;
    CManagerUI& m = f.host.Manager();
    const int text = m.GetDefaultFontRecord()->metrics.tmHeight;
    CListHeaderItemUI* column = f.columns[0];
    EXPECT_EQ(text + 14, column->MeasureSize(SIZE{0, 0}).cy);
    EXPECT_EQ(100, column->MeasureSize(SIZE{0, 0}).cx);
    column->SetFixedHeight(9);
    EXPECT_EQ(9, column->MeasureSize(SIZE{0, 0}).cy);
    EXPECT_EQ(300, f.list->GetHeader()->MeasureSize(SIZE{400, 200}).cx);
    EXPECT_EQ(text + 14, f.list->GetHeader()->MeasureSize(SIZE{400, 200}).cy);
    f.columns[1]->SetVisible(false);  // hidden columns still count
    EXPECT_EQ(300, f.list->GetHeader()->MeasureSize(SIZE{400, 200}).cx);

    CListHeaderUI empty;
    EXPECT_EQ(0, empty.MeasureSize(SIZE{0, 0}).cy);
    CListHeaderUI* bare = new CListHeaderUI;
    f.list->GetList()->Add(bare);
    EXPECT_EQ(text + 6, bare->MeasureSize(SIZE{0, 0}).cy);

    CListHeaderItemUI item;
    EXPECT_EQ(16, item.GetMinWidth());
    EXPECT_EQ(static_cast<UINT>(DT_VCENTER | DT_SINGLELINE | DT_CENTER), item.GetTextStyle());
    item.SetAttribute("align", "right");
    EXPECT_EQ(static_cast<UINT>(DT_VCENTER | DT_SINGLELINE | DT_RIGHT), item.GetTextStyle());
    item.SetAttribute("align", "left");
    item.SetAttribute("endellipsis", "true");
    EXPECT_EQ(static_cast<UINT>(DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS), item.GetTextStyle());
    item.SetAttribute("textcolor", "#FF112233");
    EXPECT_EQ(0xFF112233u, item.GetTextColor());
    item.SetAttribute("textpadding", "1,2,3,4");
    EXPECT_EQ(3, item.GetTextPadding().right);
    item.SetAttribute("sepwidth", "-6");
    EXPECT_EQ(-6, item.GetSepWidth());
    item.SetAttribute("dragable", "false");
    EXPECT_FALSE(item.IsDragable());
    item.SetAttribute("sepimage", "sep.png");
    EXPECT_STREQ("sep.png", item.GetSepImage());
    EXPECT_EQ(static_cast<UINT>(UIFlagSetCursor), item.GetControlFlags());
    item.SetSepWidth(0);
    EXPECT_EQ(0u, item.GetControlFlags());
    EXPECT_NE(nullptr, item.GetInterface("ListHeaderItem"));
    EXPECT_NE(nullptr, f.list->GetHeader()->GetInterface("ListHeader"));

    // A disabled column forgets its states and ignores presses.
    f.journal.m_seen.clear();
    column->SetEnabled(false);
    f.Send(column, EventButtonDown, 10);
    EXPECT_TRUE(f.journal.m_seen.empty());
}
