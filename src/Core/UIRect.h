// CUIRect, CUISize, CUIPoint: value types laid over RECT, SIZE and POINT;
// each passes wherever the Windows record is expected.
#pragma once

#include "UICommon.h"

namespace ProbeUI {

class CUIPoint : public tagPOINT {
public:
    CUIPoint();
    CUIPoint(const POINT& src);
    CUIPoint(int x, int y);
    // From a mouse message's LPARAM: x the low 16 bits, y the high 16 bits,
    // each signed, so positions left of or above the window are negative.
    explicit CUIPoint(LPARAM lParam);
};

class CUISize : public tagSIZE {
public:
    CUISize();
    CUISize(const SIZE& src);
    CUISize(int cx, int cy);
    // cx := right - left, cy := bottom - top.
    CUISize(const RECT& rc);
};

// right and bottom are exclusive, as in Windows.
class CUIRect : public tagRECT {
public:
    CUIRect();
    CUIRect(const RECT& src);
    CUIRect(int left, int top, int right, int bottom);

    int GetWidth() const;
    int GetHeight() const;
    // All four fields 0.
    void Empty();
    // True when all four fields are 0 (an area of zero elsewhere is not null).
    bool IsNull() const;
    // The smaller left/top and the larger right/bottom of both rectangles; an
    // empty or null rectangle takes part like any other (unlike Union).
    void Join(const RECT& rc);
    void MoveToOrigin();
    // Swaps left/right when left > right, top/bottom when top > bottom.
    void Normalize();
    void Offset(int cx, int cy);
    void Inflate(int cx, int cy);
    void Deflate(int cx, int cy);
    // UnionRect: an empty rectangle contributes nothing.
    void Union(const CUIRect& rc);
};

// Pixels to HIMETRIC (0.01 mm), the unit of OLE extents, at dpi logical
// pixels per inch (MulDiv rounds). dpi < 1 counts as 96.
LONG HimetricFromPixels(int pixels, int dpi);

}  // namespace ProbeUI
