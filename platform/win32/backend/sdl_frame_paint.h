// The classic look of a window frame that our layer draws itself (where no window manager does):
// raised border, caption gradient with the title, close box. Pure pixels, no window system.
#pragma once

#include <cstdint>

#include "platform/text/text.h"
#include "platform/win32/frame_metrics.h"

namespace win32::sdl {

struct FramePicture {
  int width;      // the outer rectangle's size
  int height;
  FrameInsets insets;
  const char* title;
  bool active;        // the active window's caption is blue, the others' grey
  bool closeBox;      // windows with a system menu have one
  bool closePressed;  // drawn pushed in while the button is held over it
};

// The close box in frame coordinates; empty when the frame has none or is too small for one.
RECT CloseBoxRect(const FramePicture& picture);

// Paints the whole outer rectangle into X8R8G8B8 rows (kXrgb8888) of `pitchPixels`; the client
// area is left in the face colour (the client window covers it). `face` may be null: the title is
// then left out.
void PaintFrame(const FramePicture& picture, text::Face* face, uint32_t* argb, int pitchPixels);

}  // namespace win32::sdl
