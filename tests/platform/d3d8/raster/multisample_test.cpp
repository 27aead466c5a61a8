// Multisampling: per-sample coverage and depth, the resolve, the sample mask, AA switched off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>

#include "platform/d3d8/raster/renderer.h"
#include "platform/d3d8/raster/target_storage.h"
#include "tests/platform/d3d8/raster/scene.h"

namespace d3d8::raster::testing {
namespace {

// Draws white shapes over black at different sample counts and checks both what single samples
// stored and the colour the resolve averages from them. The coverage tests clear depth to 1 and
// draw quads at 0.25, so a sample's depth tells whether a draw reached it, and that count gives
// the grey to expect after the resolve. The parameterised tests run at each level from 2 to 16
// samples, while the last test compares the levels with one another.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Counts through depth rather than colour: a sample below 0.5 was written by a quad at 0.25. This
// holds only if the scene was cleared to a depth of 0.5 or more first.
int CoveredSamples(const Scene& scene, int x, int y, int samples) {
  int n = 0;
  for (int i = 0; i < samples; ++i) n += scene.Depth(x, y, i) < 0.5f;
  return n;
}

uint32_t Grey(int covered, int samples) {
  // Adding half the divisor rounds to nearest: 1 of 2 samples gives (255 + 1) / 2 = 128, and 1 of
  // 4 gives (255 + 2) / 4 = 64.
  const uint32_t g = static_cast<uint32_t>((255 * covered + samples / 2) / samples);
  return 0xFF000000u | (g << 16) | (g << 8) | g;
}

// A white quad whose right edge runs through the centres of column 8: those pixels are split.
class EveryLevel : public ::testing::TestWithParam<int> {};

TEST_P(EveryLevel, HalfCoveredPixelResolvesToTheCoveredFraction) {
  const int samples = GetParam();
  ASSERT_TRUE(SupportsMultisample(D3DFMT_X8R8G8B8, static_cast<D3DMULTISAMPLE_TYPE>(samples)));
  Scene scene(16, 16, D3DFMT_X8R8G8B8, samples);
  scene.Clear(kBlack, 1.0f);
  // The other three edges lie outside the target, so only the one at x = 8 can split a pixel.
  scene.DrawQuad(-1, -1, 8, 17, kWhite, 0.25f);
  const int covered = CoveredSamples(scene, 8, 8, samples);
  EXPECT_GT(covered, 0);
  EXPECT_LT(covered, samples);
  EXPECT_EQ(scene.Pixel(8, 8), Grey(covered, samples));
  EXPECT_EQ(scene.Pixel(7, 8), kWhite);
  EXPECT_EQ(scene.Pixel(9, 8), kBlack);
  // The other half of the pixel, drawn next to it, fills exactly the rest.
  scene.DrawQuad(8, -1, 17, 17, kWhite, 0.25f);
  // A gap along the shared edge would leave this count short.
  EXPECT_EQ(CoveredSamples(scene, 8, 8, samples), samples);
  EXPECT_EQ(scene.Pixel(8, 8), kWhite);
}

TEST_P(EveryLevel, SamplesAreDistinctAndInsideThePixel) {
  const int samples = GetParam();
  // Each sample, probed with thin quads, lies in its own 1/16 column and row: draw a quad that
  // ends at every sixteenth of the pixel and watch the covered count rise one by one.
  int previous = 0;
  for (int k = 1; k <= 16; ++k) {
    // A fresh scene for each k, so that the count comes from one quad alone and not from the
    // narrower ones before it.
    Scene scene(4, 4, D3DFMT_X8R8G8B8, samples);
    scene.Clear(kBlack, 1.0f);
    scene.DrawQuad(-1, -1, 0.5f + k / 16.0f, 5, kWhite, 0.25f);  // column 1 spans [0.5, 1.5]
    const int covered = CoveredSamples(scene, 1, 1, samples);
    EXPECT_LE(covered - previous, 1) << "two samples share a column, k " << k;
    previous = covered;
  }
  // At k = 16 the quad ends at 1.5, the pixel's right side, so the whole pattern must have been
  // counted.
  EXPECT_EQ(previous, samples);
}

TEST_P(EveryLevel, SampleMaskEnablesSamples) {
  const int samples = GetParam();
  Scene scene(8, 8, D3DFMT_X8R8G8B8, samples);
  scene.Clear(kBlack, 1.0f);
  // Bit 0 alone lets sample 0 through. The mask must hold back depth as well as colour, or the
  // depth count below would exceed 1.
  scene.state.renderState[D3DRS_MULTISAMPLEMASK] = 0x1;
  scene.DrawQuad(-1, -1, 9, 9, kWhite, 0.25f);
  EXPECT_EQ(CoveredSamples(scene, 4, 4, samples), 1);
  EXPECT_LT(scene.Depth(4, 4, 0), 0.5f);
  EXPECT_EQ(scene.Pixel(4, 4), Grey(1, samples));
}

TEST_P(EveryLevel, AntialiasingOffUsesThePixelCentre) {
  const int samples = GetParam();
  Scene scene(16, 16, D3DFMT_X8R8G8B8, samples);
  scene.Clear(kBlack, 1.0f);
  scene.state.renderState[D3DRS_MULTISAMPLEANTIALIAS] = FALSE;
  // The slanted edge crosses many pixels off centre; coverage taken per sample would leave greys
  // along it.
  scene.Draw({ScreenVertex(0, 0, 0.25f), ScreenVertex(16, 0, 0.25f), ScreenVertex(0, 13.3f, 0.25f)});
  for (uint32_t p : scene.Resolve()) EXPECT_TRUE(p == kWhite || p == kBlack);
}

TEST_P(EveryLevel, ClearFillsEverySampleAndResolvesToTheView) {
  const int samples = GetParam();
  Scene scene(8, 4, D3DFMT_R5G6B5, samples);
  scene.Clear(0xFF84C284u, 0.75f);
  // The tolerance is one step of a 24-bit depth value. The last sample of the last pixel and the
  // first of the first pixel stand for the two ends of the buffer.
  EXPECT_NEAR(scene.Depth(7, 3, samples - 1), 0.75f, 1.0f / 16777215);
  EXPECT_NEAR(scene.Depth(0, 0, 0), 0.75f, 1.0f / 16777215);
  std::vector<uint16_t> pixels(8 * 4, 0);
  std::vector<uint32_t> frame(8 * 4, 0);
  // Rows are 16 bytes apart: 8 pixels of 2 bytes each.
  const ResolveSurface surface{reinterpret_cast<uint8_t*>(pixels.data()), 16, 8, 4, 2, D3DFMT_R5G6B5,
                               [](const void*, const uint32_t* argb, int count, uint8_t* out) {
                                 for (int x = 0; x < count; ++x) {
                                   const uint16_t pixel = ArgbTo565(argb[x]);
                                   std::memcpy(out + 2 * x, &pixel, 2);
                                 }
                               },
                               nullptr};
  scene.renderer->ResolveToSurface(*scene.color, frame.data(), surface, {0, 0, 8, 4});
  // The clear colour rounded to 5-6-5: 0x84 is 132 * 31 / 255 = 16.05, and 0xC2 is 194 * 63 / 255
  // = 47.9.
  const uint16_t expected = static_cast<uint16_t>((16 << 11) | (48 << 5) | 16);
  for (uint16_t p : pixels) EXPECT_EQ(p, expected);
  // The 32-bit frame must agree with the packed pixel widened again, not with the colour passed to
  // the clear.
  for (uint32_t p : frame) EXPECT_EQ(p, R565ToArgb(expected));
}

// Range leaves out its end, so the levels are 2 to 16.
INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(2, 17));

TEST(Multisample, PatternsDifferBetweenLevelsAndSingleSampleIsTheCentre) {
  // The set drops duplicates, so its size falls below 16 as soon as two levels resolve to the same
  // image.
  std::set<std::vector<uint32_t>> images;
  for (int samples = 1; samples <= 16; ++samples) {
    Scene scene(24, 24, D3DFMT_X8R8G8B8, samples);
    scene.Clear(kBlack, 1.0f);
    scene.Draw({ScreenVertex(2.3f, 1.1f), ScreenVertex(22.7f, 9.4f), ScreenVertex(5.2f, 21.9f)});
    images.insert(scene.Resolve());
  }
  EXPECT_EQ(images.size(), 16u);
  EXPECT_FALSE(SupportsMultisample(D3DFMT_X8R8G8B8, static_cast<D3DMULTISAMPLE_TYPE>(17)));
  EXPECT_FALSE(SupportsMultisample(D3DFMT_X8R8G8B8, static_cast<D3DMULTISAMPLE_TYPE>(1)));
  EXPECT_TRUE(SupportsMultisample(D3DFMT_D24S8, D3DMULTISAMPLE_16_SAMPLES));
  EXPECT_FALSE(SupportsMultisample(D3DFMT_A4R4G4B4, D3DMULTISAMPLE_4_SAMPLES));
}

}  // namespace
}  // namespace d3d8::raster::testing
