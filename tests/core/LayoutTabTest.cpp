// The tab and tile layouts with real controls: the current page through
// adds, selections and removals, "tabselect", the current page's placement;
// the tile grid's column count and attributes.
#include "UICommon.h"

#include "UIManager.h"
#include "UIScrollBar.h"
#include "UITabLayout.h"
#include "UITileLayout.h"

#include "HostWindow.h"
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace ProbeUI;
using layouttest::HostWindow;
using layouttest::NotifyHook;
using layouttest::NotifyRecorder;
using layouttest::Rc;
using layouttest::RectIs;
using layouttest::Shown;

namespace {

// A tab layout under a manager with three pages and a "tabselect" recorder.
struct TabFixture {
    // The host is 200 by 100 and the tab is placed over all of it, so a shown page is expected to
    // fill (0,0,200,100).
    TabFixture() : host(200, 100), tabs("tabselect") {
        tab = new CTabLayoutUI;
        for (int i = 0; i < 3; ++i) {
            pages[i] = new CControlUI;
            tab->Add(pages[i]);
        }
        // The pages are added before the tab gets a manager, and the first one added is current
        // from then on, which is why the tests start with GetCurSel() at 0.
        host.Manager().SetRootControl(tab);
        host.Manager().AddNotifyListener(&tabs);
        tab->SetPos(Rc(0, 0, 200, 100));
    }
    // The recorder is destroyed before the host that holds the manager, so it is taken off the
    // manager's listeners first.
    ~TabFixture() { host.Manager().RemoveNotifyListener(&tabs); }

    // Declared first so that the window and its manager are built before the recorder below and
    // torn down after it.
    HostWindow host;
    NotifyRecorder tabs;
    CTabLayoutUI* tab;
    CControlUI* pages[3];
};

}  // namespace

TEST(LayoutTab, FirstVisibleChildIsCurrentAndSelectionNotifies) {
    TabFixture f;
    EXPECT_EQ(0, f.tab->GetCurSel());
    EXPECT_TRUE(f.pages[0]->IsVisible());
    EXPECT_FALSE(f.pages[1]->IsVisible());
    EXPECT_FALSE(f.pages[2]->IsVisible());

    // Selecting page 2 hides every other page and places page 2 over the whole tab. It sends one
    // "tabselect" with the new index in wParam and the old index, 0, in lParam.
    EXPECT_TRUE(f.tab->SelectItem(2));
    EXPECT_FALSE(f.pages[0]->IsVisible());
    EXPECT_FALSE(f.pages[1]->IsVisible());
    EXPECT_TRUE(f.pages[2]->IsVisible());
    EXPECT_TRUE(RectIs(f.pages[2]->GetPos(), Rc(0, 0, 200, 100)));
    ASSERT_EQ(1u, f.tabs.m_seen.size());
    EXPECT_EQ(f.tab, f.tabs.m_seen[0].sender);
    EXPECT_EQ(2u, f.tabs.m_seen[0].wParam);
    EXPECT_EQ(0, f.tabs.m_seen[0].lParam);

    // Reselecting the current page succeeds without a notification. Indices 3 and -1 and a control
    // that is no child all fail, so the count stays at one.
    EXPECT_TRUE(f.tab->SelectItem(2));
    EXPECT_FALSE(f.tab->SelectItem(3));
    EXPECT_FALSE(f.tab->SelectItem(-1));
    CControlUI stranger;
    EXPECT_FALSE(f.tab->SelectItem(&stranger));
    EXPECT_EQ(1u, f.tabs.m_seen.size());

    EXPECT_TRUE(f.tab->SelectItem(f.pages[1]));
    EXPECT_EQ(1, f.tab->GetCurSel());
    ASSERT_EQ(2u, f.tabs.m_seen.size());
    // lParam carries the page that was left, 2.
    EXPECT_EQ(2, f.tabs.m_seen[1].lParam);

    // The "selectedid" attribute selects by index, here back to page 0.
    f.tab->SetAttribute("selectedid", "0");
    EXPECT_EQ(0, f.tab->GetCurSel());
}

TEST(LayoutTab, InsertingBeforeTheCurrentChildKeepsIt) {
    TabFixture f;
    f.tab->SelectItem(1);
    CControlUI* front = new CControlUI;
    // Page 1 is current when a page is inserted at 0. The new page stays hidden and the current
    // index moves from 1 to 2, so it still names pages[1].
    EXPECT_TRUE(f.tab->AddAt(front, 0));
    EXPECT_FALSE(front->IsVisible());
    EXPECT_EQ(2, f.tab->GetCurSel());
    EXPECT_EQ(f.pages[1], f.tab->GetItemAt(f.tab->GetCurSel()));
    // After the current one: nothing moves.
    EXPECT_TRUE(f.tab->AddAt(new CControlUI, 4));
    EXPECT_EQ(2, f.tab->GetCurSel());
}

TEST(LayoutTab, RemovingTheCurrentChild) {
    TabFixture f;
    f.tab->SelectItem(2);
    f.tabs.m_seen.clear();
    // Removing the current page makes the first page current and shows it, without sending
    // "tabselect".
    EXPECT_TRUE(f.tab->Remove(f.pages[2]));
    EXPECT_EQ(0, f.tab->GetCurSel());
    EXPECT_TRUE(f.pages[0]->IsVisible());
    EXPECT_TRUE(f.tabs.m_seen.empty());

    // A child before the current one.
    f.tab->SelectItem(1);
    // With page 1 current, removing page 0 shifts the index from 1 to 0, and it still names
    // pages[1].
    EXPECT_TRUE(f.tab->Remove(f.pages[0]));
    EXPECT_EQ(0, f.tab->GetCurSel());
    EXPECT_EQ(f.pages[1], f.tab->GetItemAt(0));
    EXPECT_FALSE(f.tab->Remove(nullptr));

    // Removing the last page leaves -1, meaning no page is current.
    EXPECT_TRUE(f.tab->Remove(f.pages[1]));
    EXPECT_EQ(-1, f.tab->GetCurSel());
    EXPECT_EQ(0, f.tab->GetCount());

    // The first visible child added to an empty tab becomes current again.
    CControlUI* again = new CControlUI;
    f.tab->Add(again);
    EXPECT_EQ(0, f.tab->GetCurSel());
    f.tab->RemoveAll();
    EXPECT_EQ(-1, f.tab->GetCurSel());
}

TEST(LayoutTab, RemoveAtIsTheContainersAndKeepsTheIndex) {
    TabFixture f;
    f.tab->SelectItem(2);
    // RemoveAt does not adjust the current index. With page 2 current it stays 2, though only two
    // children remain, at indices 0 and 1.
    EXPECT_TRUE(f.tab->RemoveAt(0));
    EXPECT_EQ(2, f.tab->GetCurSel());
    EXPECT_EQ(2, f.tab->GetCount());
    // The stale index is never used to reach past the children.
    f.tab->SetPos(Rc(0, 0, 200, 100));
    // Index 2 is now past the end and is refused, while 1 is still a valid page.
    EXPECT_FALSE(f.tab->SelectItem(2));
    EXPECT_TRUE(f.tab->SelectItem(1));
}

TEST(LayoutTab, OnlyTheCurrentChildIsPlaced) {
    CTabLayoutUI tab;
    // Worked placement: inset 2 plus padding 3 and 4 puts small at left 5, top 6. Fixed width 50
    // gives right 55, and max height 30 gives bottom 36.
    tab.SetInset(Rc(2, 2, 2, 2));
    CControlUI* small = new CControlUI;
    small->SetFixedWidth(50);
    small->SetPadding(Rc(3, 4, 0, 0));
    small->SetMaxHeight(30);
    CControlUI* other = new CControlUI;
    tab.Add(small);
    tab.Add(other);
    tab.SetPos(Rc(0, 0, 100, 100));
    EXPECT_TRUE(RectIs(small->GetPos(), Rc(5, 6, 55, 36)));
    // The hidden page is never laid out, so its rectangle stays empty.
    EXPECT_TRUE(RectIs(other->GetPos(), Rc(0, 0, 0, 0)));
    EXPECT_STREQ("TabLayoutUI", tab.GetClassName());
    EXPECT_EQ(&tab, tab.GetInterface("TabLayout"));
    EXPECT_NE(nullptr, tab.GetInterface("IContainer"));
}

TEST(LayoutTile, ColumnsFromTheItemSize) {
    CTileLayoutUI tile;
    // itemsize is given as "cx,cy".
    tile.SetAttribute("itemsize", "100,50");
    EXPECT_EQ(100, tile.GetItemSize().cx);
    EXPECT_EQ(50, tile.GetItemSize().cy);
    CControlUI* cells[4];
    for (CControlUI*& c : cells) {
        c = new CControlUI;
        c->SetFixedWidth(100);
        c->SetFixedHeight(50);
        tile.Add(c);
    }
    // 350 wide with 100-wide items gives 3 columns. The expected rectangles fit columns 350/3 =
    // 116 wide with each item centred: (116-100)/2 = 8, so column 1 starts at 116+8 = 124. The
    // fourth cell wraps to row 2 at top 50.
    tile.SetPos(Rc(0, 0, 350, 200));
    EXPECT_EQ(3, tile.GetColumns());
    EXPECT_TRUE(RectIs(cells[1]->GetPos(), Rc(124, 0, 224, 50)));
    EXPECT_TRUE(RectIs(cells[3]->GetPos(), Rc(8, 50, 108, 100)));

    CTileLayoutUI fixedColumns;
    fixedColumns.SetAttribute("columns", "4");
    // A column count of 0 is ignored, so the earlier 4 stays.
    fixedColumns.SetAttribute("columns", "0");
    EXPECT_EQ(4, fixedColumns.GetColumns());
    // With one number only cx is set, and cy stays 0.
    fixedColumns.SetAttribute("itemsize", "80");
    EXPECT_EQ(80, fixedColumns.GetItemSize().cx);
    EXPECT_EQ(0, fixedColumns.GetItemSize().cy);
    EXPECT_STREQ("TileLayoutUI", fixedColumns.GetClassName());
    EXPECT_EQ(&fixedColumns, fixedColumns.GetInterface("TileLayout"));
}

TEST(LayoutTile, OverflowShowsTheVerticalBar) {
    CTileLayoutUI tile;
    tile.SetAttribute("columns", "2");
    tile.EnableScrollBar(true, false);
    for (int i = 0; i < 6; ++i) {
        CControlUI* c = new CControlUI;
        c->SetFixedHeight(40);
        tile.Add(c);
    }
    // Six 40-high items in two columns make three rows, 120 high, in a 100-high view. So the bar
    // shows with a range of 120-100 = 20.
    tile.SetPos(Rc(0, 0, 116, 100));
    ASSERT_TRUE(tile.GetVerticalScrollBar()->IsVisible());
    EXPECT_EQ(20, tile.GetVerticalScrollBar()->GetScrollRange());
    // Each item is 50 wide, not the 58 that half of the full 116 would give.
    EXPECT_EQ(50, tile.GetItemAt(1)->GetWidth());
}

// ------------------------------------------- a selection whose handlers meddle

namespace {

// What the focused page's "killfocus" handler does while SelectItem hides
// it: removes that page, the one before it or the one after it, or puts a
// new page "n" in front of them all.
enum class Meddle { RemoveCurrent, RemoveEarlier, RemoveLater, InsertInFront };

// A page that writes its name into a journal each time the tab shows or
// hides it.
class VisitedPage : public CControlUI {
public:
    VisitedPage(const char* name, std::string* journal) : m_journal(journal) { SetName(name); }
    // Every call is journaled by name, whether it shows or hides, before the base class acts. The
    // journal holds names only, so the end state is read with Shown() instead.
    void SetVisible(bool visible) override {
        if (!m_journal->empty())
            *m_journal += ' ';
        *m_journal += GetName().GetData();
        CControlUI::SetVisible(visible);
    }

private:
    std::string* m_journal;
};

}  // namespace

TEST(LayoutTab, SelectionShowsThePageAskedForWhateverAHandlerMoves) {
    // Pages p0 p1 p2 p3; p1 is current and focused; SelectItem(3).
    const struct {
        Meddle meddle;
        const char* name;
        const char* visits;
        const char* shown;
        int curSel;
    } cases[] = {
        {Meddle::RemoveCurrent, "remove current", "p0 p1 p2 p3", "p0- p2- p3+", 2},
        {Meddle::RemoveEarlier, "remove earlier", "p0 p1 p2 p3", "p1- p2- p3+", 2},
        {Meddle::RemoveLater, "remove later", "p0 p1 p3", "p0- p1- p3+", 2},
        {Meddle::InsertInFront, "insert in front", "p0 p1 p2 p3", "n- p0- p1- p2- p3+", 4},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case builds its own window and tab, so one case's meddling cannot carry into the
        // next.
        HostWindow host(200, 100);
        NotifyRecorder tabs("tabselect");
        host.Manager().AddNotifyListener(&tabs);
        CTabLayoutUI* tab = new CTabLayoutUI;
        std::string visits;
        CControlUI* pages[4];
        for (int i = 0; i < 4; ++i) {
            const std::string name = "p" + std::to_string(i);
            pages[i] = new VisitedPage(name.c_str(), &visits);
            tab->Add(pages[i]);
        }
        host.Manager().SetRootControl(tab);
        tab->SetPos(Rc(0, 0, 200, 100));
        ASSERT_TRUE(tab->SelectItem(1));
        // p1 holds the focus so that hiding it during SelectItem(3) sends the "killfocus" the hook
        // reacts to.
        host.Manager().SetFocus(pages[1]);
        ASSERT_EQ(pages[1], host.Manager().GetFocus());
        NotifyHook hook("killfocus", pages[1], [&] {
            switch (k.meddle) {
                case Meddle::RemoveCurrent:
                    tab->Remove(pages[1]);
                    break;
                case Meddle::RemoveEarlier:
                    tab->Remove(pages[0]);
                    break;
                case Meddle::RemoveLater:
                    tab->Remove(pages[2]);
                    break;
                case Meddle::InsertInFront: {
                    CControlUI* front = new CControlUI;
                    front->SetName("n");
                    tab->AddAt(front, 0);
                    break;
                }
            }
        });
        // The hook is added only after the setup, so it fires during SelectItem(3) alone. The
        // journal and the recorder are emptied for the same reason.
        host.Manager().AddNotifyListener(&hook);
        visits.clear();
        tabs.m_seen.clear();
        EXPECT_TRUE(tab->SelectItem(3));
        host.Manager().RemoveNotifyListener(&hook);
        // In "remove later" p2 is gone before its turn, so it is never visited. The inserted "n"
        // is a plain control and never writes to the journal.
        EXPECT_EQ(k.visits, visits);
        EXPECT_EQ(k.shown, Shown(tab));
        EXPECT_EQ(k.curSel, tab->GetCurSel());
        EXPECT_EQ(pages[3], tab->GetItemAt(tab->GetCurSel()));
        EXPECT_TRUE(RectIs(pages[3]->GetPos(), Rc(0, 0, 200, 100)));
        ASSERT_EQ(1u, tabs.m_seen.size());
        // The one notification carries p3's final index, not the 3 that was asked for.
        EXPECT_EQ(static_cast<WPARAM>(k.curSel), tabs.m_seen[0].wParam);
        // The recorder is a local that dies before the host, so it leaves the manager's listeners
        // first. Pump then handles the queued messages, the delayed clean-up among them, while the
        // window still exists.
        host.Manager().RemoveNotifyListener(&tabs);
        host.Pump();
    }
}

TEST(LayoutTab, APageAskedForThatAHandlerRemovesIsNotSelected) {
    TabFixture f;
    // Showing page 2 gives it the focus; its "setfocus" handler removes it.
    NotifyHook hook("setfocus", f.pages[2], [&] { f.tab->Remove(f.pages[2]); });
    f.host.Manager().AddNotifyListener(&hook);
    // The page asked for is gone by the time it would become current, so SelectItem fails and
    // sends no "tabselect".
    EXPECT_FALSE(f.tab->SelectItem(2));
    f.host.Manager().RemoveNotifyListener(&hook);
    // Remove made the first page current; it shows, and nothing else does.
    EXPECT_EQ(0, f.tab->GetCurSel());
    EXPECT_EQ(2, f.tab->GetCount());
    EXPECT_TRUE(f.pages[0]->IsVisible());
    EXPECT_FALSE(f.pages[1]->IsVisible());
    EXPECT_TRUE(f.tabs.m_seen.empty());
    f.host.Pump();
}

TEST(LayoutTab, APageTakenOutAndPutBackWhileTheOldOneHidesIsTheOnlyPageShown) {
    // A tab that keeps what it removes; p0 is current and focused. While
    // SelectItem(2) hides p0, p0's "killfocus" handler takes p2 out and puts
    // it back, at the end. p2 is narrower than the tab, so a stale page
    // still shown behind it would be seen beside it.
    HostWindow host(200, 100);
    NotifyRecorder tabs("tabselect");
    host.Manager().AddNotifyListener(&tabs);
    CTabLayoutUI* tab = new CTabLayoutUI;
    // Without auto-destroy, Remove leaves p2 alive so that the handler can add it back.
    tab->SetAutoDestroy(false);
    tab->SetBkColor(0xFFFFFFFF);
    const DWORD colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000};
    CControlUI* pages[4];
    for (int i = 0; i < 4; ++i) {
        pages[i] = new CControlUI;
        pages[i]->SetName(("p" + std::to_string(i)).c_str());
        pages[i]->SetBkColor(colors[i]);
        tab->Add(pages[i]);
    }
    // p2 covers only x 0 to 100, so the right half shows the tab's white background unless a stale
    // page is still shown.
    pages[2]->SetFixedWidth(100);
    host.Manager().SetRootControl(tab);
    // This paint lays the tab out before the focus is set.
    host.Paint();
    host.Manager().SetFocus(pages[0]);
    ASSERT_EQ(pages[0], host.Manager().GetFocus());
    bool putBack = false;
    NotifyHook hook("killfocus", pages[0], [&] {
        tab->Remove(pages[2]);
        putBack = tab->Add(pages[2]);
    });
    host.Manager().AddNotifyListener(&hook);
    // Asked for index 2, p2 ends at index 3 after its move to the end. wParam reports 3, and
    // lParam the old index 0.
    EXPECT_TRUE(tab->SelectItem(2));
    host.Manager().RemoveNotifyListener(&hook);
    EXPECT_TRUE(putBack);

    EXPECT_EQ("p0- p1- p3- p2+", Shown(tab));
    EXPECT_EQ(3, tab->GetCurSel());
    EXPECT_EQ(pages[2], tab->GetItemAt(tab->GetCurSel()));
    ASSERT_EQ(1u, tabs.m_seen.size());
    EXPECT_EQ(3u, tabs.m_seen[0].wParam);
    EXPECT_EQ(0, tabs.m_seen[0].lParam);
    host.Paint();
    // x 50 lies inside p2, whose colour is compared here, while x 150 must show the tab's own
    // white.
    EXPECT_EQ(RGB(0, 0, 255), hostwin::WindowPixel(host.Hwnd(), 50, 50));
    EXPECT_EQ(RGB(255, 255, 255), hostwin::WindowPixel(host.Hwnd(), 150, 50));
    host.Manager().RemoveNotifyListener(&tabs);
    host.Pump();
}
