// What the graphics device (platform/d3d8) and the dialog manager need from the window system,
// in window-handle terms. The active backend (SDL2 in the program, headless in tests) serves it.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

namespace win32 {

// The layout of one pixel of a window surface or of the screen: 16 or 32 bits, with channel masks
// (0x00FF0000/0x0000FF00/0x000000FF for 32-bit XRGB, 0xF800/0x07E0/0x001F for 16-bit R5G6B5).
struct PixelFormat {
  int bitsPerPixel;
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
};

struct DisplayMode {
  int width;
  int height;
  int bitsPerPixel;  // 16, 24 or 32
  int refreshRate;   // Hz; 0 when the window system does not know it
};

// A window's client-area pixels, writable between LockWindowPixels and PresentWindowPixels.
struct PixelView {
  uint8_t* pixels;
  int pitch;  // bytes per row
  int width;
  int height;
  PixelFormat format;
};

// The desktop's current mode. False when there is no display.
bool GetDesktopMode(DisplayMode* mode);
// The modes the display offers (a virtual framebuffer offers exactly one: its screen size).
int GetDisplayModeCount();
bool GetDisplayModeAt(int index, DisplayMode* mode);

// Switches the display to the mode and makes the window cover the whole screen; false when the
// mode is not offered. RestoreDisplayMode undoes it (also done when the window is destroyed).
bool SetFullscreenMode(HWND window, const DisplayMode& mode);
void RestoreDisplayMode(HWND window);

// Direct access to the client area's pixels in the window's own format. False for a window
// without a surface (destroyed, hidden child, no display).
bool LockWindowPixels(HWND window, PixelView* view);
// Shows what was written since LockWindowPixels.
void PresentWindowPixels(HWND window);

// Copies what the screen shows into 0xAARRGGBB pixels (alpha 255) of the desktop's size, black
// where the window system cannot read the screen. False when there is no display.
bool ReadScreenPixels(uint32_t* argb, int width, int height, int pitchBytes);

}  // namespace win32
