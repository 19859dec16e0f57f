// CUIPtrArray and CUIValArray: growth, insertion, removal, copies.
#include "UICommon.h"

#include "UIPtrArray.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

using ProbeUI::CUIPtrArray;
using ProbeUI::CUIValArray;

namespace {

// Makes a distinct pointer value for index i that is only stored and compared; Contents subtracts
// the same base, so P(i) reads back as i.
void* P(int i) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(0x1000 + i));
}

std::vector<int> Contents(const CUIPtrArray& a) {
    std::vector<int> out;
    for (int i = 0; i < a.GetSize(); ++i)
        out.push_back(static_cast<int>(reinterpret_cast<intptr_t>(a[i]) - 0x1000));
    return out;
}

}  // namespace

TEST(UIPtrArray, GrowsToElevenThenDoubles) {
    // (elements after the add, slots allocated then)
    const struct {
        int count;
        int allocated;
    } steps[] = {{1, 11}, {10, 11}, {11, 22}, {21, 22}, {22, 44}, {43, 44}, {44, 88}};
    CUIPtrArray a;
    EXPECT_EQ(0, a.GetAllocated());
    EXPECT_EQ(nullptr, a.GetData());
    int added = 0;
    for (const auto& step : steps) {
        while (added < step.count) ASSERT_TRUE(a.Add(P(added++)));
        EXPECT_EQ(step.count, a.GetSize());
        EXPECT_EQ(step.allocated, a.GetAllocated()) << "after " << step.count << " adds";
    }
    for (int i = 0; i < a.GetSize(); ++i) EXPECT_EQ(P(i), a.GetAt(i));

    // A constructor argument presets the allocation; by the same rule the fifth add into 5 slots
    // doubles them to 10.
    CUIPtrArray pre(5);
    EXPECT_EQ(5, pre.GetAllocated());
    for (int i = 0; i < 4; ++i) pre.Add(P(i));
    EXPECT_EQ(5, pre.GetAllocated());
    pre.Add(P(4));
    EXPECT_EQ(10, pre.GetAllocated());
}

TEST(UIPtrArray, InsertAtCountAndBeyond) {
    // InsertAt accepts indices from 0 to the count inclusive; an index equal to the count appends,
    // and anything outside fails without changing the array.
    const struct {
        const char* what;
        int index;
        bool ok;
        std::vector<int> expected;
    } cases[] = {
        {"at count appends", 3, true, {0, 1, 2, 9}},
        {"count + 1 fails", 4, false, {0, 1, 2}},
        {"front", 0, true, {9, 0, 1, 2}},
        {"middle", 1, true, {0, 9, 1, 2}},
        {"last", 2, true, {0, 1, 9, 2}},
        {"negative fails", -1, false, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        CUIPtrArray a;
        for (int i = 0; i < 3; ++i) a.Add(P(i));
        EXPECT_EQ(c.ok, a.InsertAt(c.index, P(9))) << c.what;
        EXPECT_EQ(c.expected, Contents(a)) << c.what;
    }
    CUIPtrArray empty;
    EXPECT_TRUE(empty.InsertAt(0, P(1)));
    // An empty array accepts only index 0.
    EXPECT_FALSE(CUIPtrArray().InsertAt(1, P(1)));
    // Inserting into a full block grows it first.
    CUIPtrArray full;
    for (int i = 0; i < 10; ++i) full.Add(P(i));
    EXPECT_TRUE(full.InsertAt(0, P(99)));
    // Ten elements in 11 slots count as full, so the insert doubles the block before shifting the
    // elements up by one.
    EXPECT_EQ(22, full.GetAllocated());
    EXPECT_EQ(P(99), full[0]);
    EXPECT_EQ(P(9), full[10]);
}

TEST(UIPtrArray, RemoveSetFindAndBounds) {
    CUIPtrArray a;
    for (int i = 0; i < 5; ++i) a.Add(P(i));
    EXPECT_TRUE(a.Remove(4));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), Contents(a));
    EXPECT_TRUE(a.Remove(1));
    EXPECT_EQ((std::vector<int>{0, 2, 3}), Contents(a));
    // After two removals the size is 3, so index 3 is already past the end.
    EXPECT_FALSE(a.Remove(3));
    EXPECT_FALSE(a.Remove(-1));
    EXPECT_TRUE(a.SetAt(2, P(7)));
    EXPECT_FALSE(a.SetAt(3, P(7)));
    EXPECT_FALSE(a.SetAt(-1, P(7)));
    EXPECT_EQ((std::vector<int>{0, 2, 7}), Contents(a));
    EXPECT_EQ(1, a.Find(P(2)));
    EXPECT_EQ(-1, a.Find(P(42)));
    // GetAt answers null outside 0 to size - 1 rather than failing.
    EXPECT_EQ(nullptr, a.GetAt(3));
    EXPECT_EQ(nullptr, a.GetAt(-1));
    // Empty frees the block here, unlike CUIValArray's Empty below.
    a.Empty();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(0, a.GetAllocated());
    EXPECT_EQ(nullptr, a.GetData());

    // Resize sets both the size and the allocation to 4, with null in the new slots; the next add
    // then doubles the block to 8.
    a.Resize(4);
    EXPECT_EQ(4, a.GetSize());
    EXPECT_EQ(4, a.GetAllocated());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(nullptr, a[i]);
    EXPECT_TRUE(a.Add(P(1)));
    EXPECT_EQ(8, a.GetAllocated());
}

TEST(UIPtrArray, CopyAndAssignmentCopyThePointers) {
    CUIPtrArray a;
    for (int i = 0; i < 12; ++i) a.Add(P(i));
    CUIPtrArray copy(a);
    EXPECT_EQ(Contents(a), Contents(copy));
    // The copy has its own block holding the same pointer values, so each array later frees only
    // its own block.
    EXPECT_NE(a.GetData(), copy.GetData());

    CUIPtrArray assigned;
    assigned.Add(P(100));
    assigned = a;
    EXPECT_EQ(Contents(a), Contents(assigned));
    EXPECT_NE(a.GetData(), assigned.GetData());
    EXPECT_EQ(22, assigned.GetAllocated()) << "built by adds, like the copy constructor";

    // Self-assignment, written through *& to get past compiler warnings, must keep the contents.
    assigned = *&assigned;
    EXPECT_EQ(Contents(a), Contents(assigned));

    assigned = CUIPtrArray();
    EXPECT_TRUE(assigned.IsEmpty());
    // a, copy and assigned are each freed once here.
}

TEST(UIValArray, GrowthEmptyRemoveAndNoCopies) {
    static_assert(!std::is_copy_constructible<CUIValArray>::value,
                  "value array must not be copyable");
    static_assert(!std::is_copy_assignable<CUIValArray>::value, "value array must not be copyable");

    // A plain record stored by value; sizeof(Rec) is the element size handed to the array.
    struct Rec {
        int a;
        short b;
        char c[6];
    };
    CUIValArray v(sizeof(Rec));
    EXPECT_EQ(0, v.GetAllocated());
    for (int i = 0; i < 11; ++i) {
        // "abc" and its terminator fit c[6].
        Rec r = {i, static_cast<short>(i * 2), "abc"};
        ASSERT_TRUE(v.Add(&r));
        EXPECT_EQ(i < 10 ? 11 : 22, v.GetAllocated());
    }
    EXPECT_EQ(5, static_cast<Rec*>(v.GetAt(5))->a);
    EXPECT_EQ(10, static_cast<Rec*>(v[5])->b);
    EXPECT_EQ(nullptr, v.GetAt(11));
    EXPECT_EQ(nullptr, v.GetAt(-1));

    // Removing the first record shifts the rest down, so record 1 is now at index 0.
    EXPECT_TRUE(v.Remove(0));
    EXPECT_EQ(1, static_cast<Rec*>(v.GetAt(0))->a);
    EXPECT_TRUE(v.Remove(v.GetSize() - 1));
    EXPECT_EQ(9, v.GetSize());
    EXPECT_EQ(9, static_cast<Rec*>(v.GetAt(8))->a);
    // Size is 9 after two removals, so index 9 is out of range.
    EXPECT_FALSE(v.Remove(9));

    // Empty keeps the block, so the next adds reuse it.
    void* block = v.GetData();
    v.Empty();
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(22, v.GetAllocated());
    Rec r = {42, 0, ""};
    EXPECT_TRUE(v.Add(&r));
    EXPECT_EQ(block, v.GetData());
    EXPECT_EQ(42, static_cast<Rec*>(v.GetAt(0))->a);

    // Element size 4 with a preset allocation of 3 elements.
    CUIValArray pre(4, 3);
    EXPECT_EQ(3, pre.GetAllocated());
}

// These checks run at compile time; SUCCEED gives the test a body at run time.
TEST(UIPtrArray, NotCopyableContainersAreMarked) {
    static_assert(std::is_copy_constructible<CUIPtrArray>::value,
                  "pointer array copies its pointers");
    static_assert(std::is_copy_assignable<CUIPtrArray>::value, "pointer array copies its pointers");
    SUCCEED();
}
