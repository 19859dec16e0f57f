// The list header in a real window: presses beside and on the separator,
// column drags and their minimum, measured sizes, attributes, and the
// list's columns following a drag; and driven by mouse messages, the state
// images, separator image and caption as painted, the resize cursor, a drag
// of the separator, and what a disabled item does with the pointer.
#include "UICommon.h"

#include "UIList.h"
#include "UIListHeader.h"
#include "UIManager.h"

#include "ListTestSupport.h"
#include "WindowReadback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ProbeUI;
using layouttest::Event;
using layouttest::HostWindow;
using listtest::AddSolidImage;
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
    // A mouse message at x on the header row, through the window procedure.
    void Mouse(UINT msg, int x, WPARAM keys = 0) {
        winharness::SendMouse(host.Hwnd(), msg, x, Middle(), keys);
    }
    int Middle() const { return (columns[0]->GetPos().top + columns[0]->GetPos().bottom) / 2; }
    COLORREF Shown(int x) {
        winread::CopyClient(host.Hwnd(), pixels);
        const uint32_t c = pixels.Rgb(x, Middle());
        return RGB(dibfix::Red(c), dibfix::Green(c), dibfix::Blue(c));
    }
    HostWindow host;
    CListUI* list;
    Journal journal;
    std::vector<CListHeaderItemUI*> columns;
    dibfix::DibCanvas pixels{400, 200};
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

// The first column wears a one-colour image per state and a black
// separator image over its 4-pixel band; the second only a normal image.
TEST(ListHeaderItem, PaintsTheImageOfItsStateTheSeparatorAndTheCaption) {
    HeaderFixture f;
    CManagerUI& m = f.host.Manager();
    const COLORREF blue = RGB(0, 0, 255), green = RGB(0, 255, 0), red = RGB(255, 0, 0),
                   yellow = RGB(255, 255, 0), black = RGB(0, 0, 0);
    AddSolidImage(m, "normal", 0x0000FF);
    AddSolidImage(m, "hot", 0x00FF00);
    AddSolidImage(m, "pushed", 0xFF0000);
    AddSolidImage(m, "focused", 0xFFFF00);
    AddSolidImage(m, "sep", 0x000000);
    CListHeaderItemUI* first = f.columns[0];  // 0..100, band 96..100
    first->SetNormalImage("normal");
    first->SetHotImage("hot");
    first->SetPushedImage("pushed");
    first->SetFocusedImage("focused");
    first->SetSepImage("sep");
    first->SetText("Name");
    first->SetTextColor(0xFFFFFFFF);
    f.columns[1]->SetNormalImage("normal");  // 100..180
    f.host.Paint();

    struct Step {
        const char* what;
        UINT msg;  // 0: none
        int x;
        COLORREF first, second;
    } steps[] = {
        {"untouched", 0, 0, blue, blue},
        {"pointer on the first", WM_MOUSEMOVE, 20, green, blue},
        {"pressed", WM_LBUTTONDOWN, 20, red, blue},
        {"released, pointer still on it", WM_LBUTTONUP, 20, green, blue},
        {"pointer on the second, the focus kept", WM_MOUSEMOVE, 140, yellow, blue},
        {"the second clicked", WM_LBUTTONDOWN, 140, blue, blue},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.msg != 0)
            f.Mouse(s.msg, s.x);
        EXPECT_EQ(s.first, f.Shown(20));
        EXPECT_EQ(s.first, f.Shown(94));
        EXPECT_EQ(black, f.Shown(96));
        EXPECT_EQ(black, f.Shown(99));
        EXPECT_EQ(s.second, f.Shown(140));

        // The caption, white, centred in the column.
        const RECT item = first->GetPos();
        int left = 400, right = -1, count = 0;
        for (int y = item.top; y < item.bottom; ++y) {
            for (int x = item.left; x < item.right; ++x) {
                const uint32_t c = f.pixels.Rgb(x, y);
                if (dibfix::Red(c) > 200 && dibfix::Green(c) > 200 && dibfix::Blue(c) > 200) {
                    ++count;
                    left = x < left ? x : left;
                    right = x > right ? x : right;
                }
            }
        }
        EXPECT_GT(count, 0);
        EXPECT_NEAR(50, (left + right + 1) / 2, 2);
    }
    f.Mouse(WM_LBUTTONUP, 140);
}

TEST(ListHeaderItem, ResizeCursorOverTheSeparatorZone) {
    const HCURSOR sizeWE = ::LoadCursorA(nullptr, IDC_SIZEWE);
    const HCURSOR arrow = ::LoadCursorA(nullptr, IDC_ARROW);
    struct Case {
        const char* where;
        int x;
        int secondSep;  // the second column (100..180)'s separator width
        bool dragable, enabled;
        HCURSOR cursor;
        bool listEnabled = true;
    } cases[] = {
        {"on the band", 98, 4, true, true, sizeWE},
        {"in the widened zone", 93, 4, true, true, sizeWE},
        {"left of the zone", 91, 4, true, true, arrow},
        {"mid column", 50, 4, true, true, arrow},
        {"band of a fixed column", 98, 4, false, true, arrow},
        {"band of a disabled column", 98, 4, true, false, arrow},
        {"band of a column in a disabled list", 98, 4, true, true, arrow, false},
        {"on a left band", 101, -4, true, true, sizeWE},
        {"in a left band's zone", 107, -4, true, true, sizeWE},
        {"right of a left band's zone", 109, -4, true, true, arrow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        HeaderFixture f;
        f.columns[1]->SetSepWidth(c.secondSep);
        for (CListHeaderItemUI* column : f.columns) {
            column->SetDragable(c.dragable);
            column->SetEnabled(c.enabled);
        }
        f.list->SetEnabled(c.listEnabled);
        f.host.Paint();
        EXPECT_EQ(c.cursor, winread::CursorAt(f.host.Hwnd(), c.x, f.Middle()));
    }
}

// A drag of the band with the mouse, through the window: the column and
// its separator image follow the pointer, and the next column moves.
TEST(ListHeaderItem, DraggingTheSeparatorResizesTheColumn) {
    HeaderFixture f;
    AddSolidImage(f.host.Manager(), "normal", 0x0000FF);
    AddSolidImage(f.host.Manager(), "sep", 0x000000);
    for (CListHeaderItemUI* column : f.columns) {
        column->SetNormalImage("normal");
        column->SetSepImage("sep");
    }
    f.host.Paint();
    f.Mouse(WM_MOUSEMOVE, 98);
    f.Mouse(WM_LBUTTONDOWN, 98, MK_LBUTTON);
    // Each move counts from the column as last laid out: the window
    // repaints between them, as it does between a user's moves.
    f.Mouse(WM_MOUSEMOVE, 113, MK_LBUTTON);
    f.host.Paint();
    f.Mouse(WM_MOUSEMOVE, 128, MK_LBUTTON);
    f.host.Paint();
    f.Mouse(WM_LBUTTONUP, 128);
    f.host.Paint();
    for (const std::string& seen : f.journal.m_seen) EXPECT_NE("headerclick:0:0", seen);
    EXPECT_EQ(130, f.columns[0]->GetWidth());
    EXPECT_EQ(130, f.columns[1]->GetPos().left);
    EXPECT_EQ(130, f.list->GetListInfo()->columns[1].left);
    EXPECT_EQ(RGB(0, 0, 255), f.Shown(98));
    EXPECT_EQ(RGB(0, 0, 0), f.Shown(127));
    EXPECT_EQ(RGB(0, 0, 255), f.Shown(131));
    EXPECT_EQ(RGB(0, 0, 0), f.Shown(208));  // the second's band, moved along
    EXPECT_EQ(::LoadCursorA(nullptr, IDC_SIZEWE),
              winread::CursorAt(f.host.Hwnd(), 128, f.Middle()));
}

namespace {

class ProbedItem : public CListHeaderItemUI {
public:
    UINT State() const { return m_buttonState; }
};

// A header that notes the pointer events its items pass on to it.
class PointerHeader : public CListHeaderUI {
public:
    void HandleEvent(TUIEvent& event) override {
        if (event.kind == EventMouseEnter || event.kind == EventMouseLeave)
            m_seen.push_back(event.kind);
        CListHeaderUI::HandleEvent(event);
    }
    std::vector<int> m_seen;
};

// A header of two items 100 wide at the top of a window.
struct PointerFixture {
    PointerFixture() : host(300, 100), header(new PointerHeader) {
        for (ProbedItem*& item : items) {
            item = new ProbedItem;
            item->SetFixedWidth(100);
            header->Add(item);
        }
        host.Manager().SetRootControl(header);
        host.Paint();
    }
    void Mouse(UINT msg, int x) { winharness::SendMouse(host.Hwnd(), msg, x, 10); }
    HostWindow host;
    PointerHeader* header;
    ProbedItem* items[2];
};

}  // namespace

// Whatever the pointer did to it and whatever it held before, a disabled
// item has no state once painted.
TEST(ListHeaderItem, DisabledItemHasNoState) {
    PointerFixture f;
    ProbedItem* item = f.items[0];
    f.Mouse(WM_MOUSEMOVE, 20);
    f.Mouse(WM_LBUTTONDOWN, 20);
    f.host.Paint();
    EXPECT_EQ(static_cast<UINT>(UIStateFocused | UIStateHot | UIStatePushed), item->State());
    f.Mouse(WM_LBUTTONUP, 20);

    item->SetEnabled(false);  // focused and hot until now
    f.host.Paint();
    EXPECT_EQ(0u, item->State());
    f.Mouse(WM_MOUSEMOVE, 150);
    f.Mouse(WM_MOUSEMOVE, 20);
    f.Mouse(WM_LBUTTONDOWN, 20);
    f.host.Paint();
    EXPECT_EQ(0u, item->State());
    f.Mouse(WM_LBUTTONUP, 20);

    item->SetEnabled(true);
    f.Mouse(WM_MOUSEMOVE, 150);
    f.Mouse(WM_MOUSEMOVE, 20);
    EXPECT_EQ(static_cast<UINT>(UIStateHot), item->State());
}

// An enabled item keeps the pointer's coming and going to itself; a
// disabled one passes both on to its header.
TEST(ListHeaderItem, DisabledItemPassesEnterAndLeaveOn) {
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        PointerFixture f;
        f.items[0]->SetEnabled(enabled);
        f.Mouse(WM_MOUSEMOVE, 20);
        f.Mouse(WM_MOUSEMOVE, 40);
        f.Mouse(WM_MOUSEMOVE, 150);  // onto the enabled second item
        const std::vector<int> passedOn =
            enabled ? std::vector<int>() : std::vector<int>{EventMouseEnter, EventMouseLeave};
        EXPECT_EQ(passedOn, f.header->m_seen);
    }
}
