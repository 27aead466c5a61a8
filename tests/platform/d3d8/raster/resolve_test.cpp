// The resolve onto a surface: every frame row resolved once into the frame kept, the surface's rows
// scaled from it with black around the placement, alike however the rows are split over calls.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d8/raster/renderer.h"
#include "platform/d3d8/raster/resolve.h"
#include "platform/d3d8/raster/target_storage.h"

namespace d3d8::raster {
namespace {

TEST(Resolve, FirstShowingIsWhereNearestSourceReachesARow) {
  for (int size = 1; size <= 20; ++size) {
    for (int scaled = 0; scaled <= 45; ++scaled) {
      for (int row = 0; row <= size; ++row) {
        int before = 0;
        while (before < scaled && NearestSource(before, scaled, size) < row) ++before;
        ASSERT_EQ(FirstShowing(row, scaled, size), before) << row << " of " << size << " on " << scaled;
      }
    }
  }
}

// 0x00RRGGBB in four bytes, or the raster stage's own 5-6-5 packing in two.
void PackXrgb(const void*, const uint32_t* argb, int count, uint8_t* out) {
  for (int x = 0; x < count; ++x) {
    const uint32_t pixel = argb[x] & 0x00FFFFFFu;
    std::memcpy(out + 4 * x, &pixel, 4);
  }
}
void Pack565(const void*, const uint32_t* argb, int count, uint8_t* out) {
  for (int x = 0; x < count; ++x) {
    const uint16_t pixel = ArgbTo565(argb[x]);
    std::memcpy(out + 2 * x, &pixel, 2);
  }
}

struct Case {
  int width, height;  // the frame
  D3DFORMAT format;
  int surfaceWidth, surfaceHeight;
  ViewPlacement placement;
};

TEST(Resolve, SurfaceRowsShowTheFramePixelUnderTheirCentreHoweverTheFrameIsSplit) {
  const Case kCases[] = {
      {8, 6, D3DFMT_X8R8G8B8, 8, 6, {0, 0, 8, 6}},          // 1:1
      {8, 6, D3DFMT_R5G6B5, 8, 6, {0, 0, 8, 6}},            // 1:1, rows copied as stored
      {8, 6, D3DFMT_R5G6B5, 13, 6, {0, 0, 13, 6}},          // stretched across, packed
      {8, 6, D3DFMT_X8R8G8B8, 5, 4, {0, 0, 5, 4}},          // smaller: frame rows no row shows
      {24, 40, D3DFMT_X8R8G8B8, 50, 90, {0, 7, 50, 83}},    // enlarged, bars above and below
      {24, 40, D3DFMT_X8R8G8B8, 70, 40, {11, 0, 24, 40}},   // bars left and right
      {24, 40, D3DFMT_A8R8G8B8, 7, 11, {1, 2, 5, 8}},       // smaller on every side
      {24, 40, D3DFMT_R5G6B5, 3, 90, {0, 30, 3, 40}},
      // Frames of several tiles, which the Renderer shows tile by tile.
      {150, 97, D3DFMT_R5G6B5, 150, 97, {0, 0, 150, 97}},
      {150, 97, D3DFMT_X8R8G8B8, 230, 160, {9, 4, 211, 150}},
      {150, 97, D3DFMT_A8R8G8B8, 101, 70, {20, 3, 70, 60}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " on " << c.surfaceWidth << "x" << c.surfaceHeight);
    ColorBuffer buffer(c.width, c.height, c.format, 1);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const uint32_t naming = 0x80000000u | static_cast<uint32_t>(x * 9) << 16 | static_cast<uint32_t>(y * 6) << 8 | 0x35;
        uint8_t* at = buffer.Bits() + static_cast<ptrdiff_t>(y) * buffer.Pitch();
        if (c.format == D3DFMT_R5G6B5) {
          const uint16_t pixel = ArgbTo565(naming);
          std::memcpy(at + 2 * x, &pixel, 2);
        } else {
          std::memcpy(at + 4 * x, &naming, 4);
        }
      }
    }
    std::vector<uint32_t> expectedFrame(static_cast<size_t>(c.width) * c.height);
    buffer.ResolveToArgb(expectedFrame.data(), 4 * c.width);

    const bool wide = c.format != D3DFMT_R5G6B5;
    const int bytes = wide ? 4 : 2;
    const auto expectedPixel = [&](int x, int y) -> uint32_t {
      const ViewPlacement& p = c.placement;
      if (x < p.x || y < p.y || x >= p.x + p.width || y >= p.y + p.height) return 0;
      const uint32_t argb = expectedFrame[static_cast<size_t>(NearestSource(y - p.y, p.height, c.height)) * c.width +
                                          NearestSource(x - p.x, p.width, c.width)];
      return wide ? argb & 0x00FFFFFFu : ArgbTo565(argb);
    };

    // All rows at once, one row a call, and through the Renderer's tiles and threads.
    for (int split = 0; split < 3; ++split) {
      SCOPED_TRACE(split);
      std::vector<uint8_t> pixels(static_cast<size_t>(c.surfaceWidth) * c.surfaceHeight * bytes + 16, 0xAB);
      std::vector<uint32_t> frame(expectedFrame.size(), 0x12345678u);
      const ResolveSurface surface{pixels.data(), c.surfaceWidth * bytes, c.surfaceWidth, c.surfaceHeight, bytes,
                                   wide ? D3DFMT_UNKNOWN : D3DFMT_R5G6B5, wide ? PackXrgb : Pack565, nullptr};
      const std::vector<int> columns = NearestColumns(c.placement, c.width);
      if (split == 0) {
        ResolveRowsToSurface(*buffer.impl(), frame.data(), surface, c.placement, columns.data(), 0, c.height);
      } else if (split == 1) {
        for (int row = 0; row < c.height; ++row) {
          ResolveRowsToSurface(*buffer.impl(), frame.data(), surface, c.placement, columns.data(), row, row + 1);
        }
      } else {
        Renderer renderer(4);
        renderer.ResolveToSurface(buffer, frame.data(), surface, c.placement);
      }
      EXPECT_EQ(frame, expectedFrame);
      for (int y = 0; y < c.surfaceHeight; ++y) {
        for (int x = 0; x < c.surfaceWidth; ++x) {
          uint32_t pixel = 0;
          std::memcpy(&pixel, pixels.data() + (static_cast<size_t>(y) * c.surfaceWidth + x) * bytes, bytes);
          ASSERT_EQ(pixel, expectedPixel(x, y)) << x << "," << y;
        }
      }
      for (size_t i = pixels.size() - 16; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], 0xAB);
    }
  }
}

}  // namespace
}  // namespace d3d8::raster
