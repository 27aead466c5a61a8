// The resolve onto a surface: every frame row resolved once into the frame kept, the surface's rows
// scaled from it with black around the placement, alike however the rows are split over calls.
// The box filter of multisampled pixels: each channel's rounded mean, on every SIMD target.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstring>
#include <functional>
#include <random>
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
      // Scaled rows wider than the piece the resolve gathers at once, with a part piece at the end.
      {150, 97, D3DFMT_X8R8G8B8, 600, 200, {3, 10, 587, 180}},
      {150, 97, D3DFMT_R5G6B5, 600, 120, {5, 0, 590, 120}},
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

// ---- The box filter ----------------------------------------------------------------------------

// `body` once on each target built that the CPU runs, forced in turn (those without a SIMD filter
// of their own take the scalar one), then the normal choice again.
void OnEveryTarget(const std::function<void()>& body) {
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    SCOPED_TRACE(hwy::TargetName(target));
    hwy::SetSupportedTargetsForTest(target);
    body();
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Every sum a channel of n samples can have, 0 to 255n, each channel through all of them across a
// row: pixel i's channel c sums to (i + c * n * 64) mod (255n + 1), spread over the samples from a
// rotating first one as whole 255s, the rest, then 0s.
TEST(Resolve, EveryTargetRoundsEveryChannelSumToTheNearestWithHalvesUp) {
  OnEveryTarget([] {
    for (int n = 2; n <= 16; ++n) {
      SCOPED_TRACE(testing::Message() << n << " samples");
      const int sums = 255 * n + 1, width = sums;
      ColorBuffer buffer(width, 1, D3DFMT_A8R8G8B8, n);
      ColorBuffer::Impl& b = *buffer.impl();
      std::vector<uint32_t> expected(static_cast<size_t>(width));
      for (int i = 0; i < width; ++i) {
        uint32_t* samples = b.SampleRow(0) + static_cast<size_t>(i) * n;
        std::fill_n(samples, n, 0u);
        for (int c = 0; c < 4; ++c) {
          const int sum = (i + c * n * 64) % sums;
          for (int j = 0; j < n; ++j) {
            const int value = std::clamp(sum - 255 * j, 0, 255);
            samples[(i + j) % n] |= static_cast<uint32_t>(value) << (8 * c);
          }
          expected[static_cast<size_t>(i)] |= static_cast<uint32_t>((2 * sum + n) / (2 * n)) << (8 * c);
        }
      }
      std::vector<uint32_t> frame(static_cast<size_t>(width));
      ResolveRectToArgb(b, 0, 0, width, 1, frame.data(), width);
      for (int i = 0; i < width; ++i) ASSERT_EQ(frame[i], expected[i]) << "pixel " << i;
    }
  });
}

// Random samples as each format stores them (every channel often 0x00 or 0xFF, some pixels all
// one or the other), in rectangles of every width around a register's and at odd places: each
// pixel as the scalar filter has it, and nothing outside the rectangle written.
TEST(Resolve, EveryTargetResolvesRectanglesAsTheScalarFilterDoes) {
  struct Rect {
    int x0, y0, x1, y1;
  };
  constexpr int kWidth = 150, kHeight = 4, kPitch = 157;
  const Rect kRects[] = {{0, 0, kWidth, kHeight}, {1, 0, kWidth, kHeight}, {3, 1, 70, 3}, {63, 0, 66, 4},
                         {17, 2, 18, 3},          {5, 0, 20, 1},           {5, 0, 21, 1}, {5, 0, 22, 1},
                         {9, 1, 40, 4},           {0, 3, 33, 4},           {100, 0, kWidth, 2}, {7, 1, 7, 2}};
  std::mt19937 random(12);
  const auto channel = [&] {
    const uint32_t pick = random() % 4;
    return pick == 0 ? 0u : pick == 1 ? 0xFFu : random() & 0xFF;
  };
  for (const D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    for (int n = 2; n <= 16; ++n) {
      SCOPED_TRACE(testing::Message() << "format " << format << ", " << n << " samples");
      ColorBuffer buffer(kWidth, kHeight, format, n);
      ColorBuffer::Impl& b = *buffer.impl();
      for (size_t pixel = 0; pixel < static_cast<size_t>(kWidth) * kHeight; ++pixel) {
        const uint32_t kind = random() % 8;
        for (int k = 0; k < n; ++k) {
          const uint32_t word = kind == 0   ? 0xFFFFFFFFu
                                : kind == 1 ? 0u
                                            : channel() << 24 | channel() << 16 | channel() << 8 | channel();
          b.sampled[pixel * n + k] = QuantiseArgb(word, format);
        }
      }
      OnEveryTarget([&] {
        for (const Rect& r : kRects) {
          SCOPED_TRACE(testing::Message() << "[" << r.x0 << ", " << r.x1 << ") x [" << r.y0 << ", " << r.y1 << ")");
          std::vector<uint32_t> frame(static_cast<size_t>(kPitch) * kHeight, 0x12345678u);
          ResolveRectToArgb(b, r.x0, r.y0, r.x1, r.y1, frame.data(), kPitch);
          for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kPitch; ++x) {
              uint32_t expected = 0x12345678u;
              if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) {
                AverageSpanScalar(b.SampleRow(y) + static_cast<size_t>(x) * n, n, 1, &expected);
              }
              ASSERT_EQ(frame[static_cast<size_t>(y) * kPitch + x], expected) << x << "," << y;
            }
          }
        }
      });
    }
  }
}

}  // namespace
}  // namespace d3d8::raster
