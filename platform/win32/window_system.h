// What the graphics device (platform/d3d8) and the dialog manager need from the window system,
// in window-handle terms. The active backend (SDL2 in the program, headless in tests) serves it.
#pragma once

#include <cstdint>

#include "platform/win32/backend/pixel_format.h"
#include "platform/win32/win32.h"

namespace win32 {

struct DisplayMode {
  int width;
  int height;
  // 32 or 24 for 8-bit channels (in four bytes or three), 16 for 5-6-5; any other value is a layout
  // no device format has (0 for a palette, 15 for 5-5-5).
  int bitsPerPixel;
  int refreshRate;   // Hz; 0 when the window system does not know it
};

// A window's client-area pixels, writable between LockWindowPixels and PresentWindowPixels, in a
// format of 2 or 4 bytes a pixel (kXrgb8888 or kRgb565 as a rule).
struct PixelView {
  uint8_t* pixels;
  int pitch;  // bytes per row
  int width;
  int height;
  PixelFormat format;
};

// The desktop's current mode. False when there is no display.
bool GetDesktopMode(DisplayMode* mode);

// Shows the window over the whole screen through the desktop's fullscreen protocol: no frame, no
// manager decoration. The display's mode never changes: a program's own resolution is for its
// device to scale onto the screen. False where the window system cannot. LeaveFullscreen brings
// the window back where it was (also done when the window is destroyed).
bool EnterFullscreen(HWND window);
void LeaveFullscreen(HWND window);

// While the window system shows none of the window (unmapped or iconic), waits on its events until
// it shows again or the time has passed. True when the window was not shown.
bool WaitWhileWindowHidden(HWND window, DWORD milliseconds);

// Direct access to the client area's pixels in the window's own format. False for a window
// without a surface (destroyed, hidden child, no display).
bool LockWindowPixels(HWND window, PixelView* view);
// Shows what was written since LockWindowPixels; false when the window system did not take it.
bool PresentWindowPixels(HWND window);

// Copies what the screen shows into 0xAARRGGBB pixels (alpha 255) of the desktop's size, black
// past the screen's edge and all black where the window system lets no client read the screen.
// False when there is no display or a read gave no true colours (as with a palette).
bool ReadScreenPixels(uint32_t* argb, int width, int height, int pitchBytes);

}  // namespace win32
