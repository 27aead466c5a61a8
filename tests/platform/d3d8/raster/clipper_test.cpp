// Outcodes: the planes a position lies outside of, with the planes' own boundaries (a position on
// a plane is inside it) and the guard band of kGuardBand w either side.
#include "platform/d3d8/raster/clipper.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace d3d8::raster {
namespace {

constexpr uint32_t kNear = 1, kFar = 2, kLeft = 4, kRight = 8, kBottom = 16, kTop = 32;

TEST(Outcode, NamesThePlanesAPositionLiesOutsideOf) {
  const float g = kGuardBand;
  const float below = 1.0f - FLT_EPSILON / 2;  // the float just under 1
  struct Case {
    float p[4];
    uint32_t code;
  };
  const Case cases[] = {
      {{0, 0, 0.5f, 1}, 0},
      {{0, 0, 0, 1}, 0},           // on the near plane
      {{0, 0, -0.0f, 1}, 0},       // a negative zero is on it too
      {{0, 0, -1e-30f, 1}, kNear},
      {{0, 0, 1, 1}, 0},           // on the far plane
      {{0, 0, 1, below}, kFar},
      {{-g, 0, 0.5f, 1}, 0},       // on the left edge of the guard band
      {{-g * 1.0000001f, 0, 0.5f, 1}, kLeft},
      {{g, 0, 0.5f, 1}, 0},
      {{g * 1.0000001f, 0, 0.5f, 1}, kRight},
      {{0, -g, 0.5f, 1}, 0},
      {{0, -g * 1.0000001f, 0.5f, 1}, kBottom},
      {{0, g, 0.5f, 1}, 0},
      {{0, g * 1.0000001f, 0.5f, 1}, kTop},
      {{-100, 100, -1, 1}, kNear | kLeft | kTop},
      {{100, -100, 2, 1}, kFar | kRight | kBottom},
      {{0, 0, -0.5f, -1}, kNear | kFar | kLeft | kRight | kBottom | kTop},  // behind the eye: w < 0
      {{0, 0, 0, 0}, 0},                                           // the eye itself lies on every plane
      {{FLT_MAX, -FLT_MAX, 0.5f, FLT_MAX}, 0},  // g w overflows to infinity: still inside
      {{FLT_MAX, 0, 0.5f, 1}, kRight},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Outcode(c.p), c.code) << c.p[0] << ", " << c.p[1] << ", " << c.p[2] << ", " << c.p[3];
  }
}

}  // namespace
}  // namespace d3d8::raster
