// The canvas: colours packed by channel masks, blending and clipping.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/canvas.h"

namespace {

using win32::PixelFormat;
using win32::Canvas;

// The rows are packed without padding, so four pixels of 24 bits give a pitch of 12. The view
// points into this object's own bytes, so a copied Surface would still draw into the original.
struct Surface {
  Surface(int width, int height, PixelFormat format)
      : bytes(static_cast<size_t>(width * height * format.bitsPerPixel / 8 + 64), 0xAB),
        view{bytes.data(), width * format.bitsPerPixel / 8, width, height, format} {}
  // The value is put together byte by byte, lowest first, so a 3-byte pixel is read without
  // touching its neighbour.
  uint32_t Raw(int x, int y) const {
    const int size = view.format.bitsPerPixel / 8;
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(bytes[y * view.pitch + x * size + i]) << (8 * i);
    return value;
  }
  // The colour (0xRRGGBB) that pixel shows.
  uint32_t Colour(int x, int y) const {
    const win32::PixelCodec codec(view.format);
    return codec.Unpack(Raw(x, y)) & 0x00FFFFFFu;
  }
  // Must stay declared before the view, whose initialiser takes bytes.data(); members are
  // initialised in declaration order.
  std::vector<uint8_t> bytes;  // a guard tail beyond the rows stays 0xAB
  win32::PixelView view;
};

struct FormatCase {
  const char* name;
  PixelFormat format;
  uint32_t red;     // pure red as stored
  uint32_t face;    // 0xD4D0C8 as stored
  uint32_t faceBack;  // and as read back
};

// With five bits of green, 208 becomes 25 of 31 and reads back as 206, the same value that six
// bits give, so both 16-bit layouts show 0xD6CEC5.
const FormatCase kFormats[] = {
    {"X8R8G8B8", {32, 0x00FF0000, 0x0000FF00, 0x000000FF}, 0x00FF0000, 0x00D4D0C8, 0xD4D0C8},
    {"X8B8G8R8", {32, 0x000000FF, 0x0000FF00, 0x00FF0000}, 0x000000FF, 0x00C8D0D4, 0xD4D0C8},
    {"R8G8B8", {24, 0xFF0000, 0x00FF00, 0x0000FF}, 0xFF0000, 0xD4D0C8, 0xD4D0C8},
    // 212 -> 26 of 31 -> 214; 208 -> 51 of 63 -> 206; 200 -> 24 of 31 -> 197.
    {"R5G6B5", {16, 0xF800, 0x07E0, 0x001F}, 0xF800, 26u << 11 | 51u << 5 | 24u, 0xD6CEC5},
    {"X1R5G5B5", {16, 0x7C00, 0x03E0, 0x001F}, 0x7C00, 26u << 10 | 25u << 5 | 24u, 0xD6CEC5},
};

TEST(Canvas, PacksByChannelMasks) {
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.name);
    Surface surface(4, 3, c.format);
    Canvas canvas(surface.view);
    canvas.Fill({0, 0, 4, 3}, 0xD4D0C8);
    canvas.Pixel(1, 1, 0xFF0000);
    EXPECT_EQ(surface.Raw(1, 1), c.red);
    EXPECT_EQ(surface.Raw(3, 2), c.face);
    EXPECT_EQ(surface.Colour(3, 2), c.faceBack);
    EXPECT_EQ(surface.Colour(1, 1), 0xFF0000u);
    // Everything past the third row is the guard tail, which the fill must leave alone.
    const size_t used = static_cast<size_t>(surface.view.pitch) * 3;
    for (size_t i = used; i < surface.bytes.size(); ++i) ASSERT_EQ(surface.bytes[i], 0xAB) << i;
  }
}

// Coverage runs from 0, which keeps the background, to 255, which replaces it. Black at 128 over
// white leaves 255 - 128 = 127, or 0x7F, in each channel.
TEST(Canvas, BlendsByCoverage) {
  Surface surface(3, 1, {32, 0x00FF0000, 0x0000FF00, 0x000000FF});
  Canvas canvas(surface.view);
  canvas.Fill({0, 0, 3, 1}, 0xFFFFFF);
  canvas.Blend(0, 0, 0x000000, 128);
  canvas.Blend(1, 0, 0x000000, 0);
  canvas.Blend(2, 0, 0x204060, 255);
  EXPECT_EQ(surface.Colour(0, 0), 0x7F7F7Fu);
  EXPECT_EQ(surface.Colour(1, 0), 0xFFFFFFu);
  EXPECT_EQ(surface.Colour(2, 0), 0x204060u);
}

TEST(Canvas, ClipsToTheClipRectangleAndTheView) {
  Surface surface(8, 8, {32, 0x00FF0000, 0x0000FF00, 0x000000FF});
  Canvas canvas(surface.view);
  canvas.Fill({-100, -100, 100, 100}, 0x000000);  // the whole view, nothing beyond it
  // Right and bottom are exclusive: of the pixels checked below, (4, 4) is filled and (5, 5) is
  // not.
  canvas.SetClip({2, 2, 5, 5});
  canvas.Fill({0, 0, 8, 8}, 0xFFFFFF);
  canvas.HorizontalLine(-5, 20, 6, 0xFF0000);  // outside the clip: dropped
  // Column 7 lies outside the clip, so the vertical line needs the reset to show. Its span of -3
  // to 30 is then cut to the view's rows 0 to 7.
  canvas.ResetClip();
  canvas.VerticalLine(7, -3, 30, 0x00FF00);
  EXPECT_EQ(surface.Colour(1, 1), 0x000000u);
  EXPECT_EQ(surface.Colour(2, 2), 0xFFFFFFu);
  EXPECT_EQ(surface.Colour(4, 4), 0xFFFFFFu);
  EXPECT_EQ(surface.Colour(5, 5), 0x000000u);
  EXPECT_EQ(surface.Colour(3, 6), 0x000000u);
  EXPECT_EQ(surface.Colour(7, 0), 0x00FF00u);
  EXPECT_EQ(surface.Colour(7, 7), 0x00FF00u);
  for (size_t i = static_cast<size_t>(surface.view.pitch) * 8; i < surface.bytes.size(); ++i) {
    ASSERT_EQ(surface.bytes[i], 0xAB) << i;
  }
}

// A dot falls where x + y is even, counted from this frame's corner at 0, 0. That is why the right
// edge, at x = 5, is marked on the odd rows and the left edge on the even ones.
TEST(Canvas, DottedFrameMarksEveryOtherOutlinePixel) {
  Surface surface(6, 5, {32, 0x00FF0000, 0x0000FF00, 0x000000FF});
  Canvas canvas(surface.view);
  canvas.Fill({0, 0, 6, 5}, 0xFFFFFF);
  canvas.DottedFrame({0, 0, 6, 5}, 0x000000);
  const char* expected[5] = {"X.X.X.", ".....X", "X.....", ".....X", "X.X.X."};
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(surface.Colour(x, y) == 0, expected[y][x] == 'X') << x << "," << y;
    }
  }
}

TEST(Canvas, UnwritableLayoutDrawsNothing) {
  Surface surface(4, 4, {8, 0xE0, 0x1C, 0x03});
  Canvas canvas(surface.view);
  canvas.Fill({0, 0, 4, 4}, 0xFFFFFF);
  canvas.Pixel(1, 1, 0);
  canvas.Blend(2, 2, 0, 100);
  // The whole buffer is compared, rows as well as tail, because a layout of one byte a pixel must
  // not be written at all.
  for (uint8_t byte : surface.bytes) ASSERT_EQ(byte, 0xAB);
}

}  // namespace
