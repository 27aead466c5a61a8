// Drawing into pixels in any layout the pixel-format codec stores: filled rectangles, lines, pixel
// patterns and coverage blends, all clipped. The dialog controls and our own window frames are
// drawn with it.
#pragma once

#include <cstdint>

#include "platform/win32/backend/pixel_format.h"
#include "platform/win32/window_system.h"

namespace win32 {

// Colours are 0xRRGGBB.
class Canvas {
 public:
  // A view in a layout the codec cannot store (or without pixels) is drawn nothing into.
  explicit Canvas(const PixelView& view);

  // Drawing outside the clip rectangle (always within the view) is dropped.
  void SetClip(const RECT& clip);
  void ResetClip();

  void Fill(const RECT& rect, uint32_t rgb);
  void Pixel(int x, int y, uint32_t rgb);
  void HorizontalLine(int x0, int x1, int y, uint32_t rgb);  // x0..x1 inclusive
  void VerticalLine(int x, int y0, int y1, uint32_t rgb);    // y0..y1 inclusive
  // Every other pixel of the rectangle's outline, as a focus mark.
  void DottedFrame(const RECT& rect, uint32_t rgb);
  // Mixes the colour over what is there by coverage (0..255).
  void Blend(int x, int y, uint32_t rgb, int coverage);

 private:
  bool Visible(int x, int y) const;
  uint8_t* At(int x, int y) const;

  PixelView view_;
  PixelCodec codec_;
  RECT clip_;
};

}  // namespace win32
