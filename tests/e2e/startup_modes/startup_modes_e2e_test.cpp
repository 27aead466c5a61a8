// The real program's start-up on a private Xvfb: on a 16-bit screen, where the windowed and
// fullscreen negotiations fall back to R5G6B5, and with "800 x 600" clicked in the real dialog,
// which sizes the window's outside. Each test runs in a temporary directory holding only
// celVS.txt; every wait is bounded and checks that the program still runs; the program and the
// server are killed at the end whatever happened.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "demo_run.h"
#include "private_x_server.h"
#include "program_process.h"

namespace {

using e2e::Geometry;
using e2e::Lines;
using e2e::RunCommand;

// What the screen shows at one pixel, as 0xRRGGBB; nothing when it cannot be read.
std::optional<uint32_t> ScreenPixel(const std::string& display, int x, int y) {
  const auto text = RunCommand(
      display, "import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) + " -depth 8 txt:-", 20);
  if (!text) return std::nullopt;
  const size_t hash = text->find('#', text->find('\n'));
  if (hash == std::string::npos) return std::nullopt;
  return static_cast<uint32_t>(std::stoul(text->substr(hash + 1, 6), nullptr, 16));
}

// Every channel within `slack` of the expected colour: a 16-bit screen keeps 5 or 6 bits of each.
bool CloseTo(uint32_t colour, uint32_t expected, int slack) {
  for (int shift : {16, 8, 0})
    if (std::abs(int((colour >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > slack) return false;
  return true;
}

const uint32_t kBackground = 0x33A00E;

using demotest::kEndLines;
using demotest::StartUpLines;

// ---- Tests --------------------------------------------------------------------------------------------------

TEST(StartUpOnA16BitScreen, FallsBackToR5G6B5AndStillRuns) {
  e2e::PrivateXServer server("1280x1024x16", /*setDisplay=*/false);
  ASSERT_TRUE(server.Ready()) << "no Xvfb";
  const auto info = RunCommand(server.Display(), "xdpyinfo");
  ASSERT_TRUE(info && info->find("depth of root window:    16 planes") != std::string::npos) << "not a 16-bit screen";

  e2e::DemoRun demo(server.Display(), CELSHADE_BINARY, SHADER_SOURCE);
  ASSERT_TRUE(demo.Start());
  const auto dialog = demo.FindWindow("Select Screen Mode", 30);
  ASSERT_TRUE(dialog) << "no dialog; log:\n" << testing::PrintToString(demo.LogLines());
  demo.Xdotool("windowfocus " + std::to_string(*dialog));
  demo.Xdotool("key Return");
  ASSERT_TRUE(demo.WaitFor([&] { return demo.LogEndsWith("<-> Demo Initiation Successful"); }, 30))
      << "log:\n" << testing::PrintToString(demo.LogLines());

  // The desktop offers only R5G6B5: the fullscreen display format, and the back buffer of both
  // modes, which must match their display format, fall back to it; depth needs no fallback.
  const Lines start = StartUpLines({
      "<#> D3DFMT_R5G6B5 will be used instead of chosen front buffer format in fullscreen mode",
      "<#> D3DFMT_R5G6B5 will be used instead of chosen back buffer format in windowed mode",
      "<#> D3DFMT_R5G6B5 will be used instead of chosen back buffer format in fullscreen mode",
      "<-> Chosen depth format is available in windowed mode",
      "<-> Chosen depth format is available in fullscreen mode",
  });
  EXPECT_EQ(demo.LogLines(), start);

  // Frames reach the 16-bit window: the 640 x 480 window's client corner shows the background.
  const auto window = demo.FindWindow("Cel Shading", 10);
  ASSERT_TRUE(window) << demo.Describe();
  const Geometry client = demo.WindowGeometry(*window);
  EXPECT_EQ(client.width, 634);
  EXPECT_EQ(client.height, 455);
  std::optional<uint32_t> corner;
  EXPECT_TRUE(demo.WaitFor(
      [&] {
        corner = ScreenPixel(demo.display(), client.x + client.width - 3, client.y + client.height - 3);
        return corner && CloseTo(*corner, kBackground, 8);
      },
      10))
      << "the client area shows " << std::hex << corner.value_or(0);

  ASSERT_TRUE(demo.process().Alive());
  demo.HoldKeyUntil(*window, "Escape", [&] { return !demo.process().Alive(); });
  EXPECT_EQ(demo.Exit(10), std::optional<int>(0)) << "Escape did not end the run with status 0";
  EXPECT_EQ(demo.LogLines(), e2e::Concatenate({start, kEndLines}));
}

TEST(StartUpWith800x600Clicked, TheWindowIs800x600Outside) {
  e2e::PrivateXServer server("1280x1024x24", /*setDisplay=*/false);
  ASSERT_TRUE(server.Ready()) << "no Xvfb";
  e2e::DemoRun demo(server.Display(), CELSHADE_BINARY, SHADER_SOURCE);
  ASSERT_TRUE(demo.Start());
  const auto dialog = demo.FindWindow("Select Screen Mode", 30);
  ASSERT_TRUE(dialog) << "no dialog; log:\n" << testing::PrintToString(demo.LogLines());
  const Geometry g = demo.WindowGeometry(*dialog);
  ASSERT_GT(g.width, 0);
  demo.ClickInDialog(g, 50, 46);   // "800 x 600": inside its left edge, at mid-height
  demo.ClickInDialog(g, 159, 24);  // OK, at its centre
  const auto window = demo.FindWindow("Cel Shading", 20);
  ASSERT_TRUE(window) << "the dialog did not end on OK: " << demo.Describe();
  ASSERT_TRUE(demo.WaitFor([&] { return demo.LogEndsWith("<-> Demo Initiation Successful"); }, 30))
      << "log:\n" << testing::PrintToString(demo.LogLines());

  // The outer 800 x 600 at the screen's corner less a 3-pixel frame and a 19-pixel caption.
  const Geometry client = demo.WindowGeometry(*window);
  EXPECT_EQ(client.x, 3);
  EXPECT_EQ(client.y, 22);
  EXPECT_EQ(client.width, 794);
  EXPECT_EQ(client.height, 575);
  const auto xwininfo = RunCommand(server.Display(), "xwininfo -id " + std::to_string(*window));
  ASSERT_TRUE(xwininfo);
  EXPECT_NE(xwininfo->find("Width: 794"), std::string::npos) << *xwininfo;
  EXPECT_NE(xwininfo->find("Height: 575"), std::string::npos) << *xwininfo;

  // The back buffer fills that client area: the background reaches its far corner and stops there.
  std::optional<uint32_t> inside;
  EXPECT_TRUE(demo.WaitFor(
      [&] {
        inside = ScreenPixel(demo.display(), client.x + client.width - 1, client.y + client.height - 1);
        return inside == kBackground;
      },
      10))
      << "the client corner shows " << std::hex << inside.value_or(0);
  EXPECT_NE(ScreenPixel(demo.display(), client.x + client.width + 4, client.y + 300), kBackground);
  EXPECT_NE(ScreenPixel(demo.display(), client.x + 300, client.y + client.height + 4), kBackground);

  ASSERT_TRUE(demo.process().Alive());
  demo.HoldKeyUntil(*window, "Escape", [&] { return !demo.process().Alive(); });
  EXPECT_EQ(demo.Exit(10), std::optional<int>(0)) << "Escape did not end the run with status 0";
  const Lines all = e2e::Concatenate({StartUpLines(), kEndLines});
  EXPECT_EQ(demo.LogLines(), all);
}

}  // namespace
