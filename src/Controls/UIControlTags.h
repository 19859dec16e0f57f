// RegisterControlTags: the skin tags of the controls library.
//
// The skin builder of the core knows only the core's tags (containers,
// layouts, scroll bar). The program, and every test executable that builds
// skins with other controls, calls this once at start-up, before the first
// window loads its skin; the call is explicit because a static library's
// self-registering objects are dropped by the linker when nothing refers to
// them. Calling it again changes nothing.
#pragma once

#include "UICommon.h"

namespace ProbeUI {

// False when the builder's table had no room (it has room for all of them).
bool RegisterControlTags();

}  // namespace ProbeUI
