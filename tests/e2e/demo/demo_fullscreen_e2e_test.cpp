// Fullscreen at each of the dialog's resolutions on a 1280 x 1024 screen, bare and under real
// window managers: the display keeps its mode, the scene fills the screen scaled with its aspect
// kept (black bars above and below), no manager decoration shows, F1 saves a picture of the
// chosen resolution, and Escape ends the run with the desktop as it was.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include "demo_probes.h"
#include "demo_run.h"
#include "private_x_server.h"

namespace {

using namespace demoe2e;
using namespace std::chrono_literals;

struct Resolution {
  int width, height;
  int dialogY;  // the radio button's middle, in dialog units
};
constexpr Resolution kResolutions[] = {{640, 480, 27}, {800, 600, 46}, {1024, 768, 67}};

// All three are 4:3: on 1280 x 1024 they are scaled to 1280 x 960, 32 rows of black above and below.
const Geometry kScaled{0, 32, 1280, 960};

class FullscreenDemo : public testing::TestWithParam<std::tuple<const char*, Resolution>> {
 protected:
  void SetUp() override {
    const std::string manager = std::get<0>(GetParam());
    server = std::make_unique<e2e::PrivateXServer>("1280x1024x24", /*setDisplay=*/false,
                                                   manager == "none" ? "" : manager);
    ASSERT_TRUE(server->Ready()) << "no Xvfb with " << manager;
  }
  std::unique_ptr<e2e::PrivateXServer> server;
};

TEST_P(FullscreenDemo, FillsTheScreenScaledAndGivesTheDesktopBack) {
  const Resolution mode = std::get<1>(GetParam());
  e2e::DemoRun demo(server->Display(), CELSHADE_BINARY, SHADER_SOURCE);
  const Image desktop = Capture(demo, "desktop.png");
  ASSERT_EQ(desktop.width, 1280);
  ASSERT_TRUE(demo.Start());
  const auto window = demo.PassDialog({{50, mode.dialogY}, {138, 45}});
  ASSERT_TRUE(window) << "no fullscreen window: " << demo.Describe();
  ASSERT_TRUE(demo.WaitFor([&] { return demo.LogEndsWith("<-> Demo Initiation Successful"); }, 30))
      << "log:\n" << testing::PrintToString(demo.LogLines());
  ASSERT_TRUE(demo.WaitFor(
      [&] {
        const Geometry g = demo.WindowGeometry(*window);
        return g.x == 0 && g.y == 0 && g.width == 1280 && g.height == 1024;
      },
      10))
      << "the window does not cover the screen";
  std::this_thread::sleep_for(1000ms);

  // The scene over the whole width, black bars above and below, nothing of a manager's frame.
  const Image screen = Capture(demo, "fullscreen.png");
  ASSERT_EQ(screen.width, 1280);
  ASSERT_EQ(screen.height, 1024);
  int barPixels = 0;
  for (int y : {0, 15, 31, 992, 1010, 1023}) {
    for (int x = 0; x < 1280; ++x) barPixels += (screen.At(x, y) | 0xFF000000) != 0xFF000000;
  }
  EXPECT_EQ(barPixels, 0) << "the bars are not black";
  for (int y : {32, 500, 991}) {
    EXPECT_EQ(screen.At(0, y) | 0xFF000000, kBackground) << "left edge, row " << y;
    EXPECT_EQ(screen.At(1279, y) | 0xFF000000, kBackground) << "right edge, row " << y;
  }
  const auto [lx, ly] = LightOnScreen(kScaled);
  EXPECT_EQ(screen.At(lx, ly) | 0xFF000000, kYellow) << "the light where the scaled scene puts it";
  EXPECT_EQ(ScanTorus(screen, kScaled).Bands(), 3);

  // F1: a picture of the chosen resolution holding the frame as the screen shows it scaled.
  demo.HoldKeyUntil(*window, "F1", [&] { return demo.LogHas("<-> Saving screen000.bmp"); });
  ASSERT_TRUE(demo.WaitFor([&] { return demo.LogEndsWith("<-> Saved Screenshot: screen000.bmp"); }, 10));
  const Image shot = demotest::LoadImage((demo.directory() / "screen000.bmp").string());
  ASSERT_EQ(shot.width, mode.width);
  ASSERT_EQ(shot.height, mode.height);
  const Geometry whole{0, 0, mode.width, mode.height};
  const Image shown = Capture(demo, "after-f1.png");
  int differing = 0;
  for (int y = 0; y < mode.height; ++y) {
    for (int x = 0; x < mode.width; ++x) {
      // The screen pixel at the middle of this pixel's scaled area.
      const int sx = (2 * x + 1) * 1280 / (2 * mode.width), sy = 32 + (2 * y + 1) * 960 / (2 * mode.height);
      differing += !InReadout(whole, x, y) && shot.At(x, y) != (shown.At(sx, sy) | 0xFF000000);
    }
  }
  EXPECT_EQ(differing, 0);
  const auto [sx, sy] = LightOnScreen(whole);
  EXPECT_EQ(shot.At(sx, sy), kYellow);

  demo.HoldKeyUntil(*window, "Escape", [&] { return !demo.process().Alive(); });
  EXPECT_EQ(demo.Exit(10), std::optional<int>(0)) << "Escape did not end the run with status 0";
  EXPECT_EQ(demo.LogLines(), e2e::Concatenate({kStartLines, kScreenshotLines, kEndLines}));
  const auto size = e2e::RunCommand(server->Display(), "xdpyinfo");
  ASSERT_TRUE(size);
  EXPECT_NE(size->find("dimensions:    1280x1024 pixels"), std::string::npos) << "the display's mode changed";
  const Image after = Capture(demo, "after.png");
  EXPECT_TRUE(after.pixels == desktop.pixels) << "the desktop is not as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FullscreenDemo,
    testing::Combine(testing::Values("none", "openbox", "metacity"), testing::ValuesIn(kResolutions)),
    [](const testing::TestParamInfo<std::tuple<const char*, Resolution>>& info) {
      const Resolution r = std::get<1>(info.param);
      return std::string(std::get<0>(info.param)) + "_" + std::to_string(r.width) + "x" + std::to_string(r.height);
    });

}  // namespace
