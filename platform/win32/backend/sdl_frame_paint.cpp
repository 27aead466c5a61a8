/*
 * Draws a classic window frame into a pixel buffer: the face colour first, then the border rings,
 * then the caption's gradient, close box and title. The order matters, since later steps paint
 * over earlier ones. PaintFrame drives the work and takes the button's place from CloseBoxRect,
 * which callers can also use, so that a click is tested against the same rectangle that was drawn.
 * Nothing is kept between calls.
 */
#include "platform/win32/backend/sdl_frame_paint.h"

#include "platform/win32/canvas.h"
#include "platform/win32/system_colours.h"

#include <algorithm>

namespace win32::sdl {

namespace {

using system_colour::kDarkShadow;
using system_colour::kFace;
using system_colour::kHighlight;
using system_colour::kLight;
using system_colour::kShadow;
constexpr uint32_t kGlyph = system_colour::kText;

constexpr int kButtonWidth = 16;   // SM_CXSIZE less its margins
constexpr int kButtonHeight = 14;  // SM_CYSIZE less its margins
constexpr int kButtonMargin = 2;   // from the caption's right end and top
constexpr int kTitleIndent = 3;

// One ring of an edge: top and left in `topLeft`, bottom and right in `bottomRight`.
void Ring(Canvas& canvas, int left, int top, int right, int bottom, uint32_t topLeft, uint32_t bottomRight) {
  if (right - left < 1 || bottom - top < 1) return;
  canvas.Fill({left, top, right, top + 1}, topLeft);
  canvas.Fill({left, top, left + 1, bottom}, topLeft);
  // Drawn last, so the top right and bottom left corner pixels take this colour, and a ring one
  // pixel wide has no other.
  canvas.Fill({left, bottom - 1, right, bottom}, bottomRight);
  canvas.Fill({right - 1, top, right, bottom}, bottomRight);
}

// Interpolates each 8-bit channel on its own and leaves the top byte 0. Signed arithmetic lets a
// channel fall as well as rise: from 200 to 100 at step 1 of 3 gives 200 - 33 = 167. Zero steps,
// from a band one pixel wide, count as one to avoid a division by zero.
uint32_t Mix(uint32_t from, uint32_t to, int step, int steps) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((from >> shift) & 0xFF);
    const int b = static_cast<int>((to >> shift) & 0xFF);
    out |= static_cast<uint32_t>(a + (b - a) * step / std::max(steps, 1)) << shift;
  }
  return out;
}

// The caption band: below the top border, as high as the caption less its bottom line.
RECT CaptionBand(const FramePicture& picture) {
  // The left inset also serves as the top border's thickness, because insets.top includes the
  // caption.
  const int frame = picture.insets.left;
  return {frame, frame, picture.width - picture.insets.right, frame + kCaptionHeight - 1};
}

void PaintCloseBox(Canvas& canvas, const RECT& box, bool pressed) {
  canvas.Fill(box, kFace);
  if (pressed) {
    Ring(canvas, box.left, box.top, box.right, box.bottom, kDarkShadow, kHighlight);
    Ring(canvas, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1, kShadow, kLight);
  } else {
    Ring(canvas, box.left, box.top, box.right, box.bottom, kHighlight, kDarkShadow);
    Ring(canvas, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1, kLight, kShadow);
  }
  // Two crossing strokes, two pixels thick, 8 x 7 in the middle of the button.
  const int shift = pressed ? 1 : 0;
  // In a 16 x 14 button the cross starts 4 pixels in and 3 down, one more each way when pressed.
  // Row 0 sets columns 0, 1, 6 and 7; in row 3 both strokes meet on columns 3 and 4.
  const int left = box.left + (kButtonWidth - 8) / 2 + shift;
  const int top = box.top + (kButtonHeight - 7) / 2 + shift;
  for (int row = 0; row < 7; ++row) {
    canvas.Pixel(left + row, top + row, kGlyph);
    canvas.Pixel(left + row + 1, top + row, kGlyph);
    canvas.Pixel(left + 6 - row, top + row, kGlyph);
    canvas.Pixel(left + 7 - row, top + row, kGlyph);
  }
}

void PaintTitle(Canvas& canvas, const RECT& band, int right, const char* title, uint32_t colour, text::Face& face) {
  const text::Metrics& metrics = face.GetMetrics();
  const int bandHeight = band.bottom - band.top;
  // Centres the line of text in the band: with top 4, height 18, ascent 11 and descent 3 the
  // baseline is 4 + 2 + 11 = 17.
  const int baseline = band.top + (bandHeight - (metrics.ascent + metrics.descent)) / 2 + metrics.ascent;
  int pen = band.left + kTitleIndent;
  for (const char* c = title; *c; ++c) {
    // Without the cast, bytes above 127 would become negative codes where char is signed.
    const text::Glyph& glyph = face.GetGlyph(static_cast<unsigned char>(*c));
    if (pen + glyph.left + glyph.width > right) break;  // no partly drawn letters
    for (int y = 0; y < glyph.height; ++y) {
      const int screenY = baseline - glyph.top + y;
      // Glyphs taller than the band lose their outer rows here instead of running into the border.
      if (screenY < band.top || screenY >= band.bottom) continue;
      for (int x = 0; x < glyph.width; ++x) {
        canvas.Blend(pen + glyph.left + x, screenY, colour, glyph.coverage[y * glyph.width + x]);
      }
    }
    pen += glyph.advance;
  }
}

}  // namespace

RECT CloseBoxRect(const FramePicture& picture) {
  const RECT band = CaptionBand(picture);
  const RECT box{band.right - kButtonMargin - kButtonWidth, band.top + kButtonMargin, band.right - kButtonMargin,
                 band.top + kButtonMargin + kButtonHeight};
  // An empty rectangle, right equal to left, is the sign for "no button" that PaintFrame tests.
  if (!picture.closeBox || box.left < band.left || box.bottom > band.bottom) return {0, 0, 0, 0};
  return box;
}

void PaintFrame(const FramePicture& picture, text::Face* face, uint32_t* argb, int pitchPixels) {
  Canvas canvas(PixelView{reinterpret_cast<uint8_t*>(argb), pitchPixels * 4, picture.width, picture.height, kXrgb8888});
  const int w = picture.width;
  const int h = picture.height;
  canvas.Fill({0, 0, w, h}, kFace);
  if (picture.insets.left >= 2) {
    Ring(canvas, 0, 0, w, h, kLight, kDarkShadow);
    Ring(canvas, 1, 1, w - 1, h - 1, kHighlight, kShadow);
  } else if (picture.insets.left == 1) {
    Ring(canvas, 0, 0, w, h, kDarkShadow, kDarkShadow);
  }

  const RECT band = CaptionBand(picture);
  // The top inset of a captioned frame is the border plus the caption, so a smaller difference
  // means a border alone.
  if (picture.insets.top - picture.insets.left < kCaptionHeight) return;  // no caption
  const int span = static_cast<int>(band.right - band.left);
  const uint32_t left = picture.active ? system_colour::kActiveCaption : system_colour::kInactiveCaption;
  const uint32_t right = picture.active ? system_colour::kGradientActiveCaption : system_colour::kGradientInactiveCaption;
  for (int x = 0; x < span; ++x) {
    // Dividing by span - 1 makes the last column exactly the right-hand colour.
    canvas.Fill({band.left + x, band.top, band.left + x + 1, band.bottom}, Mix(left, right, x, span - 1));
  }
  const RECT box = CloseBoxRect(picture);
  int titleRight = band.right - kButtonMargin;
  if (box.right > box.left) {
    PaintCloseBox(canvas, box, picture.closePressed);
    titleRight = box.left - kButtonMargin;
  }
  if (face && picture.title) {
    PaintTitle(canvas, band, titleRight, picture.title, picture.active ? system_colour::kCaptionText : system_colour::kInactiveCaptionText, *face);
  }
}

}  // namespace win32::sdl
