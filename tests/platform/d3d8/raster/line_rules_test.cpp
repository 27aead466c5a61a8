// The pixels points and lines cover, as pure rules over fixed-point positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d8/raster/line_rules.h"

namespace d3d8::raster {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

// Rounds to the nearest sub-pixel step, with kSubPixelOne steps to a pixel. A step too coarse to
// tell 0.51 from 0.5 would break the point cases at the end.
int64_t Fixed(float f) { return std::llrint(static_cast<double>(f) * kSubPixelOne); }

// Whole coordinates are pixel centres. The rectangle is half open: rx0 and ry0 are inside, rx1 and
// ry1 are not, so 3 to 6 lets columns 3, 4 and 5 through. The defaults leave room around every
// line drawn here.
Pixels Line(float x0, float y0, float x1, float y1, int rx0 = -100, int ry0 = -100, int rx1 = 100, int ry1 = 100) {
  Pixels p;
  // The pixels are kept in the order they are visited, and the tests compare that order too, so a
  // line walked from its wrong end fails even when it covers the right pixels.
  VisitLinePixels(FixedSegment{Fixed(x0), Fixed(y0), Fixed(x1), Fixed(y1)}, rx0, ry0, rx1, ry1,
                  [&p](int x, int y) { p.emplace_back(x, y); });
  return p;
}

TEST(LineRules, DiamondExit) {
  struct Case {
    std::string name;
    Pixels drawn, expected;
  };
  // A pixel's diamond holds the points with |dx| + |dy| below 1/2 from its centre, and a pixel is
  // drawn where the line leaves its diamond. Ties show in the sloped cases: from (0, 0) to (4, 1)
  // the line is at y = 0.5 in column 2 and takes row 0, then at 0.75 in column 3 and takes row 1.
  // The steep line is at x = 0.5 in row 2 and takes column 1.
  const Case cases[] = {
      {"x-major, centre to centre: the end pixel is left out", Line(0, 0, 4, 0), {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"the same backwards", Line(4, 0, 0, 0), {{4, 0}, {3, 0}, {2, 0}, {1, 0}}},
      {"y-major", Line(0, 0, 0, 4), {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {"y-major backwards", Line(0, 4, 0, 0), {{0, 4}, {0, 3}, {0, 2}, {0, 1}}},
      {"45 degrees counts as x-major", Line(0, 0, 3, 3), {{0, 0}, {1, 1}, {2, 2}}},
      {"shallow: the crossing at a bottom corner stays in the row above",
       Line(0, 0, 4, 1), {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
      {"shallow backwards", Line(4, 1, 0, 0), {{4, 1}, {3, 1}, {2, 0}, {1, 0}}},
      {"steep", Line(0, 0, 1, 4), {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {"start inside a diamond past its centre: drawn as the line leaves it",
       Line(0.25f, 0, 3, 0), {{0, 0}, {1, 0}, {2, 0}}},
      {"end outside every diamond: its last column is drawn", Line(0, 0, 3.5f, 0.4f), {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"start outside every diamond", Line(0.5f, 0.5f, 3, 0.5f), {{1, 0}, {2, 0}}},
      {"x-major between two rows: the row above owns it", Line(0, 0.5f, 4, 0.5f), {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"y-major between two columns: the column right of it owns it",
       Line(0.5f, 0, 0.5f, 4), {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
      {"inside one diamond from start to end: nothing", Line(0, 0, 0.25f, 0.1f), {}},
      {"short, leaving the start diamond", Line(0.3f, 0, 0.7f, 0), {{0, 0}}},
      {"no length", Line(2, 2, 2, 2), {}},
      {"negative coordinates", Line(-3, -1, -1, -1), {{-3, -1}, {-2, -1}}},
      {"only the rectangle's pixels", Line(0, 0, 10, 0, 3, 0, 6, 1), {{3, 0}, {4, 0}, {5, 0}}},
      {"the rectangle's minor axis too", Line(0, 0, 1, 4, -5, 2, 5, 3), {{1, 2}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.drawn, c.expected) << c.name;
  }
}

// Every direction, both ways: one pixel per step along the major axis from the start, never the
// end; backwards the same pixels with the ends exchanged (no crossing here falls on a corner).
TEST(LineRules, EveryOctantBothWays) {
  // The minor axis moves in steps of 2/5 (0.4, 0.8, 1.2, 1.6), of 0 or of 1, so it never reaches a
  // half, where the tie rule would make the two ways differ.
  const int directions[][2] = {{5, 2}, {2, 5}, {-2, 5}, {-5, 2}, {-5, -2}, {-2, -5}, {2, -5}, {5, -2},
                               {6, 0}, {0, 6}, {-6, 0}, {0, -6}, {4, 4}, {-4, 4}, {-4, -4}, {4, -4}};
  for (const auto& d : directions) {
    SCOPED_TRACE(std::to_string(d[0]) + ", " + std::to_string(d[1]));
    const Pixels forward = Line(10, 10, 10.0f + d[0], 10.0f + d[1]);
    const Pixels backward = Line(10.0f + d[0], 10.0f + d[1], 10, 10);
    const int steps = std::max(std::abs(d[0]), std::abs(d[1]));
    // These two stop the test on a wrong count, since front() and begin() + 1 below need at least
    // one pixel.
    ASSERT_EQ(forward.size(), static_cast<size_t>(steps));
    ASSERT_EQ(backward.size(), static_cast<size_t>(steps));
    EXPECT_EQ(forward.front(), std::make_pair(10, 10));
    EXPECT_EQ(backward.front(), std::make_pair(10 + d[0], 10 + d[1]));
    // Neighbours touch.
    for (size_t i = 1; i < forward.size(); ++i) {
      EXPECT_LE(std::abs(forward[i].first - forward[i - 1].first), 1);
      EXPECT_LE(std::abs(forward[i].second - forward[i - 1].second), 1);
    }
    // The pixels after the start are the same either way.
    Pixels inner(forward.begin() + 1, forward.end());
    // For (6, 0) forward is columns 10 to 15 and backward 16 to 11; without their starts both hold
    // 11 to 15, once one is reversed.
    Pixels innerBack(backward.begin() + 1, backward.end());
    std::reverse(innerBack.begin(), innerBack.end());
    EXPECT_EQ(inner, innerBack);
  }
}

// Two lines of a strip meeting at a vertex: the vertex's pixel is drawn once, by the second.
TEST(LineRules, AStripDrawsItsSharedVertexOnce) {
  const float corners[][2] = {{8, 3}, {8.3f, 7.6f}, {11.4f, 9.2f}, {4.2f, 12.7f}, {2.5f, 6.5f}, {5.5f, 2.5f}};
  const float middle[2] = {6.2f, 6.1f};
  for (const auto& a : corners) {
    for (const auto& b : corners) {
      // Compares addresses, which works because both loops refer into the same array; a strip
      // going straight back would retrace its own first line.
      if (&a == &b) continue;
      std::map<std::pair<int, int>, int> drawn;
      for (const auto& p : Line(a[0], a[1], middle[0], middle[1])) ++drawn[p];
      const Pixels second = Line(middle[0], middle[1], b[0], b[1]);
      for (const auto& p : second) ++drawn[p];
      // The middle lies inside pixel (6, 6)'s diamond: the second line starts there.
      EXPECT_EQ(drawn[std::make_pair(6, 6)], 1) << a[0] << "," << a[1] << " -> " << b[0] << "," << b[1];
      // The count alone would also pass if the first line had drawn the pixel. The middle is 0.2 +
      // 0.1 = 0.3 from the centre, inside the diamond, so the first line never leaves it.
      EXPECT_EQ(second.front(), std::make_pair(6, 6));
    }
  }
}

TEST(LineRules, APointCoversThePixelWhoseCentreItsSquareHolds) {
  struct Case {
    float x, y;
    int px, py;
  };
  // The square reaches half a pixel each way and holds its left and top edges but not the others:
  // x = 0.5 spans 0 up to 1 and takes 0, 0.51 spans 0.01 to 1.01 and takes 1, -1.5 spans -2 to -1
  // and takes -2.
  const Case cases[] = {
      {0, 0, 0, 0},          {0.49f, 0.49f, 0, 0}, {0.5f, 0.5f, 0, 0},  // the square's top and left edges hold
      {0.51f, 0.51f, 1, 1},  {-0.5f, -0.5f, -1, -1}, {-0.49f, 0.25f, 0, 0},
      {3.75f, 2.25f, 4, 2},  {-1.5f, 7.5f, -2, 7},
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    PointPixel(Fixed(c.x), Fixed(c.y), &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.px, c.py)) << c.x << ", " << c.y;
  }
}

}  // namespace
}  // namespace d3d8::raster
