// CUIStringMap: buckets, hash, Set, case-sensitive keys and the
// GetAt order that move-to-front changes.
#include "UICommon.h"

#include "UIStringMap.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

using ProbeUI::CUIStringMap;

namespace {

// Builds distinct fake pointers from an integer so the map can store and return values it does not
// own; adding the offset keeps even V(0) non-null, so a returned null always means "not found" or
// "no old value".
void* V(int i) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(0x2000 + i));
}

// Collects the keys in GetAt index order from 0 to GetSize() - 1, then checks that the index one
// past the end gives null, so every order check in these tests also checks the upper bound.
std::vector<std::string> Order(const CUIStringMap& m) {
    std::vector<std::string> keys;
    for (int i = 0; i < m.GetSize(); ++i) keys.push_back(m.GetAt(i));
    EXPECT_EQ(nullptr, m.GetAt(m.GetSize()));
    return keys;
}

}  // namespace

TEST(UIStringMap, BucketRules) {
    // These asserts turn any copy constructor or copy assignment added to the map into a build
    // failure instead of a runtime difference.
    static_assert(!std::is_copy_constructible<CUIStringMap>::value, "map must not be copyable");
    static_assert(!std::is_copy_assignable<CUIStringMap>::value, "map must not be copyable");

    // Requests below 16, including 0 and negatives, are raised to 16 buckets; 16 or more are kept
    // exactly, so 17 stays 17.
    const struct {
        int requested;
        int buckets;
    } ctor[] = {{3, 16}, {0, 16}, {-5, 16}, {16, 16}, {17, 17}, {83, 83}};
    for (const auto& c : ctor)
        EXPECT_EQ(c.buckets, CUIStringMap(c.requested).GetBucketCount()) << c.requested;
    EXPECT_EQ(83, CUIStringMap().GetBucketCount());

    CUIStringMap m(3);
    EXPECT_TRUE(m.Insert("k", V(1)));
    // Resize to the count the map already has still drops every entry, as the size and the Find
    // below show, and the map stays usable afterwards.
    m.Resize(3);
    EXPECT_EQ(3, m.GetBucketCount());
    EXPECT_EQ(0, m.GetSize());
    EXPECT_EQ(nullptr, m.Find("k"));
    EXPECT_TRUE(m.Insert("k", V(1)));
    EXPECT_EQ(V(1), m.Find("k"));

    // With zero buckets the map has no table at all: Insert fails, nothing can be found or
    // removed, and GetAt(0) is null.
    m.Resize(0);
    EXPECT_EQ(0, m.GetBucketCount());
    EXPECT_FALSE(m.Insert("k", V(1)));
    EXPECT_EQ(V(5), m.Set("k", V(5))) << "no table: Set hands the value back";
    EXPECT_EQ(0, m.GetSize());
    EXPECT_EQ(nullptr, m.Find("k"));
    EXPECT_FALSE(m.Remove("k"));
    EXPECT_EQ(nullptr, m.GetAt(0));

    // A negative count also leaves zero buckets, and a later positive Resize brings back a working
    // table.
    m.Resize(-4);
    EXPECT_EQ(0, m.GetBucketCount());
    m.Resize(20);
    EXPECT_TRUE(m.Insert("a", V(1)));
    // RemoveAll empties the entries but keeps the bucket count from the last Resize.
    m.RemoveAll();
    EXPECT_EQ(20, m.GetBucketCount());
    EXPECT_EQ(0, m.GetSize());
}

// HashKey folds the bytes from the last to the first as h = h * 33 + byte, starting from 0, so
// "ab" is 98 * 33 + 97 = 3331 and the empty key hashes to 0.
TEST(UIStringMap, HashKey) {
    const struct {
        const char* key;
        unsigned int hash;
    } cases[] = {
        {"", 0u},
        {"a", 97u},
        {"ab", 98u * 33u + 97u},
        {"abc", (99u * 33u + 98u) * 33u + 97u},
        // Bytes from 0x80 count negative: C4 is -60, E3 is -29.
        {"\xC4", static_cast<unsigned int>(-60)},
        {"\xC4\xE3", static_cast<unsigned int>(-29) * 33u + static_cast<unsigned int>(-60)},
    };
    // The expected values use unsigned arithmetic, so the wrap-around of the negative byte values
    // is reproduced exactly.
    for (const auto& c : cases) EXPECT_EQ(c.hash, CUIStringMap::HashKey(c.key)) << c.key;
}

// Insert refuses a key that is already present and keeps its old value, Set replaces or adds, and
// keys compare byte for byte.
TEST(UIStringMap, InsertSetRemoveAndCase) {
    CUIStringMap m(16);
    EXPECT_TRUE(m.Insert("Name", V(1)));
    EXPECT_FALSE(m.Insert("Name", V(2)));
    EXPECT_TRUE(m.Insert("name", V(3))) << "keys that differ in case are different keys";
    EXPECT_TRUE(m.Insert("NAME", V(4)));
    EXPECT_EQ(3, m.GetSize());
    EXPECT_EQ(V(1), m.Find("Name"));
    EXPECT_EQ(V(3), m.Find("name"));
    EXPECT_EQ(V(4), m.Find("NAME"));
    // Only the three spellings inserted above exist; a fourth spelling of the same letters is a
    // miss.
    EXPECT_EQ(nullptr, m.Find("nAME"));

    EXPECT_EQ(V(1), m.Set("Name", V(10))) << "present key: the old value";
    EXPECT_EQ(3, m.GetSize());
    EXPECT_EQ(V(10), m.Find("Name"));
    EXPECT_EQ(nullptr, m.Set("new", V(11))) << "new key: null";
    EXPECT_EQ(4, m.GetSize());
    EXPECT_EQ(V(11), m.Find("new"));

    // A key whose value is null is still present.
    EXPECT_TRUE(m.Insert("nullvalue", nullptr));
    // Presence does not depend on the value, so a key stored with null still blocks a second
    // Insert and counts in GetSize.
    EXPECT_FALSE(m.Insert("nullvalue", V(1)));
    EXPECT_EQ(5, m.GetSize());

    // Remove succeeds once; the second call finds nothing and the keys that differ only in case
    // stay untouched.
    EXPECT_TRUE(m.Remove("name"));
    EXPECT_FALSE(m.Remove("name"));
    EXPECT_EQ(V(10), m.Find("Name"));
    EXPECT_EQ(V(4), m.Find("NAME"));
    EXPECT_EQ(4, m.GetSize());
    // A null key is refused by Insert and never found.
    EXPECT_FALSE(m.Insert(nullptr, V(1)));
    EXPECT_EQ(nullptr, m.Find(nullptr));
}

TEST(UIStringMap, GetAtOrderFollowsMoveToFront) {
    // With 16 buckets "a" (97), "q" (113) and "A" (65) share bucket 1, "b" is
    // alone in bucket 2; GetAt walks buckets from the last to the first and
    // each chain from its head.
    CUIStringMap m(16);
    // These asserts guard the collision that every expected order below depends on: 97, 113 and 65
    // all leave remainder 1 when divided by 16, while 98 leaves 2.
    ASSERT_EQ(CUIStringMap::HashKey("a") % 16, CUIStringMap::HashKey("q") % 16);
    ASSERT_EQ(CUIStringMap::HashKey("a") % 16, CUIStringMap::HashKey("A") % 16);
    // Each Insert puts the new key at the head of its chain, so after these three inserts bucket 1
    // reads A, q, a.
    m.Insert("a", V(1));
    m.Insert("q", V(2));
    m.Insert("A", V(3));
    m.Insert("b", V(4));
    EXPECT_EQ((std::vector<std::string>{"b", "A", "q", "a"}), Order(m));
    // Indexing with [] gives the same key as GetAt at that index.
    EXPECT_STREQ("A", m[1]);

    const struct {
        const char* find;
        bool optimize;
        std::vector<std::string> order;
    } steps[] = {
        {"a", false, {"b", "A", "q", "a"}},  // no move without optimize
        {"a", true, {"b", "a", "A", "q"}},   // tail to front
        {"A", true, {"b", "A", "a", "q"}},   // middle to front
        {"A", true, {"b", "A", "a", "q"}},   // head stays
        {"b", true, {"b", "A", "a", "q"}},   // alone in its chain
        {"zz", true, {"b", "A", "a", "q"}},  // a miss changes nothing
    };
    // The steps run one after another on the same map, so each expected order starts from the
    // order the previous step left.
    for (const auto& step : steps) {
        m.Find(step.find, step.optimize);
        EXPECT_EQ(step.order, Order(m)) << step.find << (step.optimize ? " optimized" : "");
    }
    // Insert of a present key moves it to the front too; Set does not.
    EXPECT_FALSE(m.Insert("q", V(9)));
    EXPECT_EQ((std::vector<std::string>{"b", "q", "A", "a"}), Order(m));
    m.Set("a", V(8));
    EXPECT_EQ((std::vector<std::string>{"b", "q", "A", "a"}), Order(m));
    // Removing from the middle and the head keeps the chain linked.
    EXPECT_TRUE(m.Remove("A"));
    EXPECT_EQ((std::vector<std::string>{"b", "q", "a"}), Order(m));
    EXPECT_TRUE(m.Remove("q"));
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), Order(m));
    EXPECT_EQ(V(8), m.Find("a"));
    // A negative index gives null, like an index past the end.
    EXPECT_EQ(nullptr, m.GetAt(-1));
}

TEST(UIStringMap, ManyKeys) {
    CUIStringMap m(16);
    // 2000 keys in 16 buckets give chains of about 125 entries on average, so lookups and removals
    // walk long lists.
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(m.Insert(("key" + std::to_string(i)).c_str(), V(i)));
    EXPECT_EQ(2000, m.GetSize());
    for (int i = 0; i < 2000; i += 7)
        EXPECT_EQ(V(i), m.Find(("key" + std::to_string(i)).c_str(), i % 2 == 0));
    for (int i = 0; i < 2000; i += 2) ASSERT_TRUE(m.Remove(("key" + std::to_string(i)).c_str()));
    EXPECT_EQ(1000, m.GetSize());
    EXPECT_EQ(nullptr, m.Find("key0"));
    EXPECT_EQ(V(1), m.Find("key1"));
    int seen = 0;
    while (m.GetAt(seen)) ++seen;
    EXPECT_EQ(1000, seen);
}
