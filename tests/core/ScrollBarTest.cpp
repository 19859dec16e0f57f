// The scroll bar: the arithmetic of its buttons, thumb, rail and drag.
#include "UICommon.h"

#include "UILayoutMath.h"

#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

using namespace ProbeUI;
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
