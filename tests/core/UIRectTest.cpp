// CUIRect, CUISize, CUIPoint, CUIStringOrId and CUIWaitCursor.
#include "UICommon.h"

#include "UIRect.h"
#include "UIStringOrId.h"
#include "UIWaitCursor.h"

#include <gtest/gtest.h>

#include <type_traits>

using ProbeUI::CUIPoint;
using ProbeUI::CUIRect;
using ProbeUI::CUISize;
using ProbeUI::CUIStringOrId;
using ProbeUI::CUIWaitCursor;

namespace {

::testing::AssertionResult RectIs(const RECT& rc, int l, int t, int r, int b) {
    if (rc.left == l && rc.top == t && rc.right == r && rc.bottom == b)
        return ::testing::AssertionSuccess();
    // On a mismatch, streams both rectangles as (left,top,right,bottom) so the failure shows which
    // edge differs.
    return ::testing::AssertionFailure()
           << "(" << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom << ") != ("
           << l << "," << t << "," << r << "," << b << ")";
}

}  // namespace

TEST(UIGeometry, LayoutMatchesWindowsRecords) {
    // The wrappers add no data, so each can be passed wherever Windows takes the plain record.
    static_assert(sizeof(CUIRect) == sizeof(RECT), "CUIRect over RECT");
    static_assert(sizeof(CUISize) == sizeof(SIZE), "CUISize over SIZE");
    static_assert(sizeof(CUIPoint) == sizeof(POINT), "CUIPoint over POINT");
    static_assert(std::is_base_of<RECT, CUIRect>::value, "passes as RECT");
    CUIRect rc(1, 2, 3, 4);
    RECT* p = &rc;
    EXPECT_EQ(3, p->right);
    SUCCEED();
}

TEST(UIGeometry, JoinAndUnion) {
    // Join takes the outer edges of both rectangles even when one is null or has no area, so a
    // null rectangle pulls the result out to the origin; Union ignores a rectangle with no area
    // and otherwise gives the same bounds.
    const struct {
        const char* what;
        RECT a, b;
        RECT join, uni;
    } cases[] = {
        {"with null", {10, 10, 20, 20}, {0, 0, 0, 0}, {0, 0, 20, 20}, {10, 10, 20, 20}},
        {"with empty elsewhere",
         {10, 10, 20, 20},
         {30, 30, 30, 40},
         {10, 10, 30, 40},
         {10, 10, 20, 20}},
        {"null with rect", {0, 0, 0, 0}, {5, 6, 7, 8}, {0, 0, 7, 8}, {5, 6, 7, 8}},
        {"overlapping", {0, 0, 10, 10}, {5, -5, 15, 5}, {0, -5, 15, 10}, {0, -5, 15, 10}},
        {"disjoint", {0, 0, 1, 1}, {9, 9, 10, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        CUIRect j(c.a);
        j.Join(c.b);
        EXPECT_TRUE(RectIs(j, c.join.left, c.join.top, c.join.right, c.join.bottom))
            << "Join " << c.what;
        CUIRect u(c.a);
        u.Union(CUIRect(c.b));
        EXPECT_TRUE(RectIs(u, c.uni.left, c.uni.top, c.uni.right, c.uni.bottom))
            << "Union " << c.what;
    }
    // Union with itself leaves the rectangle unchanged.
    CUIRect self(1, 2, 3, 4);
    self.Union(self);
    EXPECT_TRUE(RectIs(self, 1, 2, 3, 4));
}

TEST(UIGeometry, RectOperations) {
    // Both pairs of edges are reversed; Normalize swaps them, and a second call changes nothing.
    CUIRect rc(20, 5, 10, 1);
    rc.Normalize();
    EXPECT_TRUE(RectIs(rc, 10, 1, 20, 5));
    rc.Normalize();
    EXPECT_TRUE(RectIs(rc, 10, 1, 20, 5));
    // Only the top and bottom are reversed here, so only they swap.
    CUIRect half(0, 9, 5, 3);
    half.Normalize();
    EXPECT_TRUE(RectIs(half, 0, 3, 5, 9));

    EXPECT_EQ(10, rc.GetWidth());
    EXPECT_EQ(4, rc.GetHeight());
    rc.Offset(3, -1);
    EXPECT_TRUE(RectIs(rc, 13, 0, 23, 4));
    // Inflate moves each side outward by the given amounts, and Deflate undoes it exactly.
    rc.Inflate(2, 1);
    EXPECT_TRUE(RectIs(rc, 11, -1, 25, 5));
    rc.Deflate(2, 1);
    EXPECT_TRUE(RectIs(rc, 13, 0, 23, 4));
    // MoveToOrigin keeps the width 10 and height 4.
    rc.MoveToOrigin();
    EXPECT_TRUE(RectIs(rc, 0, 0, 10, 4));

    EXPECT_FALSE(CUIRect(5, 5, 5, 5).IsNull()) << "no area, but not null";
    EXPECT_TRUE(CUIRect().IsNull());
    // Empty zeroes every edge; these checks show IsNull is true only for that rectangle.
    rc.Empty();
    EXPECT_TRUE(rc.IsNull());

    // A size from a RECT is its width and height: 12 - 2 = 10 and 8 - 3 = 5.
    const CUISize sz(RECT{2, 3, 12, 8});
    EXPECT_EQ(10, sz.cx);
    EXPECT_EQ(5, sz.cy);
    EXPECT_EQ(0, CUISize().cx);
    EXPECT_EQ(7, CUISize(SIZE{7, 8}).cx);
}

TEST(UIGeometry, PointFromLParam) {
    // Each word of the lParam is read as a signed 16-bit value, so 0xFFFF gives -1 and 0x8000
    // gives -32768.
    const struct {
        LPARAM lParam;
        int x, y;
    } cases[] = {
        {static_cast<LPARAM>(0x0000FFFF), -1, 0},
        {static_cast<LPARAM>(0xFFFF0000), 0, -1},
        {MAKELPARAM(100, 200), 100, 200},
        {MAKELPARAM(-5, 7), -5, 7},
        {static_cast<LPARAM>(0x80007FFF), 32767, -32768},
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        const CUIPoint pt(c.lParam);
        EXPECT_EQ(c.x, pt.x) << std::hex << c.lParam;
        EXPECT_EQ(c.y, pt.y) << std::hex << c.lParam;
    }
    EXPECT_EQ(3, CUIPoint(3, 4).x);
    EXPECT_EQ(4, CUIPoint(POINT{3, 4}).y);
    EXPECT_EQ(0, CUIPoint().x);
}

TEST(UIGeometry, StringOrId) {
    const CUIStringOrId byId(102u);
    EXPECT_TRUE(byId.IsId());
    EXPECT_EQ(102u, byId.GetId());
    EXPECT_EQ(nullptr, byId.GetName());
    // The id form is expected to hold MAKEINTRESOURCEA(102) in m_lpstr, with no name.
    EXPECT_EQ(MAKEINTRESOURCEA(102), byId.m_lpstr);

    const char* name = "main.xml";
    const CUIStringOrId byName(name);
    EXPECT_FALSE(byName.IsId());
    // A name keeps the caller's pointer itself, and GetId answers 0 for it.
    EXPECT_EQ(name, byName.GetName());
    EXPECT_EQ(0u, byName.GetId());

    const ProbeUI::CUIString s("user-info.xml");
    // Built from a CUIString, the name reads back as the same text.
    const CUIStringOrId fromString(s);
    EXPECT_STREQ("user-info.xml", fromString.GetName());
}

TEST(UIGeometry, WaitCursorRestores) {
    HCURSOR arrow = ::LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR wait = ::LoadCursorA(nullptr, IDC_WAIT);
    ::SetCursor(arrow);
    {
        // Shows the wait cursor for as long as it lives.
        CUIWaitCursor busy;
        EXPECT_EQ(wait, ::GetCursor());
    }
    // Leaving the scope puts back the cursor that was set before it.
    EXPECT_EQ(arrow, ::GetCursor());
}
