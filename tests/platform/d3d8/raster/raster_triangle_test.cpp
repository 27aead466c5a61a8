// The rasteriser on its own, over rectangles of any size: every pixel it hands to the routine,
// once, with exactly the samples the edge functions put inside, against a test of every sample
// of every pixel of the rectangle. The renderer only ever asks for one tile; these rectangles
// are taller and wider than a tile, and cut through triangles at odd places.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d8/raster/draw_state.h"
#include "platform/d3d8/raster/raster.h"
#include "platform/d3d8/raster/setup.h"

namespace d3d8::raster {
namespace {

struct Handed {
  int count = 0;       // times the pixel was handed over
  uint32_t coverage;   // the last coverage it came with
};
std::map<std::pair<int, int>, Handed>* handed;  // (y, x) -> what the routine got

void Record(const TriangleContext&, const RasterTarget&, const PixelRun& run) {
  for (int i = 0; i < run.count; ++i) {
    Handed& h = (*handed)[{run.y[i], run.x[i]}];
    ++h.count;
    h.coverage = run.coverage[i];
  }
}

struct Case {
  std::string name;
  float v[3][2];  // screen positions, in pixels
};

TEST(RasterTriangle, HandsOverEveryCoveredPixelOnceWithItsSamplesOverAnyRectangle) {
  constexpr int kSize = 300;
  const Case cases[] = {
      {"tall thin, many rows past a tile", {{10.3f, 2.7f}, {30.9f, 290.2f}, {5.1f, 250.6f}}},
      {"wide, long spans", {{3.5f, 20.25f}, {296.75f, 41.5f}, {150.1f, 80.8f}}},
      {"horizontal top edge", {{20.0f, 30.5f}, {250.0f, 30.5f}, {40.0f, 230.0f}}},
      {"horizontal bottom edge", {{120.0f, 10.0f}, {260.0f, 200.5f}, {15.0f, 200.5f}}},
      {"small", {{100.2f, 100.7f}, {108.9f, 103.1f}, {101.5f, 109.4f}}},
      // Vertices far out of the screen: edge values beyond 32 bits inside the rectangle.
      {"huge, 64-bit maths", {{-900000.0f, -700000.3f}, {800000.7f, 150.2f}, {140.4f, 950000.9f}}},
  };
  ShadedVertex attributes{};
  for (const int samples : {1, 4}) {
    DrawState s;
    s.samples = samples;
    s.perSampleCoverage = samples > 1;
    s.cull = D3DCULL_NONE;
    s.x1 = s.y1 = kSize;
    s.routine.run = Record;
    const SamplePattern& pattern = CoveragePattern(s);
    for (const Case& c : cases) {
      ScreenVertex v[3];
      FixedPosition p[3];
      for (int k = 0; k < 3; ++k) {
        v[k] = ScreenVertex{c.v[k][0], c.v[k][1], 0.5f, 1.0f, &attributes};
        p[k] = Fix(v[k]);
      }
      Triangle t;
      ASSERT_TRUE(SetupTriangle(s, {&v[0], &v[1], &v[2]}, {&p[0], &p[1], &p[2]}, attributes, &t)) << c.name;
      // The whole screen, a rectangle cutting the triangles, and the column a pixel wide through
      // the triangle's centre (or the screen's edge nearest to it).
      const int column = std::clamp(static_cast<int>((c.v[0][0] + c.v[1][0] + c.v[2][0]) / 3), 0, kSize - 1);
      for (const PixelRect& rect : {PixelRect{0, 0, kSize, kSize}, PixelRect{7, 13, 211, 283},
                                    PixelRect{column, 0, column + 1, kSize}}) {
        std::map<std::pair<int, int>, Handed> got;
        handed = &got;
        RasterTriangle(MakeTriangleContext(s, t, pattern), RasterTarget{nullptr, nullptr}, rect);
        handed = nullptr;
        int covered = 0;
        for (int y = rect.y0; y < rect.y1; ++y) {
          for (int x = rect.x0; x < rect.x1; ++x) {
            uint32_t expected = 0;
            for (int i = 0; i < samples; ++i) {
              const int64_t px = int64_t{x} * kSubPixelOne + pattern.dx[i], py = int64_t{y} * kSubPixelOne + pattern.dy[i];
              bool inside = true;
              for (const Edge& e : t.edges) inside = inside && e.a * px + e.b * py + e.c >= 0;
              if (inside) expected |= 1u << i;
            }
            const auto it = got.find({y, x});
            const std::string where = c.name + ", " + std::to_string(samples) + " samples, pixel (" +
                                      std::to_string(x) + ", " + std::to_string(y) + ")";
            if (expected == 0) {
              EXPECT_TRUE(it == got.end()) << where << " handed over uncovered";
              continue;
            }
            ++covered;
            ASSERT_TRUE(it != got.end()) << where << " missing";
            EXPECT_EQ(it->second.count, 1) << where;
            EXPECT_EQ(it->second.coverage, expected) << where;
          }
        }
        EXPECT_EQ(static_cast<size_t>(covered), got.size()) << c.name << ": pixels outside the rectangle";
        EXPECT_GT(covered, 0) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace d3d8::raster
