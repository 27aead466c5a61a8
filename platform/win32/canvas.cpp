/*
 * Draws clipped shapes into a caller's pixel memory through the pixel codec. At turns a position
 * into an address without checking it, so the drawing methods first test Visible or cut their
 * range to clip_. That rectangle stays inside the view, and for a view that cannot be drawn into
 * it stays empty, which turns every drawing call into a no-op.
 */
#include "platform/win32/canvas.h"

#include <algorithm>

namespace win32 {

Canvas::Canvas(const PixelView& view) : view_(view), codec_(view.format), clip_{0, 0, view.width, view.height} {
  if (!codec_.Storable() || !view_.pixels) clip_ = {0, 0, 0, 0};  // nothing is visible
}

void Canvas::SetClip(const RECT& clip) {
  // A new clip here would reopen the empty one set by the constructor and let drawing reach null
  // pixels.
  if (!codec_.Storable() || !view_.pixels) return;
  clip_ = {std::max<LONG>(clip.left, 0), std::max<LONG>(clip.top, 0), std::min<LONG>(clip.right, view_.width),
           std::min<LONG>(clip.bottom, view_.height)};
}

void Canvas::ResetClip() { SetClip({0, 0, view_.width, view_.height}); }

bool Canvas::Visible(int x, int y) const {
  return x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom;
}

uint8_t* Canvas::At(int x, int y) const {
  return view_.pixels + static_cast<ptrdiff_t>(y) * view_.pitch + static_cast<ptrdiff_t>(x) * codec_.BytesPerPixel();
}

void Canvas::Fill(const RECT& rect, uint32_t rgb) {
  const int left = std::max<int>(rect.left, clip_.left);
  const int right = std::min<int>(rect.right, clip_.right);
  const int top = std::max<int>(rect.top, clip_.top);
  const int bottom = std::min<int>(rect.bottom, clip_.bottom);
  if (left >= right || top >= bottom) return;
  const uint32_t pixel = codec_.Pack(rgb);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) codec_.Store(At(x, y), pixel);
  }
}

void Canvas::Pixel(int x, int y, uint32_t rgb) {
  if (Visible(x, y)) codec_.Store(At(x, y), codec_.Pack(rgb));
}

// Fill's right edge is exclusive, hence the 1: x0 = 3 and x1 = 5 become 3..6, three pixels.
void Canvas::HorizontalLine(int x0, int x1, int y, uint32_t rgb) { Fill({x0, y, x1 + 1, y + 1}, rgb); }

void Canvas::VerticalLine(int x, int y0, int y1, uint32_t rgb) { Fill({x, y0, x + 1, y1 + 1}, rgb); }

void Canvas::DottedFrame(const RECT& rect, uint32_t rgb) {
  const int right = rect.right - 1;
  const int bottom = rect.bottom - 1;
  for (int x = rect.left; x <= right; ++x) {
    if (((x - rect.left) & 1) == 0) Pixel(x, rect.top, rgb);
    // Parity counts steps from the top-left corner, so the dots run on around the corners.
    if (((x - rect.left + bottom - rect.top) & 1) == 0) Pixel(x, bottom, rgb);
  }
  for (int y = rect.top + 1; y < bottom; ++y) {
    if (((y - rect.top) & 1) == 0) Pixel(rect.left, y, rgb);
    if (((right - rect.left + y - rect.top) & 1) == 0) Pixel(right, y, rgb);
  }
}

void Canvas::Blend(int x, int y, uint32_t rgb, int coverage) {
  if (coverage <= 0 || !Visible(x, y)) return;
  if (coverage >= 255) {
    codec_.Store(At(x, y), codec_.Pack(rgb));
    return;
  }
  const uint32_t under = codec_.Unpack(codec_.Load(At(x, y)));
  uint32_t mixed = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int from = static_cast<int>((under >> shift) & 0xFF);
    const int to = static_cast<int>((rgb >> shift) & 0xFF);
    // Adding 127 rounds to the nearest value: 100 towards 200 at coverage 128 gives 38427 / 255 =
    // 150.
    mixed |= static_cast<uint32_t>((from * (255 - coverage) + to * coverage + 127) / 255) << shift;
  }
  codec_.Store(At(x, y), codec_.Pack(mixed));
}

}  // namespace win32
