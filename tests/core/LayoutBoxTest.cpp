// The vertical and horizontal layouts with real controls: placement inside
// the inset and beside the scroll bars, overflow that shows the bar, and the
// separator dragged live and as a ghost band.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIContainer.h"
#include "UIManager.h"
#include "UIScrollBar.h"

#include "DibCanvas.h"
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

using namespace ProbeUI;
using layouttest::HostWindow;
using layouttest::Rc;
using layouttest::RectIs;
using layouttest::Sized;

TEST(LayoutBox, ChildrenInsideTheInsetAndBesideTheBars) {
    CVerticalLayoutUI v;
    v.SetInset(Rc(5, 5, 5, 5));
    v.SetChildPadding(4);
    CControlUI* a = Sized(0, 20);
    CControlUI* b = Sized(0, 0);
    CControlUI* c = Sized(30, 0);
    v.Add(a);
    v.Add(b);
    v.Add(c);
    v.SetPos(Rc(0, 0, 60, 110));
    EXPECT_TRUE(RectIs(a->GetPos(), Rc(5, 5, 55, 25)));
    EXPECT_TRUE(RectIs(b->GetPos(), Rc(5, 29, 55, 65)));
    EXPECT_TRUE(RectIs(c->GetPos(), Rc(5, 69, 35, 97)));
    EXPECT_EQ(&v, v.GetInterface("VerticalLayout"));
    EXPECT_EQ(nullptr, v.GetInterface("HorizontalLayout"));
    EXPECT_STREQ("VerticalLayoutUI", v.GetClassName());

    // The horizontal layout follows its horizontal bar: the bar ranges over
    // what does not fit, and the children start left of the inset by the
    // position.
    CHorizontalLayoutUI h;
    h.EnableScrollBar(false, true);
    CScrollBarUI* bar = h.GetHorizontalScrollBar();
    bar->SetScrollRange(50);
    bar->SetScrollPos(10);
    CControlUI* left = Sized(130, 0);
    CControlUI* right = Sized(0, 0);
    h.Add(left);
    h.Add(right);
    h.SetPos(Rc(0, 0, 100, 40));
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(30, bar->GetScrollRange());
    EXPECT_EQ(10, bar->GetScrollPos());
    EXPECT_TRUE(RectIs(left->GetPos(), Rc(-10, 0, 120, 24)));
    EXPECT_TRUE(RectIs(right->GetPos(), Rc(120, 0, 120, 24)));
    EXPECT_TRUE(RectIs(bar->GetPos(), Rc(0, 24, 100, 40)));

    // Children that fit hide the bar, and a stretched child gets the
    // layout's own width, not the width plus a stale range.
    left->SetFixedWidth(0);
    h.SetPos(Rc(0, 0, 100, 40));
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(0, h.GetScrollRange().cx);
    EXPECT_TRUE(RectIs(left->GetPos(), Rc(0, 0, 50, 40)));
    EXPECT_TRUE(RectIs(right->GetPos(), Rc(50, 0, 100, 40)));
}

TEST(LayoutBox, StretchedChildAboveTheRoomShowsTheBar) {
    CVerticalLayoutUI v;
    v.EnableScrollBar(true, false);
    v.GetVerticalScrollBar()->SetVisible(false);
    CControlUI* fixed = Sized(0, 40);
    CControlUI* stretched = Sized(0, 0);
    stretched->SetMinHeight(100);
    v.Add(fixed);
    v.Add(stretched);
    v.SetPos(Rc(0, 0, 80, 100));
    CScrollBarUI* bar = v.GetVerticalScrollBar();
    ASSERT_TRUE(bar->IsVisible());
    EXPECT_TRUE(bar->IsEnabled());
    EXPECT_EQ(40, bar->GetScrollRange());
    EXPECT_TRUE(RectIs(stretched->GetPos(), Rc(0, 40, 64, 140)));
}

TEST(LayoutBox, HiddenAndFloatChildren) {
    CHorizontalLayoutUI h;
    CControlUI* hidden = Sized(30, 0);
    hidden->SetVisible(false);
    CControlUI* floating = Sized(10, 10);
    floating->SetFloat(true);
    floating->SetFixedXY(SIZE{-10, 0});
    CControlUI* rest = Sized(0, 0);
    h.SetChildPadding(5);
    h.Add(hidden);
    h.Add(floating);
    h.Add(rest);
    h.SetPos(Rc(0, 0, 100, 20));
    EXPECT_TRUE(RectIs(rest->GetPos(), Rc(0, 0, 100, 20)));
    EXPECT_TRUE(RectIs(floating->GetPos(), Rc(80, 0, 90, 10)));
}

namespace {

// A host window whose root stacks a resizable layout above a filler.
struct SplitterFixture {
    explicit SplitterFixture(int sepHeight, bool live) : host(200, 200) {
        root = new CVerticalLayoutUI;
        pane = new CVerticalLayoutUI;
        pane->SetAttribute("sepheight", sepHeight < 0 ? "-4" : "4");
        pane->SetAttribute("sepimm", live ? "true" : "false");
        pane->SetFixedHeight(100);
        pane->SetMinHeight(50);
        filler = new CControlUI;
        root->Add(pane);
        root->Add(filler);
        host.Manager().SetRootControl(root);
        Layout();
    }
    void Layout() { root->SetPos(Rc(0, 0, 200, 200)); }

    HostWindow host;
    CVerticalLayoutUI* root;
    CVerticalLayoutUI* pane;
    CControlUI* filler;
};

}  // namespace

TEST(LayoutSeparator, LiveDragResizesAtEveryMoveAndStopsAtTheMinimum) {
    SplitterFixture f(4, true);
    EXPECT_TRUE(RectIs(f.pane->GetSeparatorRect(false), Rc(0, 96, 200, 100)));
    EXPECT_EQ(static_cast<UINT>(UIFlagSetCursor), f.pane->GetControlFlags());

    f.host.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 98));
    f.host.Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 90));
    EXPECT_EQ(92, f.pane->GetFixedHeight());
    EXPECT_EQ(92, f.pane->GetHeight());
    EXPECT_EQ(0, f.host.Manager().GetPostPaintControlCount());
    f.Layout();
    EXPECT_EQ(92, f.filler->GetPos().top);

    // Far above the minimum: stops there, and further moves up are dropped.
    f.host.Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 10));
    EXPECT_EQ(50, f.pane->GetFixedHeight());
    f.host.Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 5));
    EXPECT_EQ(50, f.pane->GetFixedHeight());
    f.host.Send(WM_LBUTTONUP, 0, MAKELPARAM(50, 5));
    f.Layout();
    EXPECT_EQ(50, f.pane->GetHeight());

    // A press outside the band starts nothing.
    f.host.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 20));
    f.host.Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 40));
    f.host.Send(WM_LBUTTONUP, 0, MAKELPARAM(50, 40));
    EXPECT_EQ(50, f.pane->GetFixedHeight());
}

TEST(LayoutSeparator, GhostDragResizesOnRelease) {
    SplitterFixture f(-4, false);
    f.pane->SetPos(Rc(0, 20, 200, 120));
    EXPECT_TRUE(RectIs(f.pane->GetSeparatorRect(false), Rc(0, 20, 200, 24)));

    f.host.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 22));
    EXPECT_EQ(1, f.host.Manager().GetPostPaintControlCount());
    f.host.Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 40));
    // The band follows; the layout keeps its place until the release.
    EXPECT_TRUE(RectIs(f.pane->GetSeparatorRect(true), Rc(0, 38, 200, 42)));
    EXPECT_TRUE(RectIs(f.pane->GetPos(), Rc(0, 20, 200, 120)));
    EXPECT_EQ(82, f.pane->GetFixedHeight());

    f.host.Send(WM_LBUTTONUP, 0, MAKELPARAM(50, 40));
    EXPECT_EQ(0, f.host.Manager().GetPostPaintControlCount());
    EXPECT_TRUE(RectIs(f.pane->GetPos(), Rc(0, 38, 200, 120)));

    // Switching to live mode during a drag takes the band off the list.
    f.Layout();
    f.host.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 2));
    EXPECT_EQ(1, f.host.Manager().GetPostPaintControlCount());
    f.pane->SetSepImmMode(true);
    EXPECT_EQ(0, f.host.Manager().GetPostPaintControlCount());
    f.host.Send(WM_LBUTTONUP, 0, MAKELPARAM(50, 2));
}

TEST(LayoutSeparator, LayoutDeletedDuringAGhostDragLeavesNoOverlay) {
    SplitterFixture f(4, false);
    f.host.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 98));
    ASSERT_EQ(1, f.host.Manager().GetPostPaintControlCount());
    f.root->SetDelayedDestroy(false);
    f.root->Remove(f.pane);
    EXPECT_EQ(0, f.host.Manager().GetPostPaintControlCount());
}

TEST(LayoutSeparator, HorizontalBandAndCursor) {
    CHorizontalLayoutUI h;
    EXPECT_EQ(0u, h.GetControlFlags());
    h.SetAttribute("sepwidth", "-6");
    EXPECT_EQ(-6, h.GetSepWidth());
    h.SetPos(Rc(10, 10, 110, 60));
    EXPECT_TRUE(RectIs(h.GetSeparatorRect(false), Rc(10, 10, 16, 60)));
    EXPECT_TRUE(RectIs(h.GetSeparatorRect(true), Rc(10, 10, 16, 60)));
    h.SetEnabled(false);
    EXPECT_EQ(0u, h.GetControlFlags());
}

TEST(LayoutSeparator, GhostBandIsPaintedTranslucent) {
    SplitterFixture f(-4, false);
    f.host.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 2));
    f.host.Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 30));
    dibfix::DibCanvas canvas(200, 200);
    f.pane->PaintOverlay(canvas.dc(), Rc(0, 0, canvas.width(), canvas.height()));
    const DWORD band = canvas.Rgb(100, 29);
    // Black at alpha 0xAA over white: about a third of white is left.
    EXPECT_LT(band & 0xFF, 0x70u);
    EXPECT_GT(band & 0xFF, 0x40u);
    EXPECT_EQ(0xFFFFFFu, canvas.Rgb(100, 10));
    EXPECT_EQ(0xFFFFFFu, canvas.Rgb(100, 40));
    f.host.Send(WM_LBUTTONUP, 0, MAKELPARAM(50, 30));
}

// In a window, as a skin would build it: a horizontal layout with
// "hscrollbar" whose children fit shows no bar and stretches its child to
// its own width; a child wider than it shows the bar ranged over the
// overflow, and the wheel over it moves the children across.
TEST(LayoutBox, HorizontalBarFollowsTheRequiredWidth) {
    HostWindow host(300, 120);
    CContainerUI* root = new CContainerUI;
    CHorizontalLayoutUI* row = new CHorizontalLayoutUI;
    row->SetFixedWidth(200);
    row->SetFloat(true);
    row->SetFixedXY(SIZE{0, 0});
    row->SetFixedHeight(100);
    row->SetAttribute("hscrollbar", "true");
    CControlUI* stretched = Sized(0, 0);
    stretched->SetBkColor(0xFF0000FF);
    row->Add(stretched);
    root->Add(row);
    host.Manager().SetRootControl(root);
    host.Paint();
    CScrollBarUI* bar = row->GetHorizontalScrollBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(0, row->GetScrollRange().cx);
    EXPECT_TRUE(RectIs(stretched->GetPos(), Rc(0, 0, 200, 100)));
    // The child's colour ends where the layout does.
    HDC dc = ::GetDC(host.Hwnd());
    EXPECT_EQ(RGB(0, 0, 0xFF), ::GetPixel(dc, 199, 50));
    EXPECT_NE(RGB(0, 0, 0xFF), ::GetPixel(dc, 200, 50));
    ::ReleaseDC(host.Hwnd(), dc);

    CControlUI* wide = Sized(300, 0);
    row->Add(wide);
    host.Paint();
    ASSERT_TRUE(bar->IsVisible());
    EXPECT_EQ(100, bar->GetScrollRange());
    const int barTop = 100 - bar->GetFixedHeight();
    EXPECT_TRUE(RectIs(bar->GetPos(), Rc(0, barTop, 200, 100)));
    EXPECT_TRUE(RectIs(wide->GetPos(), Rc(0, 0, 300, barTop)));
    host.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(100, 40));
    EXPECT_EQ(8, row->GetScrollPos().cx);
    EXPECT_EQ(-8, wide->GetPos().left);

    // It fits again: the bar goes and the children are back in place.
    row->Remove(wide);
    host.Pump();
    host.Paint();
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_TRUE(RectIs(stretched->GetPos(), Rc(0, 0, 200, 100)));
}
