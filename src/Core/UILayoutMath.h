// The arithmetic of the containers, kept apart from the controls.
//
// Every function here maps sizes, insets, paddings and fixed sizes to
// rectangles and touches no window, no manager and no control, so the layouts
// can be checked without either. The controls (UIContainer, UIBoxLayout,
// UITileLayout, UIScrollBar) describe their children as TUILayoutItem records,
// let the arithmetic place them and then hand each child its rectangle.
//
// Children are asked for their size through IUILayoutMeasure (a control's
// MeasureSize); without one, a child measures its fixed width and height.
#pragma once

#include "UICommon.h"

#include <vector>

namespace ProbeUI {

// What the arithmetic needs to know of one child.
struct TUILayoutItem {
    bool visible = true;
    bool isFloat = false;
    RECT padding = {0, 0, 0, 0};
    int fixedWidth = 0;
    int fixedHeight = 0;
    int minWidth = 0;
    int minHeight = 0;
    int maxWidth = 9999;
    int maxHeight = 9999;
};

class IUILayoutMeasure {
public:
    virtual ~IUILayoutMeasure() {}
    // The size child `index` wants when `available` is free for it.
    virtual SIZE Measure(int index, SIZE available) = 0;
};

// The rectangle of a float child inside its parent's rectangle. A negative
// fixed offset counts from the parent's right (bottom) edge. With `relative`,
// the child moves and stretches with the parent's growth since it last saw
// `parentSize`, by the move and zoom percentages; the caller records the
// parent's current size afterwards.
struct TUIFloatPlacement {
    SIZE fixedXY = {0, 0};
    int width = 0;
    int height = 0;
    bool relative = false;
    SIZE parentSize = {0, 0};
    SIZE move = {0, 0};
    SIZE zoom = {0, 0};
};
RECT UIFloatChildRect(const RECT& parent, const TUIFloatPlacement& placement);

// Stacking of the vertical (vertical true) and horizontal layouts.
struct TUIBoxLayoutInput {
    bool vertical = true;
    // The work rectangle: the layout less its inset and visible scroll bars.
    RECT work = {0, 0, 0, 0};
    // Room the children share: the work rectangle's size, widened by the
    // horizontal scroll range when that bar is visible.
    SIZE available = {0, 0};
    // Where the first child starts, already moved by the scroll positions.
    POINT origin = {0, 0};
    int childPadding = 0;
};
struct TUIBoxLayoutResult {
    // One rectangle per child; set for visible children that are not float.
    std::vector<RECT> rects;
    // Length along the stacking axis that the children take.
    int needed = 0;
    // Length along the stacking axis the children need at the least: the
    // stretched ones at their minimum. What a scroll bar along that axis
    // ranges over when the available length is widened by the bar itself.
    int least = 0;
    // Length across the axis the widest child needs (a fixed one at its
    // size, a stretched one at its minimum), padding included.
    int across = 0;
};
TUIBoxLayoutResult UIBoxLayout(const TUIBoxLayoutInput& in, const std::vector<TUILayoutItem>& items,
                               IUILayoutMeasure* measure);

// Grid of the tile layout.
struct TUITileLayoutInput {
    // The work rectangle: the layout less its inset and visible scroll bars.
    RECT work = {0, 0, 0, 0};
    SIZE itemSize = {0, 0};
    // The stored column count; replaced when itemSize.cx > 0.
    int columns = 1;
    // Extra width of the columns: the horizontal scroll range when that bar
    // is visible, else 0.
    int extraWidth = 0;
    // Scroll positions of the visible bars (0 for a missing or hidden bar).
    int scrollX = 0;
    int scrollY = 0;
    int childPadding = 0;
};
struct TUITileLayoutResult {
    std::vector<RECT> rects;
    int columns = 1;
    int needed = 0;
};
TUITileLayoutResult UITileLayout(const TUITileLayoutInput& in,
                                 const std::vector<TUILayoutItem>& items,
                                 IUILayoutMeasure* measure);

// Buttons and thumb of a scroll bar inside its rectangle. `thickness` is the bar's
// fixed width (vertical) or fixed height (horizontal).
struct TUIScrollBarInput {
    RECT rect = {0, 0, 0, 0};
    int thickness = 16;
    bool horizontal = false;
    bool showButton1 = true;
    bool showButton2 = true;
    int range = 100;
    int pos = 0;
};
struct TUIScrollBarParts {
    RECT button1 = {0, 0, 0, 0};
    RECT button2 = {0, 0, 0, 0};
    // All zero when there is no room for a thumb.
    RECT thumb = {0, 0, 0, 0};
    // Length of the track between the shown buttons.
    int track = 0;
};
TUIScrollBarParts UIScrollBarLayout(const TUIScrollBarInput& in);

// The grip image's square, centred on the thumb along the bar.
RECT UIScrollBarRailRect(const RECT& thumb, int thickness, bool horizontal);

// Position change for a thumb dragged `delta` pixels along a track in which
// the thumb can travel `travel` pixels; 0 when it cannot travel at all.
int UIScrollBarDragOffset(int delta, int range, int travel);

// The separator band of a vertical (or horizontal) layout inside `rc`: along
// the bottom (right) edge for size > 0, the top (left) edge for size < 0.
RECT UISeparatorRect(const RECT& rc, int size, bool vertical);

// One pointer move of a separator drag. `pos` is the layout's rectangle as the
// drag has made it so far, `pointer` and `last` the pointer's coordinate along
// the drag axis now and at the previous move. Returns false when the move is
// dropped; otherwise `out` is the new rectangle, kept within minLen..maxLen.
bool UISeparatorDrag(const RECT& pos, int size, bool vertical, int pointer, int last, int minLen,
                     int maxLen, RECT& out);

}  // namespace ProbeUI
