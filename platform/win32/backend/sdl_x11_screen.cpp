#include "platform/win32/backend/sdl_x11_screen.h"

#include "platform/win32/backend/pixel_format.h"
#include "platform/win32/backend/sdl_x11_connection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace win32::sdl {

namespace {

// Errors of a read (a screen that changed size, for instance) must not end the process, which is
// what Xlib's default handler does.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

X11Screen::X11Screen() {
  display_ = XOpenDisplay(nullptr);
  SurviveConnectionLoss(display_);
}

X11Screen::~X11Screen() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool X11Screen::Read(uint32_t* argb, int width, int height, int pitchBytes) {
  auto* display = static_cast<Display*>(display_);
  if (!display) return false;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(argb) + static_cast<size_t>(y) * pitchBytes);
    std::fill(row, row + width, 0xFF000000u);
  }
  const int screen = DefaultScreen(display);
  const int readWidth = std::min(width, DisplayWidth(display, screen));
  const int readHeight = std::min(height, DisplayHeight(display, screen));
  if (readWidth <= 0 || readHeight <= 0) return true;

  XErrorHandler previous = XSetErrorHandler(IgnoreError);
  XImage* image = XGetImage(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(readWidth),
                            static_cast<unsigned>(readHeight), AllPlanes, ZPixmap);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (!image) return false;
  if (!image->red_mask || !image->green_mask || !image->blue_mask) {
    XDestroyImage(image);  // a palette's indices: no colours without the colour map
    return false;
  }

  // XGetPixel gives each pixel as a number whatever the image's byte order; rows of 32-bit
  // little-endian pixels are the codec's own and are converted whole.
  const PixelCodec codec(PixelFormat{image->bits_per_pixel, static_cast<uint32_t>(image->red_mask),
                                     static_cast<uint32_t>(image->green_mask), static_cast<uint32_t>(image->blue_mask)});
  const bool rows = codec.Storable() && image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
  for (int y = 0; y < readHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(argb) + static_cast<size_t>(y) * pitchBytes);
    if (rows) {
      codec.UnpackRow(reinterpret_cast<const uint8_t*>(image->data) + static_cast<size_t>(y) * image->bytes_per_line,
                      readWidth, row);
      continue;
    }
    for (int x = 0; x < readWidth; ++x) row[x] = codec.Unpack(static_cast<uint32_t>(XGetPixel(image, x, y)));
  }
  XDestroyImage(image);
  return true;
}

}  // namespace win32::sdl
