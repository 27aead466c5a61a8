// The SDL2 window system, for the program itself.
#pragma once

namespace win32::sdl {

// Makes SDL2 the active window system. Without a display (SDL would fall back to a driver the user
// did not ask for, such as "offscreen"), it still installs, and reports that there is no display.
void Install();

}  // namespace win32::sdl
