// The keyboard and mouse state the core keeps from raw input, for the other files of the core.
#pragma once

#include "platform/win32/win32.h"

namespace win32 {

// The last cursor position the window system reported, in screen pixels.
POINT CursorPosition();
bool KeyIsDown(int virtualKey);
bool KeyIsToggled(int virtualKey);
// The character a key-down gives with the current Shift, Ctrl and Caps Lock state (a US layout),
// 0 for keys that give none.
char CharacterForKey(int virtualKey);

}  // namespace win32
