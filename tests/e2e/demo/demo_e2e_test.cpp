// The real program under Xvfb without a window manager, driven as a user would with xdotool: the
// dialog, the window, the picture, a drag, F1, Escape, the close box, a missing shader and
// fullscreen at the screen's own size. Every wait is bounded and checks that the program is still
// running.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "demo_probes.h"
#include "demo_run.h"
#include "private_x_server.h"
#include "x_session.h"

namespace {

using namespace demoe2e;
using e2e::RunCommand;
using namespace std::chrono_literals;

// The first three tests share one display name, filled once per suite, and are laid out for a 1280
// x 1024 screen; the fullscreen test brings its own 1024 x 768 server. Each test starts a DemoRun,
// gets past the dialog, and ends by checking the exit status and the log. In between, two of them
// probe captures of the screen with the helpers from demo_probes. The order of the captures in the
// long test matters, because the drag and the screenshot are judged against pictures taken before
// them.
class DemoOnDesktop : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* display = std::getenv("DISPLAY");
    // A non-empty DISPLAY takes precedence and leaves server_ null. Otherwise a private server is
    // started, and if it is not ready displayName_ stays empty, which SetUp turns into a failure
    // of each test.
    if (display && *display) {
      displayName_ = display;
      return;
    }
    server_ = new e2e::PrivateXServer("1280x1024x24", /*setDisplay=*/false);
    if (server_->Ready()) displayName_ = server_->Display();
  }
  static void TearDownTestSuite() {
    // With a display from the environment server_ is null, and deleting null does nothing.
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(displayName_.empty()) << "no X server";
    const auto size = RunCommand(displayName_, "xdpyinfo");
    // A display taken from the environment can have any size, while the captures and the probed
    // desktop point below assume this one.
    ASSERT_TRUE(size && size->find("dimensions:    1280x1024 pixels") != std::string::npos)
        << "these tests expect a 1280 x 1024 screen";
  }

  static e2e::PrivateXServer* server_;
  static std::string displayName_;
};
e2e::PrivateXServer* DemoOnDesktop::server_ = nullptr;
std::string DemoOnDesktop::displayName_;

TEST_F(DemoOnDesktop, DialogWindowPictureDragScreenshotAndEscape) {
  e2e::DemoRun demo(displayName_, CELSHADE_BINARY, SHADER_SOURCE);
  ASSERT_TRUE(demo.Start());
  const auto window = demo.PassDialog();
  ASSERT_TRUE(window) << "the main window did not appear: " << demo.Describe();
  ASSERT_TRUE(demo.process().Alive());

  // The 640 x 480 window at the screen's top-left: its client area inside the frame and caption.
  const Geometry client = demo.WindowGeometry(*window);
  // The frame takes 3 pixels left, right and below, and frame and caption together 22 above: 3 +
  // 634 + 3 = 640 and 22 + 455 + 3 = 480.
  EXPECT_EQ(client.x, 3);
  EXPECT_EQ(client.y, 22);
  EXPECT_EQ(client.width, 634);
  EXPECT_EQ(client.height, 455);

  std::this_thread::sleep_for(1500ms);
  // Checked before the capture, so that a program that has ended is reported as such and not as
  // wrong pixels.
  ASSERT_TRUE(demo.process().Alive());
  const Image first = Capture(demo);
  ASSERT_EQ(first.width, 1280);
  // The alpha byte of a capture is forced to opaque before comparing, since the colour constants
  // carry 0xFF there. The point is (634, 474), three pixels in from the client area's far corner.
  EXPECT_EQ(first.At(client.x + client.width - 3, client.y + client.height - 3) | 0xFF000000, kBackground);
  const TorusFacts facts = ScanTorus(first, client);
  EXPECT_GT(facts.black, 300) << "the rim";
  EXPECT_EQ(facts.Bands(), 3) << "three brightness bands";
  const auto [lx, ly] = LightOnScreen(client);
  EXPECT_EQ(first.At(lx, ly) | 0xFF000000, kYellow) << "the yellow disc at the light";

  // A measured rate replaces the first near-zero one, and it keeps being measured.
  std::this_thread::sleep_for(1200ms);
  const Image later = Capture(demo);
  // A steady rate can draw the same figure in both captures, so a read-out wider than 105 pixels
  // passes as well.
  EXPECT_TRUE(Readout(first, client) != Readout(later, client) || ReadoutWidth(later, client) > 105)
      << "the read-out stays at its first figure";

  // Drag 180 pixels to the right: the torus turns, the light stays.
  DragAcross(demo, client);
  ASSERT_TRUE(demo.process().Alive());
  const Image turned = Capture(demo);
  EXPECT_GT(ChangedInside(first, turned, client), 3000) << "the torus did not turn";
  EXPECT_EQ(turned.At(lx, ly) | 0xFF000000, kYellow);

  // F1: the whole desktop, the frame at the client area's place.
  demo.HoldKeyUntil(*window, "F1", [&] { return demo.LogHas("<-> Saving screen000.bmp"); });
  // "Saving" only shows that the key arrived. The picture is loaded right after this, so the wait
  // is for the line that reports it saved.
  ASSERT_TRUE(demo.WaitFor([&] { return demo.LogEndsWith("<-> Saved Screenshot: screen000.bmp"); }, 10))
      << "log:\n" << testing::PrintToString(demo.LogLines());
  const Image shot = demotest::LoadImage((demo.directory() / "screen000.bmp").string());
  ASSERT_EQ(shot.width, 1280);
  ASSERT_EQ(shot.height, 1024);
  // Unlike the captures, the saved picture is compared without forcing its alpha, so it has to
  // load as opaque.
  EXPECT_EQ(shot.At(client.x + client.width - 3, client.y + client.height - 3), kBackground);
  EXPECT_EQ(shot.At(client.x + 300, client.y + 2), kBackground);
  EXPECT_EQ(shot.At(lx, ly), kYellow);
  EXPECT_EQ(shot.At(1100, 900), turned.At(1100, 900) | 0xFF000000) << "the desktop outside the window";

  demo.HoldKeyUntil(*window, "Escape", [&] { return !demo.process().Alive(); });
  EXPECT_EQ(demo.Exit(10), std::optional<int>(0)) << "Escape did not end the run with status 0";
  // The whole log is compared, so a held F1 that saved a second picture would fail here.
  EXPECT_EQ(demo.LogLines(), e2e::Concatenate({kStartLines, kScreenshotLines, kEndLines}));
}

TEST_F(DemoOnDesktop, TheCloseBoxEndsTheRunLikeEscape) {
  e2e::DemoRun demo(displayName_, CELSHADE_BINARY, SHADER_SOURCE);
  ASSERT_TRUE(demo.Start());
  const auto window = demo.PassDialog();
  ASSERT_TRUE(window) << demo.Describe();
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(demo.process().Alive());
  ASSERT_TRUE(e2e::RequestClose(displayName_, *window));
  EXPECT_EQ(demo.Exit(10), std::optional<int>(0)) << "the close request did not end the run with status 0";
  EXPECT_EQ(demo.LogLines(), e2e::Concatenate({kStartLines, kEndLines}));
}

TEST_F(DemoOnDesktop, AMissingShaderEndsTheStartUpWithStatusOne) {
  e2e::DemoRun demo(displayName_, CELSHADE_BINARY, "");
  ASSERT_TRUE(demo.Start());
  const auto dialog = demo.FindWindow("Select Screen Mode", 30);
  ASSERT_TRUE(dialog);
  // xdotool sends a key to the window that has the focus, and without a window manager nothing
  // else hands it to the dialog.
  demo.Xdotool("windowfocus " + std::to_string(*dialog));
  demo.Xdotool("key Return");
  EXPECT_EQ(demo.Exit(20), std::optional<int>(1));
  const Lines lines = demo.LogLines();
  // Guards the iterator arithmetic below, which needs at least three lines. Only the last three
  // are compared.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Lines(lines.end() - 3, lines.end()),
            (Lines{"<-> Direct3D Initiation Successful", "<!> Unable to load vertex shader", "<!> Demo Initiation Failed"}));
}

TEST(DemoOn1024x768Screen, FullscreenAtTheScreensOwnSizeIsShownOneToOne) {
  // Declared before the run, so it is destroyed after it and the program never outlives its
  // display within the test.
  e2e::PrivateXServer screen("1024x768x24", /*setDisplay=*/false);
  ASSERT_TRUE(screen.Ready());
  e2e::DemoRun demo(screen.Display(), CELSHADE_BINARY, SHADER_SOURCE);
  ASSERT_TRUE(demo.Start());
  const auto window = demo.PassDialog({{50, 67}, {138, 45}});  // "1024 x 768", "Fullscreen"
  ASSERT_TRUE(window) << "no fullscreen window: " << demo.Describe();
  std::this_thread::sleep_for(1000ms);
  ASSERT_TRUE(demo.process().Alive());
  const Geometry client = demo.WindowGeometry(*window);
  EXPECT_EQ(client.width, 1024);
  EXPECT_EQ(client.height, 768);
  const Image image = Capture(demo);
  ASSERT_EQ(image.width, 1024);
  EXPECT_EQ(image.At(1020, 760) | 0xFF000000, kBackground);
  EXPECT_EQ(image.At(1020, 4) | 0xFF000000, kBackground);
  EXPECT_EQ(image.At(0, 0) | 0xFF000000, kBackground) << "no bars at the screen's own size";
  // The client area is the whole screen here, which puts the light at (821, 75).
  const auto [lx, ly] = LightOnScreen({0, 0, 1024, 768});
  EXPECT_EQ(image.At(lx, ly) | 0xFF000000, kYellow);

  demo.HoldKeyUntil(*window, "Escape", [&] { return !demo.process().Alive(); });
  EXPECT_EQ(demo.Exit(10), std::optional<int>(0));
  EXPECT_TRUE(demo.LogEndsWith("<-> Exiting..."));
}

}  // namespace
