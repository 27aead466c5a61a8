// The real program under real window managers, which frame its windows and put them where they
// choose: the dialog answers clicks where it shows, the window moved by the manager still turns
// the torus under a drag, F1 saves what the screen shows, and the manager's close button ends the
// run like Escape.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "demo_probes.h"
#include "demo_run.h"
#include "private_x_server.h"

namespace {

using namespace demoe2e;
using namespace std::chrono_literals;

class DemoUnderAManager : public testing::TestWithParam<e2e::WindowManager> {
 protected:
  void SetUp() override {
    server = std::make_unique<e2e::PrivateXServer>("1280x1024x24", /*setDisplay=*/false, GetParam().command);
    ASSERT_TRUE(server->Ready()) << "no Xvfb with " << GetParam().command;
  }

  std::unique_ptr<e2e::PrivateXServer> server;
};

TEST_P(DemoUnderAManager, TheWindowWorksWhereTheManagerPutsIt) {
  e2e::DemoRun demo(server->Display(), CELSHADE_BINARY, SHADER_SOURCE);
  ASSERT_TRUE(demo.Start());
  // "800 x 600" and OK, clicked where the manager shows them.
  const auto dialog = demo.FindWindow("Select Screen Mode", 30);
  ASSERT_TRUE(dialog);
  const Geometry dialogClient = demo.SettledGeometry(*dialog);
  demo.ClickInDialog(dialogClient, 50, 46);
  demo.ClickInDialog(dialogClient, 159, 24);
  const auto window = demo.FindWindow("Cel Shading", 20);
  ASSERT_TRUE(window) << "OK did not end the dialog: " << demo.Describe();
  ASSERT_TRUE(demo.WaitFor([&] { return demo.LogEndsWith("<-> Demo Initiation Successful"); }, 30));
  Geometry client = demo.SettledGeometry(*window);
  EXPECT_EQ(client.width, 794);
  EXPECT_EQ(client.height, 575);
  const auto frame = e2e::ManagerFrame(demo.display(), *window);
  ASSERT_TRUE(frame) << "the manager announces no frame";
  EXPECT_GT(frame->top, 0) << "the manager's title bar";

  // The manager moves the window; the program follows it there.
  ASSERT_TRUE(e2e::RunCommand(demo.display(), "wmctrl -i -r " + std::to_string(*window) + " -e 0,300,200,-1,-1"));
  ASSERT_TRUE(demo.WaitFor([&] { return demo.WindowGeometry(*window).x != client.x; }, 5));
  client = demo.SettledGeometry(*window);
  EXPECT_EQ(client.x, 300 + frame->left);
  EXPECT_EQ(client.y, 200 + frame->top);
  std::this_thread::sleep_for(1000ms);
  const Image first = Capture(demo);
  ASSERT_EQ(first.width, 1280);
  EXPECT_EQ(first.At(client.x + client.width - 3, client.y + client.height - 3) | 0xFF000000, kBackground);
  EXPECT_EQ(ScanTorus(first, client).Bands(), 3);
  const auto [lx, ly] = LightOnScreen(client);
  EXPECT_EQ(first.At(lx, ly) | 0xFF000000, kYellow);

  // A drag inside the window at its new place turns the torus.
  DragAcross(demo, client);
  ASSERT_TRUE(demo.process().Alive());
  const Image turned = Capture(demo, "turned.png");
  EXPECT_GT(ChangedInside(first, turned, client), 3000) << "the torus did not turn";
  EXPECT_EQ(turned.At(lx, ly) | 0xFF000000, kYellow);

  // F1's picture is the screen, the manager's frame and the window at its real place included;
  // only the read-out may have moved on since.
  demo.HoldKeyUntil(*window, "F1", [&] { return demo.LogHas("<-> Saving screen000.bmp"); });
  ASSERT_TRUE(demo.WaitFor([&] { return demo.LogEndsWith("<-> Saved Screenshot: screen000.bmp"); }, 10));
  const Image screen = Capture(demo, "after-f1.png");
  const Image shot = demotest::LoadImage((demo.directory() / "screen000.bmp").string());
  ASSERT_EQ(shot.width, 1280);
  ASSERT_EQ(shot.height, 1024);
  ASSERT_EQ(screen.width, 1280);
  int differing = 0;
  for (int y = 0; y < 1024; ++y) {
    for (int x = 0; x < 1280; ++x) differing += !InReadout(client, x, y) && shot.At(x, y) != (screen.At(x, y) | 0xFF000000);
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(shot.At(lx, ly), kYellow);
  EXPECT_EQ(shot.At(client.x + 300, client.y - frame->top / 2), screen.At(client.x + 300, client.y - frame->top / 2) | 0xFF000000)
      << "the manager's title bar";

  // The manager's close button.
  demo.ClickAt(client.x + client.width + frame->right - GetParam().closeFromRight,
               client.y - frame->top + GetParam().closeFromTop);
  EXPECT_EQ(demo.Exit(10), std::optional<int>(0)) << "the close button did not end the run with status 0";
  EXPECT_EQ(demo.LogLines(), e2e::Concatenate({kStartLines, kScreenshotLines, kEndLines}));
}

// Minimised, the program renders a few frames a second instead of running flat out.
TEST_P(DemoUnderAManager, AMinimisedWindowUsesLittleTime) {
  e2e::DemoRun demo(server->Display(), CELSHADE_BINARY, SHADER_SOURCE);
  ASSERT_TRUE(demo.Start());
  const auto window = demo.PassDialog();
  ASSERT_TRUE(window) << demo.Describe();
  ASSERT_TRUE(demo.WaitFor([&] { return demo.LogEndsWith("<-> Demo Initiation Successful"); }, 30));
  const auto busy = [&](std::chrono::milliseconds span) {
    const double start = demo.process().CpuSeconds();
    std::this_thread::sleep_for(span);
    return demo.process().CpuSeconds() - start;
  };
  const double shown = busy(1500ms);
  ASSERT_TRUE(demo.Xdotool("windowminimize --sync " + std::to_string(*window)));
  std::this_thread::sleep_for(300ms);
  const double minimised = busy(1500ms);
  EXPECT_LT(minimised, 0.4) << "CPU seconds in 1.5 s minimised; shown: " << shown;
  EXPECT_GT(shown, 3 * minimised);
  ASSERT_TRUE(e2e::RunCommand(demo.display(), "wmctrl -i -a " + std::to_string(*window)));
  std::this_thread::sleep_for(500ms);
  EXPECT_GT(busy(1000ms), 2 * minimised) << "rendering did not resume";
  demo.HoldKeyUntil(*window, "Escape", [&] { return !demo.process().Alive(); });
  EXPECT_EQ(demo.Exit(10), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(Managers, DemoUnderAManager, testing::Values(e2e::kOpenbox, e2e::kMetacity),
                         [](const testing::TestParamInfo<e2e::WindowManager>& info) { return std::string(info.param.command); });

}  // namespace
