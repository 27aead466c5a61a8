#include "platform/win32/backend/sdl_x11_screen.h"

#include "platform/win32/backend/sdl_x11_connection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace win32::sdl {

namespace {

// The position of a mask's lowest bit and its width, to scale a channel to 8 bits.
struct Channel {
  int shift = 0;
  int bits = 0;
  explicit Channel(unsigned long mask) {
    if (!mask) return;
    while (!(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    while (mask & 1) {
      mask >>= 1;
      ++bits;
    }
  }
  uint32_t Extract(unsigned long pixel) const {
    if (bits == 0) return 0;
    const uint32_t value = static_cast<uint32_t>(pixel >> shift) & ((1u << bits) - 1);
    return bits >= 8 ? value >> (bits - 8) : (value * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
  }
};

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

  const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
  const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                      image->green_mask == 0xFF00 && image->blue_mask == 0xFF && image->byte_order == LSBFirst;
  for (int y = 0; y < readHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(argb) + static_cast<size_t>(y) * pitchBytes);
    if (direct) {
      const auto* source = reinterpret_cast<const uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line);
      for (int x = 0; x < readWidth; ++x) row[x] = 0xFF000000u | (source[x] & 0x00FFFFFFu);
      continue;
    }
    for (int x = 0; x < readWidth; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      row[x] = 0xFF000000u | red.Extract(pixel) << 16 | green.Extract(pixel) << 8 | blue.Extract(pixel);
    }
  }
  XDestroyImage(image);
  return true;
}

}  // namespace win32::sdl
