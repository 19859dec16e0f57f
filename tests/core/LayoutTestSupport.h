// Helpers shared by the container, layout and scroll bar tests.
#pragma once

#include "UICommon.h"

#include <gtest/gtest.h>

#include <ostream>

namespace layouttest {

inline RECT Rc(int l, int t, int r, int b) {
    return RECT{l, t, r, b};
}

inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline ::testing::AssertionResult RectIs(const RECT& actual, const RECT& expected) {
    if (SameRect(actual, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.left << "," << actual.top << "," << actual.right << "," << actual.bottom
           << ") != (" << expected.left << "," << expected.top << "," << expected.right << ","
           << expected.bottom << ")";
}

}  // namespace layouttest
