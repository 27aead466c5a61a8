// Drawing into a window's pixels in whatever layout the window system gave (16 or 32 bits, by
// channel masks): filled rectangles, lines, pixel patterns and antialiased text, all clipped.
#pragma once

#include <cstdint>

#include "platform/text/text.h"
#include "platform/win32/window_system.h"

namespace win32::dialog {

// Colours are 0xRRGGBB.
class Canvas {
 public:
  explicit Canvas(const PixelView& view);

  int Width() const { return view_.width; }
  int Height() const { return view_.height; }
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
  uint32_t ReadPixel(int x, int y) const;

 private:
  struct Channel {
    int shift;
    int bits;
  };
  static Channel ChannelOf(uint32_t mask);
  bool Visible(int x, int y) const;
  uint32_t Pack(uint32_t rgb) const;
  uint32_t Unpack(uint32_t pixel) const;
  uint32_t Load(int x, int y) const;
  void Store(int x, int y, uint32_t pixel);

  PixelView view_;
  int bytesPerPixel_;
  Channel red_, green_, blue_;
  RECT clip_;
};

// Draws a run of text with its baseline at y; returns the pen position after it.
int DrawText(Canvas& canvas, text::Face& face, int x, int baseline, const char* text, uint32_t rgb);

}  // namespace win32::dialog
