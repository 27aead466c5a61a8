// Reads what an X11 screen shows (the root window), for ReadScreenPixels under the SDL2 backend.
// Kept apart because the X11 headers define names (Window, None, Bool) that clash with the core's.
#pragma once

#include <cstdint>

namespace win32::sdl {

class X11Screen {
 public:
  X11Screen();  // connects to $DISPLAY, surviving the connection's loss; not open when that fails
  ~X11Screen();
  X11Screen(const X11Screen&) = delete;
  X11Screen& operator=(const X11Screen&) = delete;

  bool IsOpen() const { return display_ != nullptr; }
  // Copies the top-left width x height of the screen into 0xAARRGGBB rows; what lies past the
  // screen's edge is black. False when the screen could not be read, or its pixels are no
  // colours (a palette's indices).
  bool Read(uint32_t* argb, int width, int height, int pitchBytes);

 private:
  void* display_ = nullptr;
};

}  // namespace win32::sdl
