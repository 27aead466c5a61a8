/*
 * Turns each byte of a string into a glyph and blends its coverage onto the canvas, advancing the
 * pen.
 */
#include "platform/win32/dialog/dialog_text.h"

namespace win32::dialog {

int DrawText(Canvas& canvas, text::Face& face, int x, int baseline, const char* text, uint32_t rgb) {
  if (!text) return x;
  for (const char* p = text; *p; ++p) {
    // Without the cast, bytes from 0x80 up could turn negative where char is signed.
    const text::Glyph& glyph = face.GetGlyph(static_cast<unsigned char>(*p));
    const int left = x + glyph.left;
    // Glyph tops count upwards: baseline 20 and top 9 start at row 11.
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
