// The lifetime watch: an object deleted under nested watches, each of them
// learning it, and a watched pointer that reads null afterwards.
#include "UICommon.h"

#include "UILifeWatch.h"

#include <gtest/gtest.h>

using ProbeUI::CUILifeToken;
using ProbeUI::CUILifeWatch;
using ProbeUI::CUIWatchedPtr;

namespace {

struct Watched {
    CUILifeToken& GetLifeToken() { return life; }
    CUILifeToken life;
};

}  // namespace

TEST(LifeWatch, EveryWatchOverADeletedObjectLearnsIt) {
    Watched* object = new Watched;
    Watched* other = new Watched;
    CUILifeWatch outer(object->life);
    {
        CUILifeWatch inner(object->life);
        CUILifeWatch unrelated(other->life);
        CUIWatchedPtr<Watched> pointer(object);
        EXPECT_TRUE(object->life.IsWatched());
        EXPECT_EQ(object, pointer.Get());
        delete object;
        // The outer watch knows while the inner ones are still on the stack.
        EXPECT_TRUE(outer.Dead());
        EXPECT_TRUE(inner.Dead());
        EXPECT_EQ(nullptr, pointer.Get());
        EXPECT_FALSE(unrelated.Dead());
    }
    EXPECT_TRUE(outer.Dead());
    EXPECT_FALSE(other->life.IsWatched());
    delete other;
}

TEST(LifeWatch, WatchesEndInnermostFirstAndLeaveTheTokenUnwatched) {
    Watched object;
    {
        CUILifeWatch outer(object.life);
        { CUILifeWatch inner(object.life); }
        EXPECT_TRUE(object.life.IsWatched());
        EXPECT_FALSE(outer.Dead());
    }
    EXPECT_FALSE(object.life.IsWatched());
    // Nothing watched, nothing dies.
    CUILifeWatch none(static_cast<CUILifeToken*>(nullptr));
    CUIWatchedPtr<Watched> null(nullptr);
    EXPECT_FALSE(none.Dead());
    EXPECT_EQ(nullptr, null.Get());
}

TEST(LifeWatch, AQuietWatchLearnsOfTheDeletionButDoesNotMarkTheObjectInUse) {
    Watched* object = new Watched;
    CUILifeWatch quiet(object->life, CUILifeWatch::Quiet);
    EXPECT_FALSE(object->life.IsWatched());
    {
        CUILifeWatch busy(object->life);
        CUILifeWatch inner(object->life, CUILifeWatch::Quiet);
        EXPECT_TRUE(object->life.IsWatched());
    }
    EXPECT_FALSE(object->life.IsWatched());
    delete object;
    EXPECT_TRUE(quiet.Dead());
}
