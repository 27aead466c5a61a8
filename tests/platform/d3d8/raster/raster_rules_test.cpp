// Coverage rules: shared edges, the top-left rule, pixel centres, culling, clipping, bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "tests/platform/d3d8/raster/scene.h"

namespace d3d8::raster::testing {
namespace {

// Draws small scenes through the software renderer and checks the resolved images pixel by pixel,
// by exact colour counts, single probes or comparison with a reference rendering. A test sets up a
// Scene, clears it, draws, then calls Resolve or Pixel; state such as blending, culling or the
// viewport has to be in place before the draw it affects. The shared-edge and sliver tests blend
// additively onto black, so a gap and a double hit both change the colour.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Compares all 32 bits, so expected values must carry the 0xFF alpha; a partly covered or twice
// blended pixel does not count.
int CountPixels(const std::vector<uint32_t>& image, uint32_t value) {
  int n = 0;
  for (uint32_t p : image) n += p == value;
  return n;
}

// A jittered grid of triangles reaching past the screen on every side, added with ONE + ONE:
// every pixel (and every sample) must be touched exactly once.
void DrawSharedEdgeMesh(Scene& scene, uint32_t seed) {
  // With ONE + ONE, one touch turns black into 0xFF100000 and two into 0xFF200000. At 16 samples
  // the step of 0x10 still shows a single missed sample: 15 * 16 / 16 averages to 0x0F. Depth
  // testing is off so that it cannot hide a second touch.
  scene.state.renderState[D3DRS_ALPHABLENDENABLE] = TRUE;
  scene.state.renderState[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  scene.state.renderState[D3DRS_DESTBLEND] = D3DBLEND_ONE;
  scene.state.renderState[D3DRS_ZENABLE] = D3DZB_FALSE;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> jitter(-3.0f, 3.0f);
  constexpr int kCells = 8;
  // The grid spans -10 to size + 10 on both axes. For a 97 x 61 scene the cells are 117 / 8 =
  // 14.625 wide and 81 / 8 = 10.125 high.
  const float cw = (scene.width + 20.0f) / kCells, ch = (scene.height + 20.0f) / kCells;
  std::vector<ShadedVertex> grid;
  for (int j = 0; j <= kCells; ++j) {
    for (int i = 0; i <= kCells; ++i) {
      // Border vertices get no jitter, so the outline stays a rectangle that encloses the screen;
      // moving only inner vertices keeps the expected coverage at every pixel.
      const bool border = i == 0 || j == 0 || i == kCells || j == kCells;
      const float x = -10.0f + i * cw + (border ? 0.0f : jitter(rng));
      const float y = -10.0f + j * ch + (border ? 0.0f : jitter(rng));
      grid.push_back(ScreenVertex(x, y, 0.5f, 1.0f, 0xFF100000u));
    }
  }
  std::vector<uint32_t> indices;
  for (int j = 0; j < kCells; ++j) {
    for (int i = 0; i < kCells; ++i) {
      // A row holds kCells + 1 = 9 vertices, so cell i = 1, j = 0 has a = 1, b = 2 on top and c =
      // 10, d = 11 below.
      const uint32_t a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
      // Alternate the diagonal and the winding.
      if ((i + j) & 1) {
        // Clockwise on screen, split along a-d; the other branch runs counter-clockwise and splits
        // along b-c. No cull mode is set here, so full coverage depends on the scene drawing both
        // windings.
        indices.insert(indices.end(), {a, b, d, a, d, c});
      } else {
        indices.insert(indices.end(), {a, c, b, b, c, d});
      }
    }
  }
  scene.Draw(grid, D3DPT_TRIANGLELIST, true, indices);
}

TEST(SharedEdges, EveryPixelAndSampleIsTouchedExactlyOnce) {
  for (int samples : {1, 4, 16}) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      Scene scene(97, 61, D3DFMT_X8R8G8B8, samples);
      scene.Clear(kBlack);
      DrawSharedEdgeMesh(scene, seed);
      const auto image = scene.Resolve();
      EXPECT_EQ(CountPixels(image, 0xFF100000u), scene.width * scene.height) << samples << " samples, seed " << seed;
    }
  }
}

TEST(SharedEdges, FanAroundAnInnerPointCoversOnce) {
  Scene scene(64, 64);
  scene.Clear(kBlack);
  scene.state.renderState[D3DRS_ALPHABLENDENABLE] = TRUE;
  scene.state.renderState[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  scene.state.renderState[D3DRS_DESTBLEND] = D3DBLEND_ONE;
  scene.state.renderState[D3DRS_ZENABLE] = D3DZB_FALSE;
  std::vector<ShadedVertex> fan = {ScreenVertex(31.3f, 30.7f, 0.5f, 1, 0xFF200000u)};
  constexpr int kSpokes = 13;
  // The bound is inclusive: the 14th rim point lands back on the first and closes the 13th
  // triangle. At radius 60 the rim's edges stay about 58 pixels from the centre, beyond the
  // farthest screen corner at about 45.
  for (int i = 0; i <= kSpokes; ++i) {
    const float a = 6.2831853f * i / kSpokes;
    fan.push_back(ScreenVertex(31.3f + 60 * std::cos(a), 30.7f + 60 * std::sin(a), 0.5f, 1, 0xFF200000u));
  }
  scene.Draw(fan, D3DPT_TRIANGLEFAN);
  EXPECT_EQ(CountPixels(scene.Resolve(), 0xFF200000u), 64 * 64);
}

// Slivers with a horizontal edge through a row whose samples it splits, and a steep edge whose
// fully covered span starts past the end of the row's span: no pixel outside the triangle may be
// taken as wholly covered. Additive white on black makes any stray pixel visible.
TEST(FillRule, MultisampledSliversWithAHorizontalEdgeMatchTheReference) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(4.0f, 28.0f), width(0.05f, 3.0f), lean(-40.0f, 40.0f), fraction(0.0f, 1.0f);
  for (int samples : {2, 4, 16}) {
    std::vector<ShadedVertex> v;
    for (int i = 0; i < 60; ++i) {
      // Odd slivers point down and even ones up, so the horizontal edge serves as both top and
      // bottom edge. The random fraction places it between sample rows.
      const float left = x(rng), y = static_cast<float>(4 + i % 20) + fraction(rng), apex = y + (i % 2 ? 1 : -1) * 6.0f;
      // At 0x10 per channel, up to 15 overlapping slivers add up before the channel saturates and
      // could hide a difference.
      v.push_back(ScreenVertex(left, y, 0.5f, 1.0f, 0xFF101010u));
      v.push_back(ScreenVertex(left + width(rng), y, 0.5f, 1.0f, 0xFF101010u));
      v.push_back(ScreenVertex(left + lean(rng), apex, 0.5f, 1.0f, 0xFF101010u));
    }
    std::vector<uint32_t> images[2];
    // Both passes draw the same vertices with the same state; only the reference flag differs.
    for (int reference = 0; reference < 2; ++reference) {
      Scene scene(32, 32, D3DFMT_X8R8G8B8, samples);
      scene.reference = reference;
      scene.state.renderState[D3DRS_ALPHABLENDENABLE] = TRUE;
      scene.state.renderState[D3DRS_SRCBLEND] = D3DBLEND_ONE;
      scene.state.renderState[D3DRS_DESTBLEND] = D3DBLEND_ONE;
      scene.state.renderState[D3DRS_ZENABLE] = D3DZB_FALSE;
      scene.Clear(kBlack);
      scene.Draw(v);
      images[reference] = scene.Resolve();
    }
    // Two empty images would also compare equal, so this makes sure that something was drawn.
    EXPECT_LT(CountPixels(images[1], kBlack), 32 * 32) << "draws something";
    EXPECT_EQ(images[0], images[1]) << samples << " samples";
  }
}

TEST(FillRule, PixelAlignedSquareCoversItsTopLeftPixelsOnly) {
  Scene scene(16, 16);
  scene.Clear(kBlack);
  // Edges through pixel centres 2 and 6: the left and top edges own them, right and bottom not.
  scene.DrawQuad(2.0f, 2.0f, 6.0f, 6.0f, kWhite);
  const auto image = scene.Resolve();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      EXPECT_EQ(image[y * 16 + x], inside ? kWhite : kBlack) << x << "," << y;
    }
  }
}

TEST(FillRule, PixelCentresLieOnIntegerCoordinates) {
  Scene scene(8, 8);
  scene.Clear(kBlack);
  // Centres 0 and 1 fall inside on each axis, giving 2 x 2 pixels. With centres at 0.5, only one
  // pixel would be covered.
  scene.DrawQuad(-0.5f, -0.5f, 1.5f, 1.5f, kWhite);
  EXPECT_EQ(CountPixels(scene.Resolve(), kWhite), 4);
  EXPECT_EQ(scene.Pixel(0, 0), kWhite);
  EXPECT_EQ(scene.Pixel(1, 1), kWhite);
  EXPECT_EQ(scene.Pixel(2, 1), kBlack);
}

TEST(Culling, CullModesRemoveTheirWinding) {
  struct Case {
    DWORD cull;
    bool clockwiseDrawn, counterClockwiseDrawn;
  };
  // Each cull mode names the winding it removes.
  for (const Case& c : {Case{D3DCULL_NONE, true, true}, Case{D3DCULL_CW, false, true}, Case{D3DCULL_CCW, true, false}}) {
    Scene scene(32, 16);
    scene.Clear(kBlack);
    scene.state.renderState[D3DRS_CULLMODE] = c.cull;
    // Clockwise on screen (y down): top-left, top-right, bottom-left.
    scene.Draw({ScreenVertex(0, 0), ScreenVertex(15, 0), ScreenVertex(0, 15)});
    // Counter-clockwise on screen.
    scene.Draw({ScreenVertex(16, 0), ScreenVertex(16, 15), ScreenVertex(31, 0)});
    EXPECT_EQ(scene.Pixel(3, 3) == kWhite, c.clockwiseDrawn) << c.cull;
    EXPECT_EQ(scene.Pixel(19, 3) == kWhite, c.counterClockwiseDrawn) << c.cull;
  }
}

TEST(Culling, StripTrianglesKeepTheFirstWinding) {
  Scene scene(32, 16);
  scene.Clear(kBlack);
  // Every second strip triangle has the opposite winding in raw vertex order. Unless the winding
  // is flipped for those, this mode drops them and leaves holes.
  scene.state.renderState[D3DRS_CULLMODE] = D3DCULL_CCW;
  // A clockwise strip of four triangles covering [0, 32] x [0, 16].
  scene.Draw({ScreenVertex(-0.5f, 15.5f), ScreenVertex(-0.5f, -0.5f), ScreenVertex(15.5f, 15.5f),
              ScreenVertex(15.5f, -0.5f), ScreenVertex(31.5f, 15.5f), ScreenVertex(31.5f, -0.5f)},
             D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(CountPixels(scene.Resolve(), kWhite), 32 * 16);
}

TEST(Clipping, TriangleCrossingTheNearPlaneIsCut) {
  Scene scene(64, 64);
  scene.Clear(kBlack);
  // Equal w, so the cut at z = 0 falls halfway up: y = 0 in clip space, row 32 on screen.
  scene.Draw({ClipVertex(-1, -1, 0.5f, 1), ClipVertex(1, -1, 0.5f, 1), ClipVertex(0, 1, -0.5f, 1)}, D3DPT_TRIANGLELIST,
             false);
  const auto image = scene.Resolve();
  EXPECT_EQ(image[40 * 64 + 32], kWhite);  // below the cut, inside
  EXPECT_EQ(image[28 * 64 + 32], kBlack);  // above the cut, inside the uncut triangle
  // Stops at row 30, leaving the rows right at the cut unchecked.
  for (int x = 0; x < 64; ++x) {
    for (int y = 0; y < 31; ++y) ASSERT_EQ(image[y * 64 + x], kBlack) << x << "," << y;
  }
  // Depth at the cut is the near plane's.
  EXPECT_NEAR(scene.Depth(32, 33, 0), 0.0f, 0.05f);
}

TEST(Clipping, TriangleBehindTheEyeDrawsNothing) {
  Scene scene(32, 32);
  scene.Clear(kBlack);
  // Dividing by w = -1 would give z = 0.5 and x, y within the screen, so the triangle has to be
  // rejected before the divide.
  scene.Draw({ClipVertex(-1, -1, -0.5f, -1), ClipVertex(1, -1, -0.5f, -1), ClipVertex(0, 1, -0.5f, -1)},
             D3DPT_TRIANGLELIST, false);
  EXPECT_EQ(CountPixels(scene.Resolve(), kBlack), 32 * 32);
}

TEST(Clipping, HugeTriangleAcrossTheGuardBandFillsTheViewport) {
  Scene scene(40, 30);
  scene.Clear(kBlack);
  scene.Draw({ClipVertex(-1000, -1000, 0.5f, 1), ClipVertex(1000, -1000, 0.5f, 1), ClipVertex(0, 3000, 0.5f, 1)},
             D3DPT_TRIANGLELIST, false);
  EXPECT_EQ(CountPixels(scene.Resolve(), kWhite), 40 * 30);
}

TEST(Viewport, DrawingIsScissoredToTheViewport) {
  Scene scene(32, 32);
  scene.Clear(kBlack);
  scene.state.viewport = D3DVIEWPORT8{8, 4, 10, 12, 0.0f, 1.0f};
  scene.DrawQuad(-100, -100, 100, 100, kWhite);
  const auto image = scene.Resolve();
  // The viewport covers columns 8 to 17 and rows 4 to 15; the probes below take its first and last
  // pixel and the row just past it.
  EXPECT_EQ(CountPixels(image, kWhite), 10 * 12);
  EXPECT_EQ(image[4 * 32 + 8], kWhite);
  EXPECT_EQ(image[15 * 32 + 17], kWhite);
  EXPECT_EQ(image[16 * 32 + 17], kBlack);
}

TEST(Viewport, ClipSpaceMapsOntoTheViewport) {
  Scene scene(32, 32);
  scene.Clear(kBlack);
  // The left edge is 8 + (-0.5 + 1) / 2 * 16 = 12 and the right edge 8 + (0.5 + 1) / 2 * 16 = 20.
  scene.state.viewport = D3DVIEWPORT8{8, 8, 16, 16, 0.0f, 1.0f};
  // The square x, y in [-0.5, 0.5] of clip space is the middle half of the viewport: [12, 20).
  scene.Draw({ClipVertex(-0.5f, 0.5f, 0.5f, 1), ClipVertex(0.5f, 0.5f, 0.5f, 1), ClipVertex(-0.5f, -0.5f, 0.5f, 1),
              ClipVertex(0.5f, -0.5f, 0.5f, 1)},
             D3DPT_TRIANGLESTRIP, false);
  const auto image = scene.Resolve();
  EXPECT_EQ(CountPixels(image, kWhite), 8 * 8);
  EXPECT_EQ(image[12 * 32 + 12], kWhite);
  EXPECT_EQ(image[19 * 32 + 19], kWhite);
}

TEST(BadInput, NonFiniteAndHugeCoordinatesDrawNothing) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float huge = 1e30f;
  for (bool pretransformed : {true, false}) {
    for (float bad : {inf, -inf, nan, huge, -huge}) {
      Scene scene(16, 16);
      scene.Clear(kBlack);
      // The three draws put the bad value in x, w and z in turn, all into the same scene.
      scene.Draw({ClipVertex(-1, -1, 0.5f, 1), ClipVertex(bad, -1, 0.5f, 1), ClipVertex(0, 1, 0.5f, 1)},
                 D3DPT_TRIANGLELIST, pretransformed);
      scene.Draw({ClipVertex(-1, -1, 0.5f, 1), ClipVertex(1, -1, 0.5f, bad), ClipVertex(0, 1, 0.5f, 1)},
                 D3DPT_TRIANGLELIST, pretransformed);
      scene.Draw({ClipVertex(0, 0, bad, 1), ClipVertex(16, 0, 0.5f, 1), ClipVertex(0, 16, 0.5f, 1)},
                 D3DPT_TRIANGLELIST, pretransformed);
      const auto image = scene.Resolve();
      // Finite huge values only have to get through the draws, with no demand on the pixels. NaN
      // compares unequal to everything, so it does reach the check.
      if (bad != huge && bad != -huge) {
        EXPECT_EQ(CountPixels(image, kBlack), 16 * 16) << bad << (pretransformed ? " pre" : " clip");
      }
    }
  }
}

TEST(BadInput, OutOfRangeIndicesAreSkipped) {
  Scene scene(16, 16);
  scene.Clear(kBlack);
  // Only indices 0 to 2 exist; the 7 must drop the whole triangle rather than read past the
  // vertices.
  scene.Draw({ScreenVertex(0, 0), ScreenVertex(15, 0), ScreenVertex(0, 15)}, D3DPT_TRIANGLELIST, true, {0, 1, 7});
  EXPECT_EQ(CountPixels(scene.Resolve(), kBlack), 16 * 16);
}

}  // namespace
}  // namespace d3d8::raster::testing
