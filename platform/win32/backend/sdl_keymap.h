// Virtual-key codes of the keyboard's keys, by SDL scancode (the USB HID usage of the key, so the
// codes follow the key's position on a US layout).
#pragma once

namespace win32::sdl {

// The virtual-key code of the key, 0 for keys that have none.
int VirtualKeyFromScancode(int scancode);

}  // namespace win32::sdl
