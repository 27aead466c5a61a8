// Reads what an X11 screen shows (the root window), for ReadScreenPixels under the SDL2 backend.
// Kept apart because the X11 headers define names (Window, None, Bool) that clash with the core's.
#pragma once

#include <cstdint>

namespace win32::sdl {

// Xlib's default handler ends the process on any protocol error, including the asynchronous ones
// about a window the server has already destroyed while SDL tears its windows down at exit. Called
// before SDL starts its video, so that SDL's own handler chains to this one and keeps it after
// quitting: a stray error must not turn a clean exit into status 1.
void IgnoreXProtocolErrors();

class X11Screen {
 public:
  X11Screen();  // connects to $DISPLAY; not open when that fails
  ~X11Screen();
  X11Screen(const X11Screen&) = delete;
  X11Screen& operator=(const X11Screen&) = delete;

  bool IsOpen() const { return display_ != nullptr; }
  // Copies the top-left width x height of the screen into 0xAARRGGBB rows; what lies past the
  // screen's edge is black. False when the screen could not be read.
  bool Read(uint32_t* argb, int width, int height, int pitchBytes);

 private:
  void* display_ = nullptr;
};

}  // namespace win32::sdl
