// The fog factor of each mode and the blend towards the fog colour.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/d3d8/raster/fog.h"

namespace d3d8::raster {
namespace {

// Tables of inputs and expected results check the two halves of fogging: FogFactor turns a depth
// into a factor from 1 (no fog) to 0 (all fog), and BlendFog mixes a colour by a factor given as 0
// to 255.
TEST(Fog, FactorPerMode) {
  struct Case {
    std::string name;
    FogParameters p;
    float depth, factor;
  };
  const float e = std::exp(1.0f);
  // Parameters are mode, start, end, density. Linear is (end - depth) / (end - start), clamped:
  // (110 - 35) / 100 = 0.75. In exp2 the product is squared, so density 1 at depth 2 gives e^-4.
  const Case cases[] = {
      {"linear: before the start, no fog", {D3DFOG_LINEAR, 0.25f, 0.75f, 1}, 0.1f, 1.0f},
      {"linear: at the start", {D3DFOG_LINEAR, 0.25f, 0.75f, 1}, 0.25f, 1.0f},
      {"linear: half way", {D3DFOG_LINEAR, 0.25f, 0.75f, 1}, 0.5f, 0.5f},
      {"linear: at the end, all fog", {D3DFOG_LINEAR, 0.25f, 0.75f, 1}, 0.75f, 0.0f},
      {"linear: past the end", {D3DFOG_LINEAR, 0.25f, 0.75f, 1}, 1.0f, 0.0f},
      {"linear: end before start runs backwards", {D3DFOG_LINEAR, 1.0f, 0.0f, 1}, 0.25f, 0.25f},
      {"linear: no range fogs from its start", {D3DFOG_LINEAR, 0.5f, 0.5f, 1}, 0.5f, 0.0f},
      {"linear: no range, before it", {D3DFOG_LINEAR, 0.5f, 0.5f, 1}, 0.4f, 1.0f},
      {"linear: eye-space range", {D3DFOG_LINEAR, 10, 110, 1}, 35, 0.75f},
      {"exp: at depth 0", {D3DFOG_EXP, 0, 1, 2}, 0.0f, 1.0f},
      {"exp: density 2 at 0.5", {D3DFOG_EXP, 0, 1, 2}, 0.5f, 1 / e},
      {"exp2: density 2 at 0.5", {D3DFOG_EXP2, 0, 1, 2}, 0.5f, 1 / e},
      {"exp2: density 1 at 2", {D3DFOG_EXP2, 0, 1, 1}, 2.0f, 1 / (e * e * e * e)},
      {"exp: a negative density would brighten: clamped", {D3DFOG_EXP, 0, 1, -1}, 1.0f, 1.0f},
      {"a depth that is not a number: all fog", {D3DFOG_LINEAR, 0, 1, 1}, std::numeric_limits<float>::quiet_NaN(),
       0.0f},
      {"no mode: no fog", {D3DFOG_NONE, 0, 1, 1}, 0.9f, 1.0f},
  };
  for (const Case& c : cases) {
    // A NaN result would fail this comparison, so the not-a-number depth must yield a real 0.
    EXPECT_NEAR(FogFactor(c.p, c.depth), c.factor, 1e-6f) << c.name;
  }
}

TEST(Fog, BlendKeepsAlphaAndRoundsToNearest) {
  struct Case {
    uint32_t factor;
    Color colour;
    uint32_t fog;
    Color expected;
  };
  // Colours list red, green, blue, alpha, while the fog is packed with alpha on top. The last row
  // tells rounding from truncation, which would give 174.
  const Case cases[] = {
      {255, {200, 100, 0, 77}, 0xFF00FF00u, {200, 100, 0, 77}},  // no fog
      {0, {200, 100, 0, 77}, 0x0000FF40u, {0, 255, 64, 77}},     // all fog, the fog's alpha unused
      {128, {255, 0, 0, 255}, 0xFF0000FFu, {128, 0, 127, 255}},  // 255 * 128 / 255, 255 * 127 / 255
      {64, {100, 100, 100, 0}, 0xFFC8C8C8u, {175, 175, 175, 0}},  // (6400 + 38200) / 255 = 174.9
  };
  for (const Case& c : cases) {
    const Color out = BlendFog(c.colour, c.factor, c.fog);
    EXPECT_EQ(Pack(out), Pack(c.expected)) << c.factor;
  }
}

}  // namespace
}  // namespace d3d8::raster
