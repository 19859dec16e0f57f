// Layout arithmetic of the containers (see UILayoutMath.h).
//
// The horizontal forms are computed as the vertical ones on transposed
// rectangles and sizes (x and y exchanged), so each algorithm is written once.
#include "UICommon.h"

#include "UILayoutMath.h"

#include <algorithm>
#include <cstdlib>

namespace ProbeUI {

namespace {

// Swaps x and y, so {1, 2, 3, 4} becomes {2, 1, 4, 3}; applying it twice gives the rectangle back,
// which is how every result returns to the caller's orientation.
RECT Transpose(const RECT& rc) {
    return RECT{rc.top, rc.left, rc.bottom, rc.right};
}

SIZE Transpose(const SIZE& sz) {
    return SIZE{sz.cy, sz.cx};
}

// Padding and each width/height pair are swapped; visible and isFloat are kept as they are.
TUILayoutItem Transpose(const TUILayoutItem& item) {
    TUILayoutItem t = item;
    t.padding = Transpose(item.padding);
    t.fixedWidth = item.fixedHeight;
    t.fixedHeight = item.fixedWidth;
    t.minWidth = item.minHeight;
    t.minHeight = item.minWidth;
    t.maxWidth = item.maxHeight;
    t.maxHeight = item.maxWidth;
    return t;
}

// Half, rounded down, not toward zero: a cell centred in a tile layout
// scrolled into negative coordinates then stands where it stands scrolled
// after the layout, by the same amount.
int FloorHalf(int value) {
    // C++ division truncates toward zero, so -5 / 2 would be -2; this branch gives -((1 + 5) / 2)
    // = -3, and -4 gives -2.
    return value >= 0 ? value / 2 : -((1 - value) / 2);
}

// Lower bound first, then the upper one: a maximum below the minimum wins.
int ClampLength(int value, int minLen, int maxLen) {
    // With minLen 50 and maxLen 20, a value of 10 becomes 50 and then 20.
    if (value < minLen)
        value = minLen;
    if (value > maxLen)
        value = maxLen;
    return value;
}

// Measures in the caller's orientation while the arithmetic works transposed.
class CMeasureAdapter : public IUILayoutMeasure {
public:
    // The items are held by reference, so the vector must outlive the adapter; both callers keep
    // the adapter as a local beside their own parameter. An index refers to the caller's list,
    // whose order the transposed copy keeps.
    CMeasureAdapter(IUILayoutMeasure* inner, const std::vector<TUILayoutItem>& items,
                    bool transpose)
        : m_inner(inner), m_items(items), m_transpose(transpose) {}

    SIZE Measure(int index, SIZE available) override {
        // Without a measure, the fixed sizes come from the caller's untransposed items, so they
        // are transposed here into the working orientation.
        if (m_inner == nullptr) {
            const TUILayoutItem& item = m_items[index];
            SIZE fixed = {item.fixedWidth, item.fixedHeight};
            return m_transpose ? Transpose(fixed) : fixed;
        }
        if (!m_transpose)
            return m_inner->Measure(index, available);
        // The measure sees the room in its own orientation, and its answer is turned back into the
        // working one.
        return Transpose(m_inner->Measure(index, Transpose(available)));
    }

private:
    IUILayoutMeasure* m_inner;
    const std::vector<TUILayoutItem>& m_items;
    bool m_transpose;
};

}  // namespace

// For example, with parent {0, 0, 200, 100}, fixedXY {-10, 5} and a 50 x 20 child, right is 190,
// left 140, top 5 and bottom 25.
RECT UIFloatChildRect(const RECT& parent, const TUIFloatPlacement& fp) {
    RECT rc;
    if (fp.fixedXY.cx >= 0) {
        rc.left = parent.left + fp.fixedXY.cx;
        rc.right = rc.left + fp.width;
    } else {
        rc.right = parent.right + fp.fixedXY.cx;
        rc.left = rc.right - fp.width;
    }
    if (fp.fixedXY.cy >= 0) {
        rc.top = parent.top + fp.fixedXY.cy;
        rc.bottom = rc.top + fp.height;
    } else {
        rc.bottom = parent.bottom + fp.fixedXY.cy;
        rc.top = rc.bottom - fp.height;
    }
    // A recorded width of 0 means no size was seen yet, so the fixed placement stands. When the
    // parent grew from 200 to 300 wide, dx is 100: move.cx 50 shifts left by 50, and zoom.cx 100
    // widens it by 100 from the new left.
    if (fp.relative && fp.parentSize.cx != 0) {
        const int dx = (parent.right - parent.left) - fp.parentSize.cx;
        const int dy = (parent.bottom - parent.top) - fp.parentSize.cy;
        rc.left += dx * fp.move.cx / 100;
        rc.top += dy * fp.move.cy / 100;
        rc.right = rc.left + fp.width + dx * fp.zoom.cx / 100;
        rc.bottom = rc.top + fp.height + dy * fp.zoom.cy / 100;
    }
    return rc;
}

// The arithmetic works in the vertical form on a transposed copy of the items, the room and the
// origin. A first pass sums what fixed children take and counts the stretched ones; a second
// places each child below the last.
TUIBoxLayoutResult UIBoxLayout(const TUIBoxLayoutInput& input,
                               const std::vector<TUILayoutItem>& original,
                               IUILayoutMeasure* measureOriginal) {
    // Work in the vertical form: x across, y along the stack.
    const bool transpose = !input.vertical;
    std::vector<TUILayoutItem> items;
    items.reserve(original.size());
    for (const TUILayoutItem& item : original) items.push_back(transpose ? Transpose(item) : item);
    // The adapter gets the caller's items, not the copy, because it transposes by itself.
    CMeasureAdapter measure(measureOriginal, original, transpose);
    const SIZE avail = transpose ? Transpose(input.available) : input.available;
    const POINT origin = transpose ? POINT{input.origin.y, input.origin.x} : input.origin;
    const int count = static_cast<int>(items.size());
    const int childPadding = input.childPadding;

    TUIBoxLayoutResult result;
    result.rects.assign(count, RECT{0, 0, 0, 0});

    // First pass: what the fixed children take and how many share the rest.
    int adjustable = 0;
    int fixed = 0;
    int estimated = 0;
    int stretchedLeast = 0;
    // Hidden and float children take no room and are not counted in estimated.
    for (int i = 0; i < count; ++i) {
        const TUILayoutItem& item = items[i];
        if (!item.visible || item.isFloat)
            continue;
        SIZE sz = measure.Measure(i, avail);
        // A measured height of 0 marks a stretched child: it adds nothing to fixed here, and its
        // minimum goes to stretchedLeast. Its padding still counts.
        if (sz.cy == 0) {
            ++adjustable;
            stretchedLeast += ClampLength(0, item.minHeight, item.maxHeight);
        } else {
            sz.cy = ClampLength(sz.cy, item.minHeight, item.maxHeight);
        }
        fixed += sz.cy + item.padding.top + item.padding.bottom;
        // The widest child is judged by its fixed or minimum width, not by the measured one.
        const int width = item.fixedWidth > 0
                              ? ClampLength(item.fixedWidth, item.minWidth, item.maxWidth)
                              : ClampLength(0, item.minWidth, item.maxWidth);
        result.across = std::max(result.across,
                                 static_cast<int>(width + item.padding.left + item.padding.right));
        ++estimated;
    }
    // One gap between each pair of counted children; with none counted, fixed drops below 0, which
    // is why least is held at 0.
    fixed += (estimated - 1) * childPadding;
    result.least = std::max(0, fixed + stretchedLeast);

    int share = 0;
    // For example, 300 of room, 100 fixed and two stretched children give 100 each; any remainder
    // of the division goes to the last stretched child.
    if (adjustable > 0)
        share = std::max(0, static_cast<int>(avail.cy - fixed) / adjustable);

    // Second pass: place them one under the other.
    SIZE remaining = avail;
    int y = origin.y;
    const int x = origin.x;
    // Only fixed children's heights are taken off as they are placed. With A fixed at 100 and B
    // stretched in 300 of room, B gets 300 - 100 - 100 = 200, placed before or after A.
    int fixedLeft = fixed;
    int needed = 0;
    int adjusted = 0;
    for (int i = 0; i < count; ++i) {
        const TUILayoutItem& item = items[i];
        if (!item.visible || item.isFloat)
            continue;
        const RECT& pad = item.padding;
        remaining.cy -= pad.top;
        // The child is measured again against the room left below the children already placed.
        SIZE sz = measure.Measure(i, remaining);
        if (sz.cy == 0) {
            ++adjusted;
            sz.cy = share;
            // The last stretched child takes what the others left.
            if (adjusted == adjustable)
                sz.cy = std::max(0, static_cast<int>(remaining.cy - pad.bottom - fixedLeft));
            sz.cy = ClampLength(sz.cy, item.minHeight, item.maxHeight);
        } else {
            sz.cy = ClampLength(sz.cy, item.minHeight, item.maxHeight);
            fixedLeft -= sz.cy;
        }
        // A child without a fixed width fills the room less its padding, at least 0, before its
        // limits apply.
        sz.cx = item.fixedWidth;
        if (sz.cx == 0)
            sz.cx = avail.cx - pad.left - pad.right;
        if (sz.cx < 0)
            sz.cx = 0;
        sz.cx = ClampLength(sz.cx, item.minWidth, item.maxWidth);

        RECT rc = {x + pad.left, y + pad.top, x + pad.left + sz.cx,
                   y + pad.top + sz.cy + pad.bottom};
        // Each rectangle goes back in the caller's orientation.
        result.rects[i] = transpose ? Transpose(rc) : rc;

        y += sz.cy + childPadding + pad.top + pad.bottom;
        needed += sz.cy + pad.top + pad.bottom;
        remaining.cy -= sz.cy + childPadding + pad.bottom;
    }
    // Needed is the children's heights with their padding, plus the gaps between them.
    needed += (estimated - 1) * childPadding;
    result.needed = needed;
    return result;
}

// Children fill rows of equal-width cells left to right; each row is as tall as its tallest cell,
// and each child is centred in its cell.
TUITileLayoutResult UITileLayout(const TUITileLayoutInput& in,
                                 const std::vector<TUILayoutItem>& items,
                                 IUILayoutMeasure* measureInner) {
    CMeasureAdapter measure(measureInner, items, false);
    const RECT& work = in.work;
    // A work rectangle turned inside out by a large inset has no width.
    const int workWidth = std::max(0, static_cast<int>(work.right - work.left));
    const int count = static_cast<int>(items.size());
    const int halfPadding = in.childPadding / 2;

    TUITileLayoutResult result;
    result.rects.assign(count, RECT{0, 0, 0, 0});
    // With a 350 wide work area and 100 wide items there are 3 columns; a work area narrower than
    // one item still gets 1.
    int columns = in.columns;
    if (in.itemSize.cx > 0)
        columns = workWidth / in.itemSize.cx;
    if (columns < 1)
        columns = 1;
    result.columns = columns;
    // For example, (350 + 0) / 3 gives cells 116 wide; a negative extra width counts as 0.
    const int cellWidth = (workWidth + std::max(0, in.extraWidth)) / columns;

    // Positions are moved by the scroll offsets, so a scrolled child can start above or left of
    // the work area.
    const int x0 = work.left - in.scrollX;
    int x = x0;
    int y = work.top - in.scrollY;
    int rowHeight = 0;
    int placed = 0;
    int needed = 0;
    for (int i = 0; i < count; ++i) {
        const TUILayoutItem& item = items[i];
        if (!item.visible || item.isFloat)
            continue;
        RECT cell = {x, y, x + cellWidth, y};
        if (placed % columns == 0) {
            // A row starts: it is as tall as its tallest cell.
            int column = 0;
            // Before a row's first child is placed, up to `columns` following visible children are
            // measured at their cells' widths, with 9999 as unbounded height.
            for (int j = i; j < count && column < columns; ++j) {
                const TUILayoutItem& c = items[j];
                if (!c.visible || c.isFloat)
                    continue;
                // A middle column gives up a whole childPadding, the last column half of it, and
                // the first half when there are more columns; the cell edges below take the same
                // halves.
                int width = cellWidth - c.padding.left - c.padding.right;
                if (column > 0)
                    width -= column + 1 < columns ? in.childPadding : halfPadding;
                else if (columns > 1)
                    width -= halfPadding;
                width = ClampLength(width, c.minWidth, c.maxWidth);
                SIZE sz = measure.Measure(j, SIZE{width, 9999});
                sz.cy = ClampLength(sz.cy, c.minHeight, c.maxHeight);
                rowHeight =
                    std::max(rowHeight, static_cast<int>(sz.cy + c.padding.top + c.padding.bottom));
                ++column;
            }
        }
        const RECT& pad = item.padding;
        cell.left += pad.left + halfPadding;
        cell.right -= pad.right + halfPadding;
        if (placed % columns == 0)
            cell.left -= halfPadding;
        if ((placed + 1) % columns == 0)
            cell.right += halfPadding;
        cell.top = y + pad.top;
        cell.bottom = y + rowHeight;

        // A child measuring 0 along an axis fills its cell along that axis.
        const SIZE avail = {cell.right - cell.left, cell.bottom - cell.top};
        SIZE sz = measure.Measure(i, avail);
        if (sz.cx == 0)
            sz.cx = avail.cx;
        if (sz.cy == 0)
            sz.cy = avail.cy;
        sz.cx = ClampLength(sz.cx, item.minWidth, item.maxWidth);
        sz.cy = ClampLength(sz.cy, item.minHeight, item.maxHeight);
        RECT rc;
        // A cell from -20 to -3 with a 6 wide child gives FloorHalf(-29) = -15, not the -14 that
        // plain division gives.
        rc.left = FloorHalf(cell.left + cell.right - sz.cx);
        rc.top = FloorHalf(cell.top + cell.bottom - sz.cy);
        rc.right = rc.left + sz.cx;
        rc.bottom = rc.top + sz.cy;
        result.rects[i] = rc;

        ++placed;
        // When a row is full, x returns to the first column and y moves below the row and one gap.
        if (placed % columns == 0) {
            x = x0;
            y += rowHeight + in.childPadding;
            rowHeight = 0;
        } else {
            x += cellWidth;
        }
        // Measured from the unscrolled top: work.top 10, scrollY 40 and a cell bottom of 200 give
        // 230; with no visible child it stays 0.
        needed = cell.bottom - work.top + in.scrollY;
    }
    result.needed = needed;
    return result;
}

TUIScrollBarParts UIScrollBarLayout(const TUIScrollBarInput& in) {
    // Work in the vertical form.
    const RECT r = in.horizontal ? Transpose(in.rect) : in.rect;
    const int t = in.thickness;
    const int height = r.bottom - r.top;
    TUIScrollBarParts parts;
    // The track is the bar's length less each shown button.
    int track = height;
    if (in.showButton1)
        track -= t;
    if (in.showButton2)
        track -= t;
    parts.track = track;

    RECT b1 = {r.left, r.top, r.left, r.top};
    RECT b2 = {r.left, r.bottom, r.left, r.bottom};
    RECT thumb = {0, 0, 0, 0};
    // With no room for a thumb, the shown buttons share the length, each at most half: a 20 long
    // bar with thickness 16 gets buttons 0..10 and 10..20. Hidden buttons stay empty at the ends,
    // so b1.bottom and b2.top still bound the track.
    if (track <= t) {
        const int b = std::min(height / 2, t);
        if (in.showButton1)
            b1 = RECT{r.left, r.top, r.left + t, r.top + b};
        if (in.showButton2)
            b2 = RECT{r.left, r.bottom - b, r.left + t, r.bottom};
    } else {
        if (in.showButton1)
            b1 = RECT{r.left, r.top, r.left + t, r.top + t};
        if (in.showButton2)
            b2 = RECT{r.left, r.bottom - t, r.left + t, r.bottom};
        thumb.left = r.left;
        thumb.right = r.left + t;
        // With nothing to scroll, the thumb fills the track.
        if (in.range < 1) {
            thumb.top = b1.bottom;
            thumb.bottom = b2.top;
        } else {
            // 64 bits: a long range times a tall bar passes 2^31.
            const long long length64 = static_cast<long long>(height) * track /
                                       (static_cast<long long>(in.range) + height);
            const int length = std::max(static_cast<int>(length64), t);
            // At pos 300 the thumb starts (168 - 42) * 300 / 600 = 63 below the first button.
            const int pos = std::max(0, std::min(in.pos, in.range));
            thumb.top = static_cast<int>(static_cast<long long>(track - length) * pos / in.range) +
                        b1.bottom;
            thumb.bottom = thumb.top + length;
            if (thumb.bottom > b2.top) {
                thumb.top -= thumb.bottom - b2.top;
                thumb.bottom = b2.top;
            }
        }
    }
    // The parts go back in the caller's orientation.
    if (in.horizontal) {
        b1 = Transpose(b1);
        b2 = Transpose(b2);
        thumb = Transpose(thumb);
    }
    parts.button1 = b1;
    parts.button2 = b2;
    parts.thumb = thumb;
    return parts;
}

// A thumb from 79 to 121 and thickness 10 give a square from 95 to 105, centred at 100.
RECT UIScrollBarRailRect(const RECT& thumb, int thickness, bool horizontal) {
    if (horizontal) {
        const int c = (thumb.left + thumb.right) / 2;
        return RECT{c - thickness / 2, thumb.top, c - thickness / 2 + thickness, thumb.bottom};
    }
    const int c = (thumb.top + thumb.bottom) / 2;
    return RECT{thumb.left, c - thickness / 2, thumb.right, c - thickness / 2 + thickness};
}

// A 21 pixel drag with range 600 and travel 126 moves the position by 100; the product is taken in
// 64 bits.
int UIScrollBarDragOffset(int delta, int range, int travel) {
    if (travel <= 0)
        return 0;
    return static_cast<int>(static_cast<long long>(delta) * range / travel);
}

// In a rectangle from 0 to 100, size 8 gives the band 92..100 and size -8 gives 0..8; a band
// longer than the rectangle is cut to it.
RECT UISeparatorRect(const RECT& rc, int size, bool vertical) {
    if (vertical) {
        if (size >= 0)
            return RECT{rc.left, std::max(rc.bottom - size, rc.top), rc.right, rc.bottom};
        return RECT{rc.left, rc.top, rc.right, std::min(rc.top - size, rc.bottom)};
    }
    if (size >= 0)
        return RECT{rc.right - size, rc.top, rc.right, rc.bottom};
    return RECT{rc.left, rc.top, rc.left - size, rc.bottom};
}

bool UISeparatorDrag(const RECT& posIn, int size, bool vertical, int pointer, int last, int minLen,
                     int maxLen, RECT& out) {
    // Work in the vertical form.
    const RECT pos = vertical ? posIn : Transpose(posIn);
    // The move since the previous pointer position.
    const int d = pointer - last;
    RECT r = pos;
    if (size > 0) {
        // The vertical layout measures against the band's far side, the
        // horizontal one against its inner edge.
        const int edge = vertical ? pos.bottom + size : pos.bottom - size;
        // The edge follows only a pointer on the side it moves toward: a move down is dropped
        // while the pointer is still above the band, a move up while it is below the bottom.
        if ((d > 0 && pointer < edge) || (d < 0 && pointer > pos.bottom))
            return false;
        r.bottom += d;
    } else if (size < 0) {
        const int edge = vertical ? pos.top + size : pos.top - size;
        if ((d > 0 && pointer < pos.top) || (d < 0 && pointer > edge))
            return false;
        r.top += d;
    } else {
        // With no band there is nothing to drag.
        return false;
    }
    const int posLen = pos.bottom - pos.top;
    // With a minimum of 50, a 60 long rectangle moved by -20 snaps to 50; one already at or below
    // the minimum drops the move.
    if (r.bottom - r.top <= minLen) {
        if (posLen <= minLen)
            return false;
        if (size > 0)
            r.bottom = r.top + minLen;
        else
            r.top = r.bottom - minLen;
    }
    if (r.bottom - r.top >= maxLen) {
        if (posLen >= maxLen)
            return false;
        if (size > 0)
            r.bottom = r.top + maxLen;
        else
            r.top = r.bottom - maxLen;
    }
    // The new rectangle goes back in the caller's orientation.
    out = vertical ? r : Transpose(r);
    return true;
}

}  // namespace ProbeUI
