// The test executables that build skins with the controls' tags register them
// before any test runs, as the program does in WinMain. An object library
// carries this file, so the linker keeps it although nothing refers to it.
#include "UICommon.h"

#include "UIControlTags.h"

namespace {

const bool registered = ProbeUI::RegisterControlTags();

}  // namespace
