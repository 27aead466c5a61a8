// The frame picture on its own, without a display: geometry of the close box, clipping of the
// title, and no pixel written outside the picture whatever its size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/backend/sdl_frame_paint.h"

namespace {

using win32::sdl::CloseBoxRect;
using win32::sdl::FramePicture;
using win32::sdl::PaintFrame;

// With these insets the caption fills rows 3 to 20 of a picture, and row 21, the last of the 22 at
// the top, is the line under it.
constexpr win32::FrameInsets kCaptioned{3, 22, 3, 3};
constexpr uint32_t kGuard = 0x12345678;

struct Painted {
  int width;
  int pitch;
  std::vector<uint32_t> pixels;
  // The top byte is masked off, so expected colours are written as plain 0xRRGGBB.
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * pitch + x] & 0xFFFFFF; }
};

// Paints into rows wider than the picture, with guard values past its right edge and last row.
Painted Paint(const FramePicture& picture, text::Face* face) {
  // The pitch counts pixels, not bytes. Five spare columns and one spare row stay at the guard
  // value unless the painter strays, and a write left of column 0 shows up in the margin of the
  // row above.
  Painted out{picture.width, picture.width + 5, {}};
  out.pixels.assign(static_cast<size_t>(out.pitch) * (picture.height + 1), kGuard);
  PaintFrame(picture, face, out.pixels.data(), out.pitch);
  return out;
}

// The caller owns the face and must keep it alive while PaintFrame uses the raw pointer. The
// result can be null when no family matches.
std::unique_ptr<text::Face> TitleFace() {
  text::FaceRequest request;
  request.families = "Tahoma,Arial,Liberation Sans";
  request.weight = 700;
  request.pixelHeight = 11;
  return text::OpenFace(request);
}

// Two pixels stay free inside the caption: the right edge is 640 - 3 - 2 = 635 and the top is 3 +
// 2 = 5. The box is 16 wide and 14 high, so it starts at 619 and ends at 19.
TEST(FramePaintTest, CloseBoxSitsAtTheCaptionsRightEnd) {
  const RECT box = CloseBoxRect({640, 480, kCaptioned, "t", true, true, false});
  EXPECT_EQ(box.left, 619);
  EXPECT_EQ(box.top, 5);
  EXPECT_EQ(box.right, 635);
  EXPECT_EQ(box.bottom, 19);
  const RECT none = CloseBoxRect({640, 480, kCaptioned, "t", true, false, false});
  EXPECT_EQ(none.right - none.left, 0) << "no system menu, no close box";
}

TEST(FramePaintTest, AnySizeStaysInsideThePicture) {
  const auto face = TitleFace();
  // Widths 23 and 24 bracket the limit. The box starts 21 pixels from the right edge, so at 24 it
  // starts at 3, just inside the left inset, and at 23 it would start at 2, on the border.
  const struct {
    int width, height;
    bool closeBoxFits;
  } kSizes[] = {{1, 1, false}, {6, 25, false}, {23, 25, false}, {24, 25, true}, {27, 40, true}, {640, 480, true}};
  const std::string title(300, 'W');
  for (const auto& size : kSizes) {
    for (const bool active : {true, false}) {
      const FramePicture picture{size.width, size.height, kCaptioned, title.c_str(), active, true, true};
      const Painted painted = Paint(picture, face.get());
      for (int y = 0; y <= size.height; ++y) {
        for (int x = 0; x < painted.pitch; ++x) {
          // Pixels of the picture itself may hold anything; only the margin and the extra row are
          // compared.
          if (x < size.width && y < size.height) continue;
          ASSERT_EQ(painted.pixels[static_cast<size_t>(y) * painted.pitch + x], kGuard)
              << size.width << "x" << size.height << " wrote past its edge at " << x << "," << y;
        }
      }
      const RECT box = CloseBoxRect(picture);
      EXPECT_EQ(box.right > box.left, size.closeBoxFits) << size.width << "x" << size.height;
    }
  }
}

// The box starts at 200 - 21 = 179, so title pixels must stay left of column 177.
TEST(FramePaintTest, LongTitleStopsBeforeTheCloseBox) {
  const auto face = TitleFace();
  ASSERT_TRUE(face) << "no font";
  const std::string title(100, 'W');
  const FramePicture picture{200, 100, kCaptioned, title.c_str(), true, true, false};
  const Painted painted = Paint(picture, face.get());
  const RECT box = CloseBoxRect(picture);
  int white = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      // Only pure white counts as title ink, so the caption's gradient and partly covered glyph
      // edges are skipped.
      if (painted.At(x, y) != 0xFFFFFF) continue;
      const bool border = x == 1 || y == 1;          // the raised edge's highlight
      const bool closeBox = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
      if (border || closeBox) continue;
      ++white;
      EXPECT_LT(x, box.left - 2) << "title over the close box at " << x << "," << y;
      EXPECT_GE(y, 3);
      EXPECT_LT(y, 21) << "title below the caption";
    }
  }
  // Without this check a title that was never drawn would pass the loop above.
  EXPECT_GT(white, 50) << "the title was not drawn";
}

// Columns 3 and 296 are the first and last inside the side insets of a 300 pixel picture, so they
// show both ends of the gradient. The empty title and the absent close box leave those samples
// uncovered.
TEST(FramePaintTest, CaptionColoursFollowActivation) {
  const FramePicture active{300, 200, kCaptioned, "", true, false, false};
  FramePicture inactive = active;
  inactive.active = false;
  const Painted a = Paint(active, nullptr);
  const Painted i = Paint(inactive, nullptr);
  EXPECT_EQ(a.At(3, 10), 0x0A246Au);
  EXPECT_EQ(a.At(296, 10), 0xA6CAF0u);
  EXPECT_EQ(i.At(3, 10), 0x808080u);
  EXPECT_EQ(i.At(296, 10), 0xC0C0C0u);
  EXPECT_EQ(a.At(150, 21), 0xD4D0C8u) << "the line under the caption";
  EXPECT_EQ(a.At(150, 100), 0xD4D0C8u) << "the client area's place";
}

TEST(FramePaintTest, NoCaptionBandWithoutACaption) {
  // The top inset equals the other three, which leaves no room for a caption even though a title
  // and a system menu are requested.
  const FramePicture bordered{100, 60, {3, 3, 3, 3}, "title", true, true, false};
  const Painted painted = Paint(bordered, nullptr);
  EXPECT_EQ(painted.At(10, 10), 0xD4D0C8u);
  EXPECT_EQ(painted.At(0, 0), 0xD4D0C8u);
  EXPECT_EQ(painted.At(99, 59), 0x404040u);
}

}  // namespace
