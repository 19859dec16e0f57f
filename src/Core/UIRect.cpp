// CUIRect, CUISize, CUIPoint.
#include "UICommon.h"

#include "UIRect.h"

#include <algorithm>
#include <utility>

namespace ProbeUI {

CUIPoint::CUIPoint() {
    x = 0;
    y = 0;
}

CUIPoint::CUIPoint(const POINT& src) {
    x = src.x;
    y = src.y;
}

CUIPoint::CUIPoint(int xx, int yy) {
    x = xx;
    y = yy;
}

CUIPoint::CUIPoint(LPARAM lParam) {
    // Going through WORD and then short restores the sign: a low word of 0xFFFF gives x = -1.
    x = static_cast<short>(static_cast<WORD>(static_cast<DWORD_PTR>(lParam) & 0xFFFF));
    y = static_cast<short>(static_cast<WORD>((static_cast<DWORD_PTR>(lParam) >> 16) & 0xFFFF));
}

CUISize::CUISize() {
    cx = 0;
    cy = 0;
}

CUISize::CUISize(const SIZE& src) {
    cx = src.cx;
    cy = src.cy;
}

CUISize::CUISize(int w, int h) {
    cx = w;
    cy = h;
}

CUISize::CUISize(const RECT& rc) {
    cx = rc.right - rc.left;
    cy = rc.bottom - rc.top;
}

CUIRect::CUIRect() {
    left = top = right = bottom = 0;
}

CUIRect::CUIRect(const RECT& src) {
    left = src.left;
    top = src.top;
    right = src.right;
    bottom = src.bottom;
}

CUIRect::CUIRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
}

int CUIRect::GetWidth() const {
    return right - left;
}

int CUIRect::GetHeight() const {
    return bottom - top;
}

void CUIRect::Empty() {
    left = top = right = bottom = 0;
}

// A rectangle such as {5,5,5,5} has no area but is not null.
bool CUIRect::IsNull() const {
    return left == 0 && top == 0 && right == 0 && bottom == 0;
}

// Example: {0,0,10,10} joined with {20,20,30,30} gives {0,0,30,30}, and joining a null rectangle
// pulls left and top to 0.
void CUIRect::Join(const RECT& rc) {
    left = std::min(left, rc.left);
    top = std::min(top, rc.top);
    right = std::max(right, rc.right);
    bottom = std::max(bottom, rc.bottom);
}

// Width and height are kept: {5,5,15,25} becomes {0,0,10,20}.
void CUIRect::MoveToOrigin() {
    right -= left;
    bottom -= top;
    left = 0;
    top = 0;
}

void CUIRect::Normalize() {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

void CUIRect::Offset(int cx, int cy) {
    ::OffsetRect(this, cx, cy);
}

void CUIRect::Inflate(int cx, int cy) {
    ::InflateRect(this, cx, cy);
}

// Deflate(2,3) on {0,0,10,10} gives {2,3,8,7}.
void CUIRect::Deflate(int cx, int cy) {
    ::InflateRect(this, -cx, -cy);
}

void CUIRect::Union(const CUIRect& rc) {
    // UnionRect reads both sources before it writes the result, but a copy
    // keeps r.Union(r) plainly safe.
    const RECT self = *this;
    ::UnionRect(this, &self, &rc);
}

// 2540 HIMETRIC make one inch, so 96 pixels at 96 dpi give 2540 and 48 pixels at 192 dpi give 635.
LONG HimetricFromPixels(int pixels, int dpi) {
    return ::MulDiv(pixels, 2540, dpi > 0 ? dpi : 96);
}

}  // namespace ProbeUI
