// What a frame shows, probed like a conformance test (background, the three bands, the black rim,
// the flat yellow disc at the light, the read-out) and compared with a reviewed reference image;
// and the two keys a frame serves after presenting.
//
// To regenerate the reference after a reviewed change of the renderer:
//   CELSHADE_UPDATE_REFERENCES=1 ctest -R FirstFrame   (then look at the PNG before committing it)

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "scene/demo.h"
#include "tests/support/d3d8/instrumented.h"
#include "tests/support/headless_demo.h"
#include "tests/scene/image_probe.h"

namespace {

using demotest::ColourDistance;
using demotest::HeadlessDemo;
using demotest::Image;
using demotest::Options;

const uint32_t kBackground = 0xFF33A00E;
const uint32_t kYellow = 0xFFFFFF00;

Image Presented(const Demo& demo) {
  Image image;
  image.pixels = win32::headless::WindowPixels(demo.framework.hwnd, &image.width, &image.height);
  return image;
}

// Where the light (5, 5, 5) lands on the back buffer: the fixed projection at 4:3 over the
// back buffer's own size.
void LightOnScreen(const Image& image, double* x, double* y) {
  const double yScale = 1.0 / std::tan(M_PI / 8), xScale = yScale / (4.0 / 3.0);
  const double depth = 20.0 - 5.0;
  *x = (5.0 * xScale / depth + 1.0) * image.width / 2.0;
  *y = (1.0 - 5.0 * yScale / depth) * image.height / 2.0;
}

struct FrameFacts {
  std::map<uint32_t, int> torusColours;  // colours other than background, black and yellow
  int black = 0;
};

// The torus stands in the middle of the frame; the read-out and the light sphere lie outside
// this box.
FrameFacts ScanTorus(const Image& image, int tolerance) {
  FrameFacts facts;
  const int cx = image.width / 2, cy = image.height / 2, half = 170;
  for (int y = std::max(0, cy - half); y < std::min(image.height, cy + half); ++y) {
    for (int x = std::max(0, cx - half); x < std::min(image.width, cx + half); ++x) {
      const uint32_t c = image.At(x, y);
      if (ColourDistance(c, 0xFF000000) <= tolerance) {
        ++facts.black;
      } else if (ColourDistance(c, kBackground) > tolerance && ColourDistance(c, kYellow) > tolerance) {
        ++facts.torusColours[c & 0xFFFFFF];
      }
    }
  }
  return facts;
}

// The checks a person makes by eye, with a colour tolerance for shallow display formats.
void ProbeFrame(const Image& image, int tolerance, bool exactBands) {
  ASSERT_FALSE(image.empty());
  // Background wherever nothing covers it.
  for (auto [x, y] : {std::pair{2, image.height - 2}, {image.width - 2, image.height - 2},
                      {image.width / 2, image.height - 2}, {image.width - 2, image.height / 2}, {200, 4}}) {
    EXPECT_LE(ColourDistance(image.At(x, y), kBackground), tolerance) << "background at " << x << "," << y;
  }

  // A flat yellow disc centred on the light's projection.
  double lx, ly;
  LightOnScreen(image, &lx, &ly);
  const int sx = int(std::lround(lx)), sy = int(std::lround(ly));
  const uint32_t centre = image.At(sx, sy);
  EXPECT_LE(ColourDistance(centre, kYellow), tolerance) << std::hex << centre;
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx)
      if (dx * dx + dy * dy <= 16) {
        EXPECT_EQ(image.At(sx + dx, sy + dy), centre) << "disc not flat at " << dx << "," << dy;
      }
  EXPECT_LE(ColourDistance(image.At(sx + 16, sy), kBackground), tolerance) << "the disc is small";
  EXPECT_LE(ColourDistance(image.At(sx - 16, sy), kBackground), tolerance);

  // Three bands, each a level of the ramp times one colour, and a black rim.
  const FrameFacts facts = ScanTorus(image, tolerance);
  EXPECT_GT(facts.black, 300) << "the rim";
  std::vector<std::pair<int, uint32_t>> byCount;
  for (auto [colour, count] : facts.torusColours) byCount.push_back({count, colour});
  std::sort(byCount.rbegin(), byCount.rend());
  ASSERT_GE(byCount.size(), 3u);
  std::vector<uint32_t> bands = {byCount[0].second, byCount[1].second, byCount[2].second};
  for (int i = 0; i < 3; ++i) EXPECT_GT(byCount[i].first, 400) << "band " << i;
  if (exactBands) {
    EXPECT_EQ(byCount.size(), 3u) << "without multisampling only the three bands appear";
  }
  auto brightness = [](uint32_t c) { return demotest::Red(c) + demotest::Green(c) + demotest::Blue(c); };
  std::sort(bands.begin(), bands.end(), [&](uint32_t a, uint32_t b) { return brightness(a) < brightness(b); });
  // Each channel of the darker bands is 127/255 and 191/255 of the brightest band's.
  for (int channel = 0; channel < 3; ++channel) {
    auto value = [channel](uint32_t c) { return int((c >> (16 - 8 * channel)) & 0xFF); };
    const double full = value(bands[2]);
    EXPECT_NEAR(value(bands[0]), full * 127 / 255, tolerance + 1.5) << "channel " << channel;
    EXPECT_NEAR(value(bands[1]), full * 191 / 255, tolerance + 1.5) << "channel " << channel;
  }

  // "FPS: " in yellow, its top-left corner at (0, 8).
  int top = image.height, left = image.width, right = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 160; ++x) {
      const uint32_t c = image.At(x, y);
      if (demotest::Red(c) > 200 && demotest::Green(c) > 200 && demotest::Blue(c) < 90) {
        top = std::min(top, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  EXPECT_GE(top, 8);
  EXPECT_LE(top, 14);
  EXPECT_LE(left, 3);
  EXPECT_GT(right, 60) << "a whole line of text";
}

std::filesystem::path ReferencePath(const std::string& name) {
  return std::filesystem::path(CELSHADE_SOURCE_DIR) / "tests" / "scene" / "reference" / name;
}

void CompareWithReference(const Image& image, const std::string& name) {
  const std::filesystem::path reference = ReferencePath(name);
  if (std::getenv("CELSHADE_UPDATE_REFERENCES")) {
    std::filesystem::create_directories(reference.parent_path());
    ASSERT_TRUE(demotest::SavePng(reference.string(), image));
    GTEST_SKIP() << "wrote " << reference << ": look at it before committing";
  }
  const Image expected = demotest::LoadImage(reference.string());
  const std::filesystem::path actual = std::filesystem::path(CELSHADE_TEST_OUTPUT_DIR) / ("actual_" + name);
  if (expected.pixels != image.pixels || expected.width != image.width) {
    demotest::SavePng(actual.string(), image);
    FAIL() << "frame differs from " << reference << "; it was written to " << actual;
  }
}

TEST(FirstFrame, MatchesTheReferenceAt640x480) {
  HeadlessDemo harness;
  Demo& demo = harness.demo;
  ASSERT_EQ(harness.Start(), "");
  ASSERT_TRUE(harness.Pass());
  const Image image = Presented(demo);
  // The windowed back buffer is the client area of the 640 x 480 window.
  EXPECT_EQ(image.width, 634);
  EXPECT_EQ(image.height, 455);
  ProbeFrame(image, 0, true);
  CompareWithReference(image, "first_frame_640x480.png");
}

TEST(FirstFrame, FourTimesMultisampledSmoothsTheEdges) {
  Options options;
  options.dialog.samples = 4;
  HeadlessDemo harness(options);
  Demo& demo = harness.demo;
  ASSERT_EQ(harness.Start(), "");
  ASSERT_EQ(demo.framework.multisampleType, D3DMULTISAMPLE_4_SAMPLES);
  ASSERT_TRUE(harness.Pass());
  const Image image = Presented(demo);
  ProbeFrame(image, 0, false);
  // Without multisampling the torus shows its three bands alone.
  EXPECT_GT(ScanTorus(image, 0).torusColours.size(), 10u) << "edge pixels mix their samples";
  CompareWithReference(image, "first_frame_4x.png");
}

TEST(FirstFrame, SixteenBitDesktop) {
  Options options;
  options.screen.bitsPerPixel = 16;
  HeadlessDemo harness(options);
  Demo& demo = harness.demo;
  ASSERT_EQ(harness.Start(), "");
  ASSERT_TRUE(harness.Pass());
  const Image image = Presented(demo);
  ProbeFrame(image, 8, false);
  CompareWithReference(image, "first_frame_16bit.png");
}

TEST(FrameKeys, HeldF1GivesOneScreenshotPerKeyRepeatAndAtMostOnePerFrame) {
  HeadlessDemo harness;
  Demo& demo = harness.demo;
  ASSERT_EQ(harness.Start(), "");
  auto screenshots = [&] {
    int count = 0;
    for (auto& entry : std::filesystem::directory_iterator(harness.directory()))
      count += entry.path().extension() == ".bmp";
    return count;
  };

  win32::headless::KeyDown(VK_F1);
  ASSERT_TRUE(harness.Pass());
  EXPECT_EQ(screenshots(), 1);
  EXPECT_FALSE(demo.framework.keyDown[VK_F1]) << "cleared once served";
  ASSERT_TRUE(harness.Pass());  // still held, but no repeat came
  EXPECT_EQ(screenshots(), 1);
  win32::headless::KeyDown(VK_F1, true);
  ASSERT_TRUE(harness.Pass());
  EXPECT_EQ(screenshots(), 2);
  win32::headless::KeyDown(VK_F1, true);
  win32::headless::KeyDown(VK_F1, true);  // two repeats before one frame
  ASSERT_TRUE(harness.Pass());
  EXPECT_EQ(screenshots(), 3);
  win32::headless::KeyUp(VK_F1);
  ASSERT_TRUE(harness.Pass());
  EXPECT_EQ(screenshots(), 3);
}

TEST(FrameKeys, EscapePresentsTheFrameTakesTheScreenshotThenEndsTheLoop) {
  HeadlessDemo harness;
  Demo& demo = harness.demo;
  ASSERT_EQ(harness.Start(), "");
  ASSERT_TRUE(harness.Pass());
  HWND window = demo.framework.hwnd;
  const int presentsBefore = win32::headless::PresentCount(window);

  win32::headless::KeyDown(VK_F1);
  win32::headless::KeyDown(VK_ESCAPE);
  ASSERT_TRUE(harness.Pass());
  EXPECT_EQ(win32::headless::PresentCount(window), presentsBefore + 1);
  EXPECT_TRUE(std::filesystem::exists(harness.directory() / "screen000.bmp"));
  const std::vector<std::string> lines = harness.LogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "<-> Saved Screenshot: screen000.bmp");
  EXPECT_FALSE(demo.framework.PumpMessages()) << "one quit message, taken by the next pump";
  EXPECT_EQ(win32::headless::PresentCount(window), presentsBefore + 1);
  CleanupDemo(demo);
}

TEST(FrameKeys, AFailedTorusSceneStillShowsTheSphereAndTheReadout) {
  auto instruments = std::make_shared<d3d8test::Instruments>();
  Options options;
  options.createDirect3D = d3d8test::InstrumentedCreate(instruments);
  HeadlessDemo harness(options);
  Demo& demo = harness.demo;
  ASSERT_EQ(harness.Start(), "");
  instruments->plan = d3d8test::FailurePlan({"BeginScene%3=1"});  // the first scene of every frame
  ASSERT_TRUE(harness.Pass());
  const Image image = Presented(demo);
  ASSERT_FALSE(image.empty());
  EXPECT_TRUE(ScanTorus(image, 0).torusColours.empty());
  EXPECT_EQ(image.At(image.width / 2, image.height / 2 + 120), kBackground);
  double lx, ly;
  LightOnScreen(image, &lx, &ly);
  EXPECT_EQ(image.At(int(std::lround(lx)), int(std::lround(ly))), kYellow);
  DWORD value = 0;
  demo.scene.device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, DWORD(D3DTOP_SELECTARG1));
  demo.scene.device->GetTextureStageState(1, D3DTSS_COLORARG1, &value);
  EXPECT_EQ(value, DWORD(D3DTA_CURRENT));
  IDirect3DBaseTexture8* bound = reinterpret_cast<IDirect3DBaseTexture8*>(1);
  demo.scene.device->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);
  if (bound) bound->Release();
}

}  // namespace
