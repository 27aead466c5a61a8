// One run of the demo as WinMain makes it, over a Demo its caller built: start-up in a fixed order,
// the main loop, shut-down.
#pragma once

#include "scene/demo.h"

// Returns the process's exit status: 1 for a start-up that failed, for a window the window system
// took away (another program destroyed it, or the display is gone) and for a frame loop that could
// show no frame for lack of memory; 0 for a run that ends by Escape, the close box or a signal.
int RunDemo(Demo& demo, HINSTANCE instance);
