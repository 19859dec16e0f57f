// The scroll bar: the arithmetic of its buttons, thumb, rail and drag; then
// the control: bounds, held buttons, thumb drags, hot states, and a bar that
// scrolls its owner.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UILayoutMath.h"
#include "UIManager.h"
#include "UIScrollBar.h"

#include "DibCanvas.h"
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

using namespace ProbeUI;
using layouttest::Event;
using layouttest::HostWindow;
using layouttest::NotifyRecorder;
using layouttest::Rc;
using layouttest::RectIs;

namespace {

TUIScrollBarInput Bar(const RECT& rc, int range, int pos) {
    TUIScrollBarInput in;
    in.rect = rc;
    in.range = range;
    in.pos = pos;
    return in;
}

}  // namespace

TEST(ScrollBarMath, ThumbFollowsTheVisibleShare) {
    // Track 100 - 2 * 16 = 68; thumb 100 * 68 / (100 + 100) = 34.
    TUIScrollBarParts p = UIScrollBarLayout(Bar(Rc(0, 0, 16, 100), 100, 0));
    EXPECT_EQ(68, p.track);
    EXPECT_TRUE(RectIs(p.button1, Rc(0, 0, 16, 16)));
    EXPECT_TRUE(RectIs(p.button2, Rc(0, 84, 16, 100)));
    EXPECT_TRUE(RectIs(p.thumb, Rc(0, 16, 16, 50)));
    p = UIScrollBarLayout(Bar(Rc(0, 0, 16, 100), 100, 100));
    EXPECT_TRUE(RectIs(p.thumb, Rc(0, 50, 16, 84)));
    p = UIScrollBarLayout(Bar(Rc(0, 0, 16, 100), 100, 50));
    EXPECT_TRUE(RectIs(p.thumb, Rc(0, 33, 16, 67)));

    // Horizontal: the same across x.
    TUIScrollBarInput h = Bar(Rc(10, 5, 110, 21), 100, 100);
    h.horizontal = true;
    p = UIScrollBarLayout(h);
    EXPECT_TRUE(RectIs(p.button1, Rc(10, 5, 26, 21)));
    EXPECT_TRUE(RectIs(p.button2, Rc(94, 5, 110, 21)));
    EXPECT_TRUE(RectIs(p.thumb, Rc(60, 5, 94, 21)));

    // A long range keeps the thumb at least as long as the bar is thick.
    p = UIScrollBarLayout(Bar(Rc(0, 0, 16, 30000), 2000000000, 1000000000));
    EXPECT_EQ(16, p.thumb.bottom - p.thumb.top);
    EXPECT_GT(p.thumb.top, 16);
    EXPECT_LE(p.thumb.bottom, 30000 - 16);
}

TEST(ScrollBarMath, ShortBarsRangesAndHiddenButtons) {
    // No room for a thumb: the buttons share the bar.
    TUIScrollBarParts p = UIScrollBarLayout(Bar(Rc(0, 0, 16, 20), 100, 0));
    EXPECT_TRUE(RectIs(p.button1, Rc(0, 0, 16, 10)));
    EXPECT_TRUE(RectIs(p.button2, Rc(0, 10, 16, 20)));
    EXPECT_TRUE(RectIs(p.thumb, Rc(0, 0, 0, 0)));

    // Range 0: the thumb fills the track.
    p = UIScrollBarLayout(Bar(Rc(0, 0, 16, 100), 0, 0));
    EXPECT_TRUE(RectIs(p.thumb, Rc(0, 16, 16, 84)));

    // A hidden button leaves an empty rectangle at its end and the track
    // reaches the edge.
    TUIScrollBarInput in = Bar(Rc(0, 0, 16, 100), 0, 0);
    in.showButton1 = false;
    p = UIScrollBarLayout(in);
    EXPECT_TRUE(RectIs(p.button1, Rc(0, 0, 0, 0)));
    EXPECT_TRUE(RectIs(p.thumb, Rc(0, 0, 16, 84)));
    EXPECT_EQ(84, p.track);
    in.showButton2 = false;
    p = UIScrollBarLayout(in);
    EXPECT_TRUE(RectIs(p.button2, Rc(0, 100, 0, 100)));
    EXPECT_TRUE(RectIs(p.thumb, Rc(0, 0, 16, 100)));
}

TEST(ScrollBarMath, RailAndDragOffsets) {
    EXPECT_TRUE(RectIs(UIScrollBarRailRect(Rc(0, 16, 16, 50), 16, false), Rc(0, 25, 16, 41)));
    EXPECT_TRUE(RectIs(UIScrollBarRailRect(Rc(60, 5, 94, 21), 10, true), Rc(72, 5, 82, 21)));

    // A thumb of 34 in a track of 68 travels 34 pixels over the range.
    EXPECT_EQ(50, UIScrollBarDragOffset(17, 100, 34));
    EXPECT_EQ(-100, UIScrollBarDragOffset(-34, 100, 34));
    // No travel (a thumb as long as its track): no movement, no division.
    EXPECT_EQ(0, UIScrollBarDragOffset(10, 100, 0));
    EXPECT_EQ(0, UIScrollBarDragOffset(10, 100, -5));
    // The product is taken in 64 bits.
    EXPECT_EQ(1000000000, UIScrollBarDragOffset(50000, 2000000000, 100000));
}

// ---------------------------------------------------------------- the control

namespace {

// An ownerless bar as the root of a host window, with a "scroll" recorder.
struct BarFixture {
    BarFixture() : host(100, 200), scrolls("scroll") {
        bar = new CScrollBarUI;
        host.Manager().SetRootControl(bar);
        host.Manager().AddNotifyListener(&scrolls);
        bar->SetPos(Rc(0, 0, 16, 100));
    }
    ~BarFixture() { host.Manager().RemoveNotifyListener(&scrolls); }

    void Tick() {
        TUIEvent tick = Event(EventTimer, 0, 0, UIScrollBarTimerId);
        bar->ReceiveEvent(tick);
    }
    // A live repeat timer can be killed; a stopped one cannot.
    bool TimerRunning() {
        if (!host.Manager().KillTimer(bar, UIScrollBarTimerId))
            return false;
        host.Manager().SetTimer(bar, UIScrollBarTimerId, 50);
        return true;
    }

    HostWindow host;
    NotifyRecorder scrolls;
    CScrollBarUI* bar;
};

}  // namespace

TEST(ScrollBar, RangeAndPositionStayInBounds) {
    CScrollBarUI bar;
    EXPECT_EQ(16, bar.GetFixedWidth());
    EXPECT_EQ(100, bar.GetScrollRange());
    bar.SetScrollPos(-5);
    EXPECT_EQ(0, bar.GetScrollPos());
    bar.SetScrollPos(500);
    EXPECT_EQ(100, bar.GetScrollPos());
    bar.SetScrollRange(-1);
    EXPECT_EQ(0, bar.GetScrollRange());
    EXPECT_EQ(0, bar.GetScrollPos());

    // Turning horizontal moves the thickness to the height.
    bar.SetAttribute("hor", "true");
    EXPECT_TRUE(bar.IsHorizontal());
    EXPECT_EQ(0, bar.GetFixedWidth());
    EXPECT_EQ(16, bar.GetFixedHeight());
    bar.SetAttribute("range", "40");
    bar.SetAttribute("value", "30");
    bar.SetAttribute("linesize", "3");
    bar.SetAttribute("showbutton1", "false");
    bar.SetAttribute("thumbhotimage", "file='thumb.png'");
    EXPECT_EQ(40, bar.GetScrollRange());
    EXPECT_EQ(30, bar.GetScrollPos());
    EXPECT_EQ(3, bar.GetLineSize());
    EXPECT_FALSE(bar.GetShowButton1());
    EXPECT_STREQ("file='thumb.png'", bar.GetThumbHotImage());
    EXPECT_STREQ("", bar.GetThumbNormalImage());
    EXPECT_EQ(&bar, bar.GetInterface("ScrollBar"));
}

TEST(ScrollBar, HeldButtonRepeatsFromTheSixthTick) {
    BarFixture f;
    f.host.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 95));
    EXPECT_EQ(8, f.bar->GetScrollPos());
    EXPECT_EQ(1u, f.scrolls.m_seen.size());
    EXPECT_TRUE(f.TimerRunning());
    for (int i = 0; i < 5; ++i) f.Tick();
    EXPECT_EQ(8, f.bar->GetScrollPos());
    EXPECT_EQ(1u, f.scrolls.m_seen.size());
    f.Tick();
    EXPECT_EQ(16, f.bar->GetScrollPos());
    f.Tick();
    EXPECT_EQ(24, f.bar->GetScrollPos());
    EXPECT_EQ(3u, f.scrolls.m_seen.size());
    f.host.Send(WM_LBUTTONUP, 0, MAKELPARAM(8, 95));
    EXPECT_FALSE(f.TimerRunning());
    EXPECT_EQ(0u, f.bar->GetButton2State() & UIStatePushed);

    // A press on the track pages by the bar's length.
    f.host.Click(8, 80);
    EXPECT_EQ(100, f.bar->GetScrollPos());
    f.host.Click(8, 20);
    EXPECT_EQ(0, f.bar->GetScrollPos());
}

TEST(ScrollBar, DraggedThumbMovesAtTimerTicks) {
    BarFixture f;
    // Thumb 16..50; it travels 34 pixels over the range of 100.
    f.host.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 30));
    EXPECT_NE(0u, f.bar->GetThumbState() & UIStateCaptured);
    f.host.Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 47));
    EXPECT_EQ(0, f.bar->GetScrollPos());
    f.Tick();
    EXPECT_EQ(50, f.bar->GetScrollPos());
    f.host.Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 400));
    f.Tick();
    EXPECT_EQ(100, f.bar->GetScrollPos());
    f.host.Send(WM_LBUTTONUP, 0, MAKELPARAM(8, 400));
    EXPECT_FALSE(f.TimerRunning());
    EXPECT_EQ(0u, f.bar->GetThumbState() & (UIStateCaptured | UIStatePushed));
}

TEST(ScrollBar, DisablingDuringAPressStopsTheRepeat) {
    BarFixture f;
    f.host.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 95));
    f.bar->SetEnabled(false);
    EXPECT_FALSE(f.TimerRunning());
    EXPECT_EQ(0u, f.bar->GetButton2State());
    f.host.Send(WM_LBUTTONUP, 0, MAKELPARAM(8, 95));
    // A disabled bar ignores presses.
    f.host.Click(8, 95);
    EXPECT_EQ(8, f.bar->GetScrollPos());
}

TEST(ScrollBar, HotStatesFollowThePointer) {
    BarFixture f;
    f.host.Send(WM_MOUSEMOVE, 0, MAKELPARAM(8, 30));
    EXPECT_NE(0u, f.bar->GetButton1State() & UIStateHot);
    EXPECT_NE(0u, f.bar->GetButton2State() & UIStateHot);
    EXPECT_NE(0u, f.bar->GetThumbState() & UIStateHot);
    f.host.Send(WM_MOUSEMOVE, 0, MAKELPARAM(8, 70));
    EXPECT_EQ(0u, f.bar->GetThumbState() & UIStateHot);
    f.host.Send(WM_MOUSEMOVE, 0, MAKELPARAM(80, 70));
    EXPECT_EQ(0u, f.bar->GetButton1State() & UIStateHot);
}

TEST(ScrollBar, OwnedBarScrollsItsOwnerQuietly) {
    HostWindow host(100, 100);
    NotifyRecorder scrolls("scroll");
    host.Manager().AddNotifyListener(&scrolls);
    CContainerUI* owner = new CVerticalLayoutUI;
    host.Manager().SetRootControl(owner);
    owner->EnableScrollBar(true, false);
    CControlUI* tall = new CControlUI;
    tall->SetFixedHeight(500);
    owner->Add(tall);
    owner->SetPos(Rc(0, 0, 100, 100));
    CScrollBarUI* bar = owner->GetVerticalScrollBar();
    ASSERT_TRUE(bar->IsVisible());

    const int line = host.Manager().GetDefaultFontRecord()->metrics.tmHeight + 8;
    host.Click(90, 95);
    EXPECT_EQ(line, owner->GetScrollPos().cy);
    EXPECT_EQ(-line, tall->GetPos().top);
    // A page: the owner's height.
    host.Click(90, 80);
    EXPECT_EQ(line + 100, owner->GetScrollPos().cy);
    EXPECT_TRUE(scrolls.m_seen.empty());
    host.Manager().RemoveNotifyListener(&scrolls);
}

TEST(ScrollBarPaint, PlainBarDrawsFramesOnly) {
    CScrollBarUI bar;
    bar.SetPos(Rc(0, 0, 16, 100));
    dibfix::DibCanvas canvas(40, 120);
    bar.Paint(canvas.dc(), Rc(0, 0, canvas.width(), canvas.height()));
    const DWORD frame = 0x85E4FF;
    // Edges of button 1 (0..16), the thumb (16..50) and button 2 (84..100).
    EXPECT_EQ(frame, canvas.Rgb(0, 8));
    EXPECT_EQ(frame, canvas.Rgb(8, 0));
    EXPECT_EQ(frame, canvas.Rgb(0, 30));
    EXPECT_EQ(frame, canvas.Rgb(0, 92));
    EXPECT_EQ(0xFFFFFFu, canvas.Rgb(8, 8));    // inside a button
    EXPECT_EQ(0xFFFFFFu, canvas.Rgb(8, 33));   // inside the thumb
    EXPECT_EQ(0xFFFFFFu, canvas.Rgb(8, 67));   // the bare track
    EXPECT_EQ(0xFFFFFFu, canvas.Rgb(30, 30));  // beside the bar
}
