// The layout arithmetic without windows: stacking of the box layouts, the
// tile grid, float placement, separator bands and drags, and the number
// lists of the container attributes.
#include "UICommon.h"

#include "UIAttributeValue.h"
#include "UILayoutMath.h"

#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ProbeUI;
using layouttest::Rc;
using layouttest::RectIs;

namespace {

TUILayoutItem Fixed(int width, int height) {
    TUILayoutItem item;
    item.fixedWidth = width;
    item.fixedHeight = height;
    return item;
}

TUIBoxLayoutInput Box(bool vertical, const RECT& work, int childPadding) {
    TUIBoxLayoutInput in;
    in.vertical = vertical;
    in.work = work;
    in.available = SIZE{work.right - work.left, work.bottom - work.top};
    in.origin = POINT{work.left, work.top};
    in.childPadding = childPadding;
    return in;
}

// Answers from a table and records what each child was offered.
class CTableMeasure : public IUILayoutMeasure {
public:
    explicit CTableMeasure(std::vector<SIZE> sizes) : m_sizes(std::move(sizes)) {}
    SIZE Measure(int index, SIZE available) override {
        m_offered.push_back(available);
        return m_sizes[index];
    }
    std::vector<SIZE> m_sizes;
    std::vector<SIZE> m_offered;
};

}  // namespace

TEST(LayoutBoxMath, LastStretchedChildTakesWhatFixedChildrenLeave) {
    // fixed = 20 + 2 * 4 = 28, share (100 - 28) / 2 = 36; the last stretched
    // child gets the remaining 36 less what is still counted fixed (8).
    std::vector<TUILayoutItem> items = {Fixed(0, 20), Fixed(0, 0), Fixed(0, 0)};
    TUIBoxLayoutResult r = UIBoxLayout(Box(true, Rc(0, 0, 50, 100), 4), items, nullptr);
    EXPECT_TRUE(RectIs(r.rects[0], Rc(0, 0, 50, 20)));
    EXPECT_TRUE(RectIs(r.rects[1], Rc(0, 24, 50, 60)));
    EXPECT_TRUE(RectIs(r.rects[2], Rc(0, 64, 50, 92)));
    EXPECT_EQ(92, r.needed);

    // The horizontal layout is the mirror image.
    r = UIBoxLayout(Box(false, Rc(0, 0, 100, 50), 4),
                    items = {Fixed(20, 0), Fixed(0, 0), Fixed(0, 0)}, nullptr);
    EXPECT_TRUE(RectIs(r.rects[0], Rc(0, 0, 20, 50)));
    EXPECT_TRUE(RectIs(r.rects[1], Rc(24, 0, 60, 50)));
    EXPECT_TRUE(RectIs(r.rects[2], Rc(64, 0, 92, 50)));
}

TEST(LayoutBoxMath, PaddingsAndLimits) {
    TUILayoutItem padded = Fixed(0, 20);
    padded.padding = Rc(3, 5, 7, 10);
    TUILayoutItem capped = Fixed(500, 0);
    capped.maxHeight = 15;
    capped.maxWidth = 40;
    TUILayoutItem narrow = Fixed(30, 10);
    narrow.minWidth = 60;
    std::vector<TUILayoutItem> items = {padded, capped, narrow};
    TUIBoxLayoutResult r = UIBoxLayout(Box(true, Rc(10, 10, 110, 210), 0), items, nullptr);
    // The bottom padding lies inside the rectangle, the top one above it; the
    // cross size leaves the left and right paddings free.
    EXPECT_TRUE(RectIs(r.rects[0], Rc(13, 15, 13 + 90, 15 + 30)));
    EXPECT_TRUE(RectIs(r.rects[1], Rc(10, 45, 50, 60)));
    EXPECT_TRUE(RectIs(r.rects[2], Rc(10, 60, 70, 70)));
    EXPECT_EQ(35 + 15 + 10, r.needed);

    // Mirror: the right padding lies inside the rectangle.
    padded = Fixed(20, 0);
    padded.padding = Rc(5, 3, 10, 7);
    r = UIBoxLayout(Box(false, Rc(0, 0, 200, 100), 0), items = {padded}, nullptr);
    EXPECT_TRUE(RectIs(r.rects[0], Rc(5, 3, 35, 93)));
}

TEST(LayoutBoxMath, HiddenAndFloatChildrenTakeNoRoom) {
    TUILayoutItem hidden = Fixed(0, 30);
    hidden.visible = false;
    TUILayoutItem floating = Fixed(10, 10);
    floating.isFloat = true;
    std::vector<TUILayoutItem> items = {Fixed(0, 20), hidden, floating, Fixed(0, 0)};
    TUIBoxLayoutResult r = UIBoxLayout(Box(true, Rc(0, 0, 40, 100), 6), items, nullptr);
    EXPECT_TRUE(RectIs(r.rects[0], Rc(0, 0, 40, 20)));
    EXPECT_TRUE(RectIs(r.rects[1], Rc(0, 0, 0, 0)));
    EXPECT_TRUE(RectIs(r.rects[2], Rc(0, 0, 0, 0)));
    // One child padding only, between the two children that count (and
    // counted once more against the last stretched child).
    EXPECT_TRUE(RectIs(r.rects[3], Rc(0, 26, 40, 94)));
    EXPECT_EQ(94, r.needed);
}

TEST(LayoutBoxMath, StretchedChildBelowItsMinimumOverflows) {
    TUILayoutItem tall = Fixed(0, 0);
    tall.minHeight = 80;
    std::vector<TUILayoutItem> items = {Fixed(0, 50), tall};
    TUIBoxLayoutResult r = UIBoxLayout(Box(true, Rc(0, 0, 40, 100), 0), items, nullptr);
    EXPECT_TRUE(RectIs(r.rects[1], Rc(0, 50, 40, 130)));
    EXPECT_EQ(130, r.needed);
}

TEST(LayoutBoxMath, ScrolledOriginAndMeasuredSizes) {
    // The children are measured with what is left of the stacking length,
    // and the horizontal layout's measure sees untransposed sizes.
    CTableMeasure measure({SIZE{0, 30}, SIZE{0, 0}});
    std::vector<TUILayoutItem> items = {Fixed(0, 0), Fixed(0, 0)};
    TUIBoxLayoutInput in = Box(true, Rc(0, 0, 60, 100), 5);
    in.origin = POINT{-7, -40};
    in.available.cx += 20;  // widened by a horizontal scroll range
    TUIBoxLayoutResult r = UIBoxLayout(in, items, &measure);
    EXPECT_TRUE(RectIs(r.rects[0], Rc(-7, -40, 73, -10)));
    EXPECT_TRUE(RectIs(r.rects[1], Rc(-7, -5, 73, 55)));
    ASSERT_EQ(4u, measure.m_offered.size());
    EXPECT_EQ(100, measure.m_offered[2].cy);
    EXPECT_EQ(65, measure.m_offered[3].cy);

    CTableMeasure across({SIZE{30, 0}});
    TUIBoxLayoutInput h = Box(false, Rc(0, 0, 100, 60), 0);
    r = UIBoxLayout(h, items = {Fixed(0, 0)}, &across);
    EXPECT_TRUE(RectIs(r.rects[0], Rc(0, 0, 30, 60)));
    EXPECT_EQ(100, across.m_offered[0].cx);
    EXPECT_EQ(60, across.m_offered[0].cy);
}

TEST(LayoutTileMath, ColumnsFollowTheItemSize) {
    std::vector<TUILayoutItem> items(4, Fixed(100, 50));
    TUITileLayoutInput in;
    in.work = Rc(0, 0, 350, 300);
    in.itemSize = SIZE{100, 50};
    TUITileLayoutResult r = UITileLayout(in, items, nullptr);
    EXPECT_EQ(3, r.columns);
    // Column width 116; each child centred in its cell.
    EXPECT_TRUE(RectIs(r.rects[0], Rc(8, 0, 108, 50)));
    EXPECT_TRUE(RectIs(r.rects[1], Rc(124, 0, 224, 50)));
    EXPECT_TRUE(RectIs(r.rects[2], Rc(240, 0, 340, 50)));
    EXPECT_TRUE(RectIs(r.rects[3], Rc(8, 50, 108, 100)));
    EXPECT_EQ(100, r.needed);

    // Too narrow for one item: still one column. A work rectangle turned
    // inside out by the inset gives one empty column, not a division by 0.
    in.work = Rc(0, 0, 60, 300);
    EXPECT_EQ(1, UITileLayout(in, items, nullptr).columns);
    in.work = Rc(0, 0, -40, 300);
    r = UITileLayout(in, items, nullptr);
    EXPECT_EQ(1, r.columns);
    in.itemSize = SIZE{0, 0};
    in.columns = 0;
    EXPECT_EQ(1, UITileLayout(in, items, nullptr).columns);
}

TEST(LayoutTileMath, RowHeightIsTheTallestCellWithItsPaddings) {
    TUILayoutItem tall = Fixed(20, 40);
    tall.padding = Rc(0, 3, 0, 7);
    std::vector<TUILayoutItem> items = {Fixed(20, 10), tall, Fixed(20, 20)};
    TUITileLayoutInput in;
    in.work = Rc(0, 0, 120, 500);
    in.columns = 2;
    TUITileLayoutResult r = UITileLayout(in, items, nullptr);
    // Row 0 is 50 high: the short child sits in the middle of it.
    EXPECT_TRUE(RectIs(r.rects[0], Rc(20, 20, 40, 30)));
    // The padded one: cell from 3 to 50, centred in it.
    EXPECT_TRUE(RectIs(r.rects[1], Rc(80, 6, 100, 46)));
    EXPECT_TRUE(RectIs(r.rects[2], Rc(20, 50, 40, 70)));
    EXPECT_EQ(70, r.needed);
}

TEST(LayoutTileMath, ACellCentredWhileScrolledStandsAsItDoesScrolledAfterwards) {
    // A 15 px child in a 20 px row centres at 2 (a half pixel rounded down);
    // laid out scrolled by any amount, even into negative coordinates, it
    // stands at 2 less that amount, as the scroll moves it.
    std::vector<TUILayoutItem> items = {Fixed(0, 20), Fixed(21, 15)};
    TUITileLayoutInput in;
    in.work = Rc(0, 0, 120, 50);
    in.columns = 2;
    const RECT unscrolled = UITileLayout(in, items, nullptr).rects[1];
    EXPECT_TRUE(RectIs(unscrolled, Rc(79, 2, 100, 17)));
    for (int scroll : {1, 2, 3, 39, 40}) {
        in.scrollX = scroll;
        in.scrollY = scroll;
        RECT moved = unscrolled;
        ::OffsetRect(&moved, -scroll, -scroll);
        EXPECT_TRUE(RectIs(UITileLayout(in, items, nullptr).rects[1], moved)) << scroll;
    }
}

TEST(LayoutTileMath, ChildPaddingSplitsBetweenCells) {
    // Stretched children (no fixed size) show the cell rectangles.
    std::vector<TUILayoutItem> items = {Fixed(0, 30), Fixed(0, 30), Fixed(0, 30), Fixed(0, 30)};
    TUITileLayoutInput in;
    in.work = Rc(0, 0, 300, 500);
    in.columns = 3;
    in.childPadding = 10;
    in.scrollY = 15;
    TUITileLayoutResult r = UITileLayout(in, items, nullptr);
    EXPECT_TRUE(RectIs(r.rects[0], Rc(0, -15, 95, 15)));
    EXPECT_TRUE(RectIs(r.rects[1], Rc(105, -15, 195, 15)));
    EXPECT_TRUE(RectIs(r.rects[2], Rc(205, -15, 300, 15)));
    EXPECT_TRUE(RectIs(r.rects[3], Rc(0, 25, 95, 55)));
    EXPECT_EQ(70, r.needed);

    // The first and last cells offer half a padding less, those between a
    // whole one.
    CTableMeasure measure({SIZE{0, 0}, SIZE{0, 0}, SIZE{0, 0}});
    in.scrollY = 0;
    UITileLayout(in, std::vector<TUILayoutItem>(3, Fixed(0, 0)), &measure);
    ASSERT_GE(measure.m_offered.size(), 3u);
    EXPECT_EQ(95, measure.m_offered[0].cx);
    EXPECT_EQ(90, measure.m_offered[1].cx);
    EXPECT_EQ(95, measure.m_offered[2].cx);
    EXPECT_EQ(9999, measure.m_offered[0].cy);
}

TEST(LayoutFloatMath, FixedOffsetsAndRelativeMoves) {
    const RECT parent = Rc(100, 50, 300, 150);
    TUIFloatPlacement fp;
    fp.fixedXY = SIZE{-10, -10};
    fp.width = 20;
    fp.height = 20;
    EXPECT_TRUE(RectIs(UIFloatChildRect(parent, fp), Rc(270, 120, 290, 140)));
    fp.fixedXY = SIZE{5, 6};
    EXPECT_TRUE(RectIs(UIFloatChildRect(parent, fp), Rc(105, 56, 125, 76)));

    // Grown by 100 by 50 since the child last saw its parent: moved by half
    // the growth across, stretched by all of it down.
    fp.relative = true;
    fp.parentSize = SIZE{100, 50};
    fp.move = SIZE{50, 0};
    fp.zoom = SIZE{0, 100};
    EXPECT_TRUE(RectIs(UIFloatChildRect(parent, fp), Rc(155, 56, 175, 126)));
    // Shrunk by 3: the move truncates toward zero.
    fp.parentSize = SIZE{203, 103};
    fp.zoom = SIZE{0, 0};
    EXPECT_TRUE(RectIs(UIFloatChildRect(parent, fp), Rc(104, 56, 124, 76)));
    // No size recorded yet: placed by the fixed values alone.
    fp.parentSize = SIZE{0, 0};
    EXPECT_TRUE(RectIs(UIFloatChildRect(parent, fp), Rc(105, 56, 125, 76)));
}

TEST(LayoutSeparatorMath, BandRectangles) {
    const RECT rc = Rc(0, 0, 100, 50);
    EXPECT_TRUE(RectIs(UISeparatorRect(rc, 4, true), Rc(0, 46, 100, 50)));
    EXPECT_TRUE(RectIs(UISeparatorRect(rc, -4, true), Rc(0, 0, 100, 4)));
    // A band taller than the layout stays inside it; across it does not.
    EXPECT_TRUE(RectIs(UISeparatorRect(rc, 80, true), Rc(0, 0, 100, 50)));
    EXPECT_TRUE(RectIs(UISeparatorRect(rc, -80, true), Rc(0, 0, 100, 50)));
    EXPECT_TRUE(RectIs(UISeparatorRect(rc, 4, false), Rc(96, 0, 100, 50)));
    EXPECT_TRUE(RectIs(UISeparatorRect(rc, -140, false), Rc(0, 0, 140, 50)));
}

TEST(LayoutSeparatorMath, DragSteps) {
    const RECT pos = Rc(0, 0, 100, 100);
    const struct {
        const char* what;
        int size;
        bool vertical;
        int pointer, last, minLen, maxLen;
        bool moved;
        RECT out;
    } cases[] = {
        {"bottom band up", 4, true, 90, 98, 0, 9999, true, Rc(0, 0, 100, 92)},
        {"bottom band down inside the band", 4, true, 102, 98, 0, 9999, false, {}},
        {"bottom band down past it", 4, true, 110, 105, 0, 9999, true, Rc(0, 0, 100, 105)},
        {"top band up", -4, true, -10, -5, 0, 9999, true, Rc(0, -5, 100, 100)},
        {"top band down above the top", -4, true, -2, -6, 0, 9999, false, {}},
        {"top band down", -4, true, 8, 2, 0, 9999, true, Rc(0, 6, 100, 100)},
        {"stops at the minimum", 4, true, 50, 98, 70, 9999, true, Rc(0, 0, 100, 70)},
        {"stops at the maximum", 4, true, 150, 110, 0, 120, true, Rc(0, 0, 100, 120)},
        {"top band at the minimum", -4, true, 60, 2, 70, 9999, true, Rc(0, 30, 100, 100)},
        {"right band left", 4, false, 97, 98, 0, 9999, true, Rc(0, 0, 99, 100)},
        {"right band right from its inner edge", 4, false, 99, 97, 0, 9999, true,
         Rc(0, 0, 102, 100)},
        {"right band right left of it", 4, false, 95, 90, 0, 9999, false, {}},
        {"left band right", -4, false, 3, 1, 0, 9999, true, Rc(2, 0, 100, 100)},
        {"left band left right of it", -4, false, 5, 6, 0, 9999, false, {}},
        {"no band", 0, true, 10, 0, 0, 9999, false, {}},
    };
    for (const auto& c : cases) {
        RECT out = Rc(-1, -1, -1, -1);
        const bool moved =
            UISeparatorDrag(pos, c.size, c.vertical, c.pointer, c.last, c.minLen, c.maxLen, out);
        EXPECT_EQ(c.moved, moved) << c.what;
        if (c.moved && moved) {
            EXPECT_TRUE(RectIs(out, c.out)) << c.what;
        }
    }
    // Already at a limit: a move further is dropped.
    RECT out;
    EXPECT_FALSE(UISeparatorDrag(Rc(0, 0, 100, 70), 4, true, 50, 68, 70, 9999, out));
    EXPECT_FALSE(UISeparatorDrag(Rc(0, 0, 100, 120), 4, true, 150, 130, 0, 120, out));
}

TEST(LayoutAttributeMath, IntegerLists) {
    const struct {
        const char* text;
        int values[4];
    } cases[] = {
        {"1,2,3,4", {1, 2, 3, 4}}, {"-5, 6,7,8,9", {-5, 6, 7, 8}},
        {"10,20", {10, 20, 0, 0}}, {"7", {7, 0, 0, 0}},
        {"", {0, 0, 0, 0}},        {"x,y", {0, 0, 0, 0}},
        {"3,", {3, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        int values[4] = {-1, -1, -1, -1};
        UIAttr::Numbers(c.text, values, 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.values[i], values[i]) << c.text << " #" << i;
    }
    int values[2] = {-1, -1};
    UIAttr::Numbers(nullptr, values, 2);
    EXPECT_EQ(0, values[0]);
}
