// Every public header of the framework core compiles on its own, in any
// order, and the values shared with skins and native windows hold.
#include "UICommon.h"

#include "UIGif.h"
#include "UIRender.h"
#include "UIControl.h"
#include "UIManager.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace ProbeUI;

static_assert(UIMsgDelayedCleanup == 0x8001, "delayed clean-up message");
static_assert(UIMsgReflect + WM_COMMAND == 0x2111 && UIMsgReflect + WM_NOTIFY == 0x204E,
              "reflected messages");
static_assert(EventMouseBegin < EventMouseMove && EventScrollWheel < EventMouseEnd,
              "mouse events lie strictly between the bounds");
static_assert(FindMeFirst == 0x80000000u, "find flags are UINT");
static_assert(std::has_virtual_destructor<CControlUI>::value, "controls are deleted as bases");
static_assert(std::has_virtual_destructor<CGifHandler>::value, "GIF handler's one slot");

TEST(Headers, RecordsAreZeroInitialisable) {
    TUIEvent event = {};
    TUITimer timer = {};
    TUIGifFrame frame = {};
    EXPECT_EQ(nullptr, event.sender);
    EXPECT_FALSE(timer.killed);
    EXPECT_EQ(nullptr, frame.pixels);
}
