// The resource id of the program's icon group, shared by the resource script
// and the windows that show it. It is the lowest id of any icon group in the
// program, so Explorer takes it as the program's own.
#pragma once

#define PROGRAM_ICON_ID 1
