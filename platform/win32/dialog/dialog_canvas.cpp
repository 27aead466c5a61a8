/*
 * Draws rectangles, lines, dotted frames and text into pixels of 2, 3 or 4 bytes whose channels
 * are given by masks. The constructor turns each mask into a shift and a bit count; Pack and
 * Unpack use them to convert between 0xRRGGBB and a stored pixel, which Load and Store move byte
 * by byte. Neither of those two checks bounds, so their callers test the position first. DrawText
 * goes through Blend and is clipped with it.
 */
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/win32/dialog/dialog_manager_canvas.h"

namespace win32::dialog {
namespace {

uint32_t MaxOf(int bits) { return (1u << bits) - 1; }

// Scales 0..255 to the channel's range, rounding to nearest: 128 in 5 bits is 4095 / 255 = 16.
uint32_t Quantise(uint32_t value8, int bits) {
  if (bits <= 0) return 0;
  return (value8 * MaxOf(bits) + 127) / 255;
}

uint32_t Expand(uint32_t value, int bits) {
  // A missing channel reads as 0; without this test the division below would be by zero.
  if (bits <= 0) return 0;
  // The reverse of Quantise, exact at both ends but not between: 16 of 31 comes back as 4095 / 31
  // = 132, not 128.
  return (value * 255 + MaxOf(bits) / 2) / MaxOf(bits);
}

}  // namespace

// A channel is a contiguous mask; of a mask wider than 8 bits only the top 8 are written.
Canvas::Channel Canvas::ChannelOf(uint32_t mask) {
  if (!mask) return {0, 0};
  const int bits = std::popcount(mask);
  const int used = std::min(bits, 8);
  // The shift skips the low bits that are dropped: ten bits starting at bit 20 give shift 22 and 8
  // bits, while 0xF800 keeps all 5 at shift 11.
  return {std::countr_zero(mask) + bits - used, used};
}

Canvas::Canvas(const PixelView& view)
    : view_(view),
      bytesPerPixel_(view.format.bitsPerPixel / 8),
      red_(ChannelOf(view.format.redMask)),
      green_(ChannelOf(view.format.greenMask)),
      blue_(ChannelOf(view.format.blueMask)),
      clip_{0, 0, view.width, view.height} {
  if (bytesPerPixel_ < 2 || bytesPerPixel_ > 4 || !view_.pixels) {
    bytesPerPixel_ = 0;  // a layout we cannot write: draw nothing
    clip_ = {0, 0, 0, 0};
  }
}

void Canvas::SetClip(const RECT& clip) {
  // Keeps the clip empty for a layout that cannot be written.
  if (bytesPerPixel_ == 0) return;
  clip_ = {std::max<LONG>(clip.left, 0), std::max<LONG>(clip.top, 0), std::min<LONG>(clip.right, view_.width),
           std::min<LONG>(clip.bottom, view_.height)};
}

void Canvas::ResetClip() { SetClip({0, 0, view_.width, view_.height}); }

bool Canvas::Visible(int x, int y) const {
  return x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom;
}

// Bits outside the three masks, such as alpha, are written as 0.
uint32_t Canvas::Pack(uint32_t rgb) const {
  return Quantise((rgb >> 16) & 0xFF, red_.bits) << red_.shift |
         Quantise((rgb >> 8) & 0xFF, green_.bits) << green_.shift | Quantise(rgb & 0xFF, blue_.bits) << blue_.shift;
}

uint32_t Canvas::Unpack(uint32_t pixel) const {
  auto channel = [pixel](const Channel& c) { return Expand((pixel >> c.shift) & MaxOf(c.bits), c.bits); };
  return channel(red_) << 16 | channel(green_) << 8 | channel(blue_);
}

// Pixels are little-endian words of 2, 3 or 4 bytes.
uint32_t Canvas::Load(int x, int y) const {
  const uint8_t* p = view_.pixels + static_cast<ptrdiff_t>(y) * view_.pitch + x * bytesPerPixel_;
  uint32_t pixel = 0;
  for (int i = 0; i < bytesPerPixel_; ++i) pixel |= static_cast<uint32_t>(p[i]) << (8 * i);
  return pixel;
}

void Canvas::Store(int x, int y, uint32_t pixel) {
  uint8_t* p = view_.pixels + static_cast<ptrdiff_t>(y) * view_.pitch + x * bytesPerPixel_;
  // Writes just the pixel's own bytes, so with 3 bytes the next pixel is untouched.
  for (int i = 0; i < bytesPerPixel_; ++i) p[i] = static_cast<uint8_t>(pixel >> (8 * i));
}

void Canvas::Fill(const RECT& rect, uint32_t rgb) {
  const int left = std::max<int>(rect.left, clip_.left);
  const int right = std::min<int>(rect.right, clip_.right);
  const int top = std::max<int>(rect.top, clip_.top);
  const int bottom = std::min<int>(rect.bottom, clip_.bottom);
  if (left >= right || top >= bottom) return;
  const uint32_t pixel = Pack(rgb);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) Store(x, y, pixel);
  }
}

void Canvas::Pixel(int x, int y, uint32_t rgb) {
  if (Visible(x, y)) Store(x, y, Pack(rgb));
}

void Canvas::HorizontalLine(int x0, int x1, int y, uint32_t rgb) { Fill({x0, y, x1 + 1, y + 1}, rgb); }

void Canvas::VerticalLine(int x, int y0, int y1, uint32_t rgb) { Fill({x, y0, x + 1, y1 + 1}, rgb); }

// A dot falls where the distance from the top-left corner is even. For {0, 0, 5, 4} the top row
// has x = 0, 2, 4 and the bottom row x = 1, 3. The second loop leaves out both rows, already done.
void Canvas::DottedFrame(const RECT& rect, uint32_t rgb) {
  const int right = rect.right - 1;
  const int bottom = rect.bottom - 1;
  for (int x = rect.left; x <= right; ++x) {
    if (((x - rect.left) & 1) == 0) Pixel(x, rect.top, rgb);
    if (((x - rect.left + bottom - rect.top) & 1) == 0) Pixel(x, bottom, rgb);
  }
  for (int y = rect.top + 1; y < bottom; ++y) {
    if (((y - rect.top) & 1) == 0) Pixel(rect.left, y, rgb);
    if (((right - rect.left + y - rect.top) & 1) == 0) Pixel(right, y, rgb);
  }
}

void Canvas::Blend(int x, int y, uint32_t rgb, int coverage) {
  // Returning early also spares the pixel a trip through Unpack and Pack.
  if (coverage <= 0 || !Visible(x, y)) return;
  if (coverage >= 255) {
    Store(x, y, Pack(rgb));
    return;
  }
  const uint32_t under = Unpack(Load(x, y));
  uint32_t mixed = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int from = static_cast<int>((under >> shift) & 0xFF);
    const int to = static_cast<int>((rgb >> shift) & 0xFF);
    // The weights add up to 255: 200 towards 0 at coverage 51 gives 40927 / 255 = 160.
    mixed |= static_cast<uint32_t>((from * (255 - coverage) + to * coverage + 127) / 255) << shift;
  }
  Store(x, y, Pack(mixed));
}

// Tests the view and not the clip, so clipped-out pixels can be read. Outside the view the answer
// is 0, the same as black.
uint32_t Canvas::ReadPixel(int x, int y) const {
  if (bytesPerPixel_ == 0 || x < 0 || y < 0 || x >= view_.width || y >= view_.height) return 0;
  return Unpack(Load(x, y));
}

// Returns the pen position after the last glyph, so a caller can continue the line or measure it.
int DrawText(Canvas& canvas, text::Face& face, int x, int baseline, const char* text, uint32_t rgb) {
  if (!text) return x;
  for (const char* p = text; *p; ++p) {
    // The cast keeps bytes above 127 from becoming negative character codes where char is signed.
    const text::Glyph& glyph = face.GetGlyph(static_cast<unsigned char>(*p));
    const int left = x + glyph.left;
    // glyph.top counts upwards from the baseline: baseline 20 and top 9 put the first row at y =
    // 11.
    const int top = baseline - glyph.top;
    for (int row = 0; row < glyph.height; ++row) {
      const uint8_t* coverage = glyph.coverage + static_cast<ptrdiff_t>(row) * glyph.width;
      for (int column = 0; column < glyph.width; ++column) {
        canvas.Blend(left + column, top + row, rgb, coverage[column]);
      }
    }
    x += glyph.advance;
  }
  return x;
}

}  // namespace win32::dialog
