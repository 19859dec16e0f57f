// The list in a real window: selection and its notifications, keys and the
// wheel, the selection kept true through insertions and removals, scrolling
// the selection into view, columns taken from a shown, hidden or scrolled
// header, multi-column text items, sorting and a list built from a skin.
#include "UICommon.h"

#include "UIBuilder.h"
#include "UIList.h"
#include "UIListElements.h"
#include "UIListHeader.h"
#include "UIManager.h"
#include "UIScrollBar.h"

#include "DibCanvas.h"
#include "HostWindow.h"
#include "ListTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ProbeUI;
using layouttest::Event;
using layouttest::HostWindow;
using layouttest::RectIs;
using listtest::Journal;

namespace {

// A list filling a 300 x 200 window, with `count` label items 20 high
// named by their first index ("0", "1", ...).
struct ListFixture {
    explicit ListFixture(int count, int width = 300, int height = 200)
        : host(width, height), list(new CListUI) {
        host.Manager().SetRootControl(list);
        host.Manager().AddNotifyListener(&journal);
        for (int i = 0; i < count; ++i) list->Add(Label(i));
        host.Paint();
        journal.m_seen.clear();
    }
    ~ListFixture() { host.Manager().RemoveNotifyListener(&journal); }
    static CListLabelElementUI* Label(int n) {
        CListLabelElementUI* item = new CListLabelElementUI;
        item->SetText(std::to_string(n).c_str());
        item->SetFixedHeight(20);
        return item;
    }
    IListItemUI* Item(int index) {
        return static_cast<IListItemUI*>(list->GetItemAt(index)->GetInterface("ListItem"));
    }
    std::string Text(int index) { return list->GetItemAt(index)->GetText().GetData(); }
    void Key(int vk) {
        TUIEvent e = Event(EventKeyDown);
        e.key = static_cast<char>(vk);
        list->HandleEvent(e);
    }
    void Wheel(int direction) {
        TUIEvent e = Event(EventScrollWheel, 0, 0, static_cast<WPARAM>(direction));
        list->HandleEvent(e);
    }
    CListHeaderItemUI* AddColumn(int width) {
        CListHeaderItemUI* column = new CListHeaderItemUI;
        column->SetFixedWidth(width);
        list->Add(column);
        return column;
    }
    HostWindow host;
    CListUI* list;
    Journal journal;
};

int ByTextDescending(UINT_PTR a, UINT_PTR b, UINT_PTR data) {
    ++*reinterpret_cast<int*>(data);
    return -strcmp(reinterpret_cast<CControlUI*>(a)->GetText(),
                   reinterpret_cast<CControlUI*>(b)->GetText());
}

// Column texts from the provider: "r<row>c<column>".
class Provider : public IListTextProviderUI {
public:
    const char* GetItemText(CControlUI*, int index, int column) override {
        m_text = "r" + std::to_string(index) + "c" + std::to_string(column);
        return m_text.c_str();
    }
    std::string m_text;
};

}  // namespace

// The list lays out its header and its body, not its rows: six rows in a
// 200-pixel list all show under the header, the mouse lights the row under
// it and a click on the fourth selects the fourth, on screen.
TEST(ListLayout, RowsFillTheBodyAndTheMouseFindsThem) {
    ListFixture f(6);
    const int text = f.host.Manager().GetDefaultFontRecord()->metrics.tmHeight;
    ASSERT_GT(text, 0);
    // A header without columns is at least one line of text high.
    EXPECT_TRUE(RectIs(f.list->GetHeader()->GetPos(), RECT{0, 0, 300, text + 6}));
    const int top = text + 6;
    EXPECT_TRUE(RectIs(f.list->GetList()->GetPos(), RECT{0, top, 300, 200}));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(
            RectIs(f.list->GetItemAt(i)->GetPos(), RECT{0, top + 20 * i, 300, top + 20 * i + 20}))
            << i;

    const int x = 250;  // beside the short texts
    const int row4 = top + 3 * 20 + 10;
    const int row5 = top + 4 * 20 + 10;
    f.host.Send(WM_MOUSEMOVE, 0, MAKELPARAM(x, row5));
    f.host.Paint();
    EXPECT_EQ(RGB(0xE9, 0xF5, 0xFF), hostwin::WindowPixel(f.host.Hwnd(), x, row5));
    f.host.Click(x, row4);
    f.host.Paint();
    EXPECT_EQ(3, f.list->GetCurSel());
    ASSERT_FALSE(f.journal.m_seen.empty());
    EXPECT_EQ("itemselect:3:-1", f.journal.m_seen.back());
    EXPECT_EQ(RGB(0xC1, 0xE3, 0xFF), hostwin::WindowPixel(f.host.Hwnd(), x, row4));
    EXPECT_NE(RGB(0xC1, 0xE3, 0xFF), hostwin::WindowPixel(f.host.Hwnd(), x, row5));

    // Columns make the header as high as its items (text + 14).
    f.AddColumn(100);
    f.AddColumn(100);
    f.host.Paint();
    EXPECT_EQ(text + 14, f.list->GetHeader()->GetHeight());
    EXPECT_EQ(text + 14, f.list->GetList()->GetPos().top);
    EXPECT_EQ(200, f.list->GetList()->GetPos().bottom);
    EXPECT_EQ(text + 14 + 60, f.list->GetItemAt(3)->GetPos().top);
}

TEST(ListSelect, SelectionResultsAndNotifications) {
    ListFixture f(4);
    EXPECT_STREQ("ListUI", f.list->GetClassName());
    EXPECT_EQ(4, f.list->GetCount());
    EXPECT_EQ(2, f.list->GetItemIndex(f.list->GetItemAt(2)));
    EXPECT_EQ(static_cast<void*>(static_cast<IListOwnerUI*>(f.list)),
              f.list->GetInterface("IListOwner"));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(i, f.Item(i)->GetIndex());

    EXPECT_TRUE(f.list->SelectItem(1));
    EXPECT_TRUE(f.Item(1)->IsSelected());
    EXPECT_TRUE(f.list->SelectItem(1));  // already selected: nothing sent
    EXPECT_TRUE(f.list->SelectItem(3));
    EXPECT_FALSE(f.Item(1)->IsSelected());
    EXPECT_EQ((std::vector<std::string>{"itemselect:1:-1", "itemselect:3:1"}), f.journal.m_seen);

    // Unusable indexes leave the list without selection and send nothing.
    f.list->GetItemAt(2)->SetEnabled(false);
    for (int bad : {-1, 2, 99}) {
        SCOPED_TRACE(bad);
        f.journal.m_seen.clear();
        f.list->SelectItem(0);
        f.journal.m_seen.clear();
        EXPECT_FALSE(f.list->SelectItem(bad));
        EXPECT_EQ(-1, f.list->GetCurSel());
        EXPECT_FALSE(f.Item(0)->IsSelected());
        EXPECT_TRUE(f.journal.m_seen.empty());
    }
}

TEST(ListSelect, KeysAndWheelMoveTheSelection) {
    ListFixture f(5);
    f.list->GetItemAt(2)->SetEnabled(false);
    f.list->GetItemAt(4)->SetVisible(false);
    struct Step {
        int vk;
        int expected;
    } steps[] = {
        {VK_DOWN, 0},                // from no selection to the first item
        {VK_DOWN, 1}, {VK_DOWN, 3},  // the disabled item is skipped
        {VK_DOWN, 3},                // nothing selectable past it: it stays
        {VK_HOME, 0}, {VK_UP, 0},    // backward from before the first: the first again
        {VK_END, 3},                 // the last item is hidden: the one before it
    };
    for (const Step& s : steps) {
        f.Key(s.vk);
        EXPECT_EQ(s.expected, f.list->GetCurSel()) << s.vk;
    }

    // Return activates the selection.
    f.list->SelectItem(1);
    f.journal.m_seen.clear();
    f.Key(VK_RETURN);
    EXPECT_EQ(std::vector<std::string>{"itemactivate:0:0"}, f.journal.m_seen);

    // The wheel selects with "scrollselect", else it only scrolls.
    f.list->SetAttribute("scrollselect", "true");
    f.Wheel(1);
    EXPECT_EQ(3, f.list->GetCurSel());
    f.Wheel(0);
    EXPECT_EQ(1, f.list->GetCurSel());
    f.list->SetAttribute("scrollselect", "false");
    f.Wheel(1);
    EXPECT_EQ(1, f.list->GetCurSel());
}

TEST(ListChildren, RemovalAndInsertionKeepTheSelectionTrue) {
    struct Case {
        const char* name;
        int selected;
        int removed;
        int disabled;  // -1: none
        int expectedSel;
        const char* expectedText;
    } cases[] = {
        {"the next item takes the place", 1, 1, -1, 1, "2"},
        {"a disabled successor: the one before", 1, 1, 2, 0, "0"},
        {"the last item removed: the one before", 3, 3, -1, 2, "2"},
        {"nothing selectable before: the first after", 0, 0, -1, 0, "1"},
        {"removed before the selection", 2, 0, -1, 1, "2"},
        {"removed after the selection", 1, 3, -1, 1, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f(4);
        if (c.disabled >= 0)
            f.list->GetItemAt(c.disabled)->SetEnabled(false);
        f.list->SelectItem(c.selected);
        f.journal.m_seen.clear();
        EXPECT_TRUE(f.list->RemoveAt(c.removed));
        EXPECT_EQ(c.expectedSel, f.list->GetCurSel());
        EXPECT_EQ(c.expectedText, f.Text(f.list->GetCurSel()));
        EXPECT_TRUE(f.Item(f.list->GetCurSel())->IsSelected());
        if (c.selected == c.removed) {
            EXPECT_EQ(
                std::vector<std::string>{"itemselect:" + std::to_string(c.expectedSel) + ":-1"},
                f.journal.m_seen);
        } else {
            EXPECT_TRUE(f.journal.m_seen.empty());
        }
        for (int i = 0; i < f.list->GetCount(); ++i) EXPECT_EQ(i, f.Item(i)->GetIndex());
    }

    ListFixture f(1);
    f.list->SelectItem(0);
    f.journal.m_seen.clear();
    EXPECT_TRUE(f.list->Remove(f.list->GetItemAt(0)));
    EXPECT_EQ(-1, f.list->GetCurSel());
    EXPECT_TRUE(f.journal.m_seen.empty());
    EXPECT_FALSE(f.list->RemoveAt(0));

    // Inserting at or before the selection keeps the same item selected.
    ListFixture g(3);
    g.list->SelectItem(1);
    EXPECT_TRUE(g.list->AddAt(ListFixture::Label(7), 1));
    EXPECT_TRUE(g.list->AddAt(ListFixture::Label(8), 0));
    EXPECT_TRUE(g.list->AddAt(ListFixture::Label(9), 4));
    EXPECT_EQ(3, g.list->GetCurSel());
    EXPECT_EQ("1", g.Text(3));
    for (int i = 0; i < g.list->GetCount(); ++i) EXPECT_EQ(i, g.Item(i)->GetIndex());
    CListLabelElementUI* stray = ListFixture::Label(0);
    EXPECT_FALSE(g.list->AddAt(stray, 99));
    delete stray;

    // Moving an item keeps the selection on the same item.
    EXPECT_TRUE(g.list->SetItemIndex(g.list->GetItemAt(3), 0));
    EXPECT_EQ(0, g.list->GetCurSel());
    EXPECT_EQ("1", g.Text(0));
    for (int i = 0; i < g.list->GetCount(); ++i) EXPECT_EQ(i, g.Item(i)->GetIndex());

    g.list->RemoveAll();
    EXPECT_EQ(0, g.list->GetCount());
    EXPECT_EQ(-1, g.list->GetCurSel());
}

TEST(ListScroll, SelectionIsScrolledIntoView) {
    ListFixture f(20);  // 400 pixels of items in 200
    f.list->SetAttribute("vscrollbar", "true");
    f.list->SetAttribute("hscrollbar", "true");
    // Both bars stay: the second attribute does not drop the first bar.
    ASSERT_NE(nullptr, f.list->GetVerticalScrollBar());
    ASSERT_NE(nullptr, f.list->GetHorizontalScrollBar());
    f.host.Paint();
    const RECT body = f.list->GetList()->GetPos();
    ASSERT_TRUE(f.list->GetVerticalScrollBar()->IsVisible());

    f.list->SelectItem(15);
    EXPECT_EQ(body.bottom, f.list->GetItemAt(15)->GetPos().bottom);
    const int scrolled = f.list->GetScrollPos().cy;
    EXPECT_GT(scrolled, 0);
    f.list->SelectItem(2);
    EXPECT_EQ(body.top, f.list->GetItemAt(2)->GetPos().top);

    // The wheel without "scrollselect" scrolls and keeps the selection.
    const int before = f.list->GetScrollPos().cy;
    f.Wheel(1);
    EXPECT_GT(f.list->GetScrollPos().cy, before);
    EXPECT_EQ(2, f.list->GetCurSel());
}

TEST(ListColumns, HeaderColumnsShownHiddenAndScrolled) {
    ListFixture f(3);
    EXPECT_EQ(0, f.list->GetListInfo()->columnCount);
    f.AddColumn(100);
    f.AddColumn(80);
    f.AddColumn(120);
    EXPECT_EQ(3, f.list->GetListInfo()->columnCount);
    EXPECT_EQ(1, f.list->GetItemIndex(f.list->GetHeader()->GetItemAt(1)));
    f.host.Paint();
    const TUIListInfo* info = f.list->GetListInfo();
    const int headerBottom = f.list->GetHeader()->GetPos().bottom;
    EXPECT_TRUE(RectIs(info->columns[0], RECT{0, 0, 100, headerBottom}));
    EXPECT_TRUE(RectIs(info->columns[2], RECT{180, 0, 300, headerBottom}));
    EXPECT_EQ(headerBottom, f.list->GetList()->GetPos().top);

    // Hidden, the header still gives the columns their places.
    f.list->SetAttribute("header", "hidden");
    f.host.Paint();
    EXPECT_FALSE(f.list->GetHeader()->IsVisible());
    EXPECT_EQ(0, f.list->GetList()->GetPos().top);
    EXPECT_EQ(180, info->columns[2].left);
    EXPECT_EQ(300, info->columns[2].right);
    EXPECT_FALSE(f.list->GetHeader()->GetItemAt(0)->IsVisible());

    // Rows as wide as the columns; a horizontal scroll moves the columns too.
    f.list->SetAttribute("header", "shown");
    f.AddColumn(150);  // 450 wide in a 300 wide list
    f.list->EnableScrollBar(false, true);
    f.host.Paint();
    ASSERT_TRUE(f.list->GetHorizontalScrollBar()->IsVisible());
    EXPECT_EQ(450, f.list->GetItemAt(0)->GetWidth());
    EXPECT_EQ(300, info->columns[3].left);
    f.list->SetScrollPos(SIZE{50, 0});
    EXPECT_EQ(250, info->columns[3].left);
    EXPECT_EQ(-50, f.list->GetItemAt(0)->GetPos().left);
    f.host.Paint();  // a new layout keeps the scrolled places
    EXPECT_EQ(250, info->columns[3].left);
    EXPECT_EQ(250, f.list->GetHeader()->GetItemAt(3)->GetPos().left);

    // At most 32 columns are counted; the header keeps the others.
    for (int i = 4; i < 33; ++i) f.AddColumn(10);
    EXPECT_EQ(33, f.list->GetHeader()->GetCount());
    EXPECT_EQ(32, info->columnCount);
}

TEST(ListColumns, TextItemsFillTheColumns) {
    ListFixture f(0);
    f.AddColumn(100);
    f.AddColumn(100);
    CListTextElementUI* row = new CListTextElementUI;
    f.list->Add(row);
    EXPECT_EQ(static_cast<void*>(static_cast<IListUI*>(f.list)), f.list->GetInterface("IList"));

    row->SetText(0, "Beijing");
    row->SetText(1, "10.0.0.1");
    row->SetText(2, "ignored");
    row->SetText(-1, "ignored");
    EXPECT_STREQ("Beijing", row->GetText(0));
    EXPECT_STREQ("10.0.0.1", row->GetText(1));
    EXPECT_EQ(nullptr, row->GetText(2));
    row->SetText(1, nullptr);
    EXPECT_STREQ("", row->GetText(1));

    // Nine links: the first eight are kept, and a release over one is "link".
    f.list->SetItemShowHtml(true);
    std::string links;
    for (int i = 0; i < 9; ++i) links += "<a l" + std::to_string(i) + ">x</a> ";
    row->SetText(0, links.c_str());
    f.host.Paint();
    dibfix::DibCanvas canvas(300, 200);
    row->Paint(canvas.dc(), RECT{0, 0, 300, 200});
    EXPECT_EQ(8, row->GetLinkCount());
    ASSERT_NE(nullptr, row->GetLinkContent(7));
    EXPECT_EQ(nullptr, row->GetLinkContent(8));
    EXPECT_EQ(std::string("l0"), row->GetLinkContent(0)->GetData());
    EXPECT_EQ(4u | UIFlagSetCursor, row->GetControlFlags());
    f.journal.m_seen.clear();
    // The link rectangles lie in the first column, left to right.
    TUIEvent up = Event(EventButtonUp, 2, row->GetPos().top + row->GetHeight() / 2);
    row->HandleEvent(up);
    EXPECT_EQ(std::vector<std::string>{"link:0:0"}, f.journal.m_seen);

    // A provider's texts take the place of the item's own.
    Provider provider;
    f.list->SetTextCallback(&provider);
    f.list->SetItemShowHtml(false);
    EXPECT_EQ(&provider, f.list->GetTextCallback());
    row->Paint(canvas.dc(), RECT{0, 0, 300, 200});
    EXPECT_EQ("r0c1", provider.m_text);
    EXPECT_EQ(0, row->GetLinkCount());
}

// An item's place as the list tells it (GetItemIndex) is where the body holds
// it, whatever the index the item keeps says: kept by the list's own
// changes, set wrong by hand, or left behind by a move made in the body.
TEST(ListChildren, AnItemsPlaceIsWhereTheBodyHoldsIt) {
    ListFixture f(5);
    ListFixture other(5);
    int compared = 0;
    EXPECT_TRUE(f.list->AddAt(ListFixture::Label(7), 1));
    EXPECT_TRUE(f.list->RemoveAt(3));
    f.host.Pump();
    struct Case {
        const char* name;
        std::function<void()> step;
    } cases[] = {
        {"as the list keeps them", [] {}},
        {"an index set wrong by hand", [&] { f.Item(3)->SetIndex(0); }},
        {"an index out of range", [&] { f.Item(2)->SetIndex(99); }},
        {"moved in the body", [&] { f.list->GetList()->SetItemIndex(f.list->GetItemAt(4), 0); }},
        {"sorted",
         [&] { f.list->SortItems(&ByTextDescending, reinterpret_cast<UINT_PTR>(&compared)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.step();
        for (int i = 0; i < f.list->GetCount(); ++i)
            EXPECT_EQ(i, f.list->GetItemIndex(f.list->GetItemAt(i)));
        // Another list's item whose kept index names a place in this one.
        EXPECT_EQ(2, other.Item(2)->GetIndex());
        EXPECT_EQ(-1, f.list->GetItemIndex(other.list->GetItemAt(2)));
    }
    EXPECT_EQ(-1, f.list->GetItemIndex(nullptr));
}

TEST(ListSort, SortsReindexesAndClearsTheSelection) {
    ListFixture f(4);
    f.list->SelectItem(1);
    EXPECT_FALSE(f.list->SortItems(nullptr, 0));
    int calls = 0;
    EXPECT_TRUE(f.list->SortItems(&ByTextDescending, reinterpret_cast<UINT_PTR>(&calls)));
    EXPECT_GT(calls, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::to_string(3 - i), f.Text(i));
        EXPECT_EQ(i, f.Item(i)->GetIndex());
        EXPECT_FALSE(f.Item(i)->IsSelected());
    }
    EXPECT_EQ(-1, f.list->GetCurSel());
    EXPECT_EQ(0, f.list->GetItemAt(0)->GetPos().top - f.list->GetList()->GetPos().top);
}

TEST(ListSkin, BuiltFromASkinWithHeaderAndSelectedItem) {
    for (const char* header : {"shown", "hidden"}) {
        SCOPED_TRACE(header);
        HostWindow host(300, 200);
        CDialogBuilder builder;
        const std::string skin =
            std::string("<Window><List name=\"servers\" header=\"") + header +
            "\" itemtextpadding=\"4,0,4,0\" itembkcolor=\"#FF101010\" "
            "itemalign=\"right\" itemendellipsis=\"true\" vscrollbar=\"true\">"
            "<ListHeader><ListHeaderItem text=\"city\" width=\"120\"/>"
            "<ListHeaderItem text=\"host\" width=\"100\"/></ListHeader>"
            "<ListLabelElement text=\"a\"/><ListLabelElement text=\"b\" selected=\"true\"/>"
            "<ListTextElement/>"
            "</List></Window>";
        CControlUI* root = builder.Create(skin.c_str(), NULL, NULL, &host.Manager());
        ASSERT_NE(nullptr, root);
        CListUI* list = static_cast<CListUI*>(root->GetInterface("List"));
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(3, list->GetCount());
        EXPECT_EQ(1, list->GetCurSel());
        EXPECT_EQ(2, list->GetListInfo()->columnCount);
        EXPECT_EQ(2, list->GetHeader()->GetCount());
        EXPECT_TRUE(RectIs(list->GetItemTextPadding(), RECT{4, 0, 4, 0}));
        EXPECT_EQ(0xFF101010u, list->GetItemBkColor());
        EXPECT_EQ(static_cast<UINT>(DT_VCENTER | DT_RIGHT | DT_END_ELLIPSIS),
                  list->GetItemTextStyle());
        EXPECT_NE(nullptr, list->GetVerticalScrollBar());
        host.Manager().SetRootControl(root);
        host.Paint();
        EXPECT_EQ(120, list->GetListInfo()->columns[1].left);
        EXPECT_EQ(220, list->GetListInfo()->columns[1].right);
    }
}

namespace {

// A row that counts the work the list asks of it.
struct RowWork {
    long measures = 0;
    long placements = 0;
    long paints = 0;
    long Total() const { return measures + placements + paints; }
};
RowWork g_rowWork;

class CountedRow : public CListLabelElementUI {
public:
    SIZE MeasureSize(SIZE available) override {
        ++g_rowWork.measures;
        return CListLabelElementUI::MeasureSize(available);
    }
    void SetPos(RECT rc) override {
        ++g_rowWork.placements;
        CListLabelElementUI::SetPos(rc);
    }
    void Paint(HDC hdc, const RECT& rcPaint) override {
        ++g_rowWork.paints;
        CListLabelElementUI::Paint(hdc, rcPaint);
    }
};

// What each step of a user's session with a list of `rows` rows costs the
// rows: filled, laid out and painted, then End, Home, Page Down, the wheel
// and a click, each through the window as a user gives it. Every step
// checks what the user sees.
std::vector<long> RunSession(int rows) {
    std::vector<long> work;
    HostWindow host(300, 400);
    CListUI* list = new CListUI;
    list->SetAttribute("vscrollbar", "true");
    host.Manager().SetRootControl(list);
    auto step = [&](const std::function<void()>& action) {
        g_rowWork = RowWork();
        action();
        host.Paint();
        work.push_back(g_rowWork.Total());
    };
    const RECT* body = nullptr;
    step([&] {
        for (int i = 0; i < rows; ++i) {
            CountedRow* row = new CountedRow;
            row->SetText(std::to_string(i).c_str());
            row->SetFixedHeight(20);
            list->Add(row);
        }
    });
    body = &list->GetList()->GetPos();
    EXPECT_EQ(rows, list->GetCount());
    EXPECT_EQ(rows * 20 - (body->bottom - body->top), list->GetScrollRange().cy);
    host.Manager().SetFocus(list);
    step([&] { host.Send(WM_KEYDOWN, VK_END, 0); });
    EXPECT_EQ(rows - 1, list->GetCurSel());
    EXPECT_EQ(body->bottom, list->GetItemAt(rows - 1)->GetPos().bottom);
    EXPECT_EQ(RGB(0xC1, 0xE3, 0xFF), hostwin::WindowPixel(host.Hwnd(), 150, body->bottom - 5));
    step([&] { host.Send(WM_KEYDOWN, VK_HOME, 0); });
    EXPECT_EQ(0, list->GetCurSel());
    EXPECT_EQ(body->top, list->GetItemAt(0)->GetPos().top);
    step([&] { host.Send(WM_KEYDOWN, VK_NEXT, 0); });
    const int page = list->GetScrollPos().cy;
    EXPECT_EQ(body->bottom - body->top, page);
    step([&] {
        host.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                  MAKELPARAM(100, 200));
    });
    EXPECT_GT(list->GetScrollPos().cy, page);
    // A click on the row shown at y = 200 selects it.
    const int clicked = (200 - body->top + list->GetScrollPos().cy) / 20;
    step([&] { host.Click(100, 200); });
    EXPECT_EQ(clicked, list->GetCurSel());
    EXPECT_EQ(RGB(0xC1, 0xE3, 0xFF), hostwin::WindowPixel(host.Hwnd(), 250, 200));
    return work;
}

}  // namespace

// 10,000 rows: every step costs the rows work in proportion to their number
// (four times the rows, at most about four times the work), and a paint
// touches only the rows on screen.
TEST(ListScale, TenThousandRowsInLinearWork) {
    const std::vector<long> small = RunSession(2500);
    const std::vector<long> large = RunSession(10000);
    const char* steps[] = {"fill", "end", "home", "page", "wheel", "click"};
    ASSERT_EQ(6u, small.size());
    ASSERT_EQ(6u, large.size());
    for (size_t i = 0; i < large.size(); ++i) {
        SCOPED_TRACE(steps[i]);
        EXPECT_LE(large[i], 4 * small[i] + 100) << small[i] << " -> " << large[i];
        // A handful of passes over the rows, never one per row per row.
        EXPECT_LE(large[i], 8L * 10000) << large[i];
    }
}
