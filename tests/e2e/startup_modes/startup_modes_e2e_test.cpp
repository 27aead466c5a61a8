// The real program's start-up on a private Xvfb: on a 16-bit screen, where the windowed and
// fullscreen negotiations fall back to R5G6B5, and with "800 x 600" clicked in the real dialog,
// which sizes the window's outside. Each test runs in a temporary directory holding only
// celVS.txt; every wait is bounded and checks that the program still runs; the program and the
// server are killed at the end whatever happened.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "private_x_server.h"
#include "program_process.h"


namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

using e2e::Process;
using e2e::RunCommand;

// ---- A private X server ------------------------------------------------------------------------------

class PrivateXvfb {
 public:
  // Starts Xvfb with one 1280 x 1024 screen of the depth; the server picks a free display number.
  bool Start(int depth) {
    server_ = std::make_unique<e2e::PrivateXServer>("1280x1024x" + std::to_string(depth), /*setDisplay=*/false);
    return server_->Ready() && RunCommand(server_->Display(), "xdpyinfo", 5).has_value();
  }

  const std::string& display() const { return server_->Display(); }

 private:
  std::unique_ptr<e2e::PrivateXServer> server_;
};

// ---- The program ---------------------------------------------------------------------------------------

using e2e::Geometry;

class Demo {
 public:
  explicit Demo(const std::string& display) : display_(display) {
    std::string pattern = (fs::temp_directory_path() / "celshade-startup-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
    root_ = pattern;
    directory_ = root_ / "run";
    fs::create_directory(directory_);
    fs::copy_file(SHADER_SOURCE, directory_ / "celVS.txt");
  }
  ~Demo() {
    process_.Kill();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  bool Start() { return process_.Start({CELSHADE_BINARY}, directory_, display_, root_ / "output.txt"); }
  Process& process() { return process_; }

  bool WaitFor(const std::function<bool()>& condition, double seconds) {
    return e2e::WaitFor(process_, condition, seconds);
  }
  std::optional<unsigned long> FindWindow(const std::string& title, double seconds) {
    return e2e::FindWindow(process_, display_, title, seconds);
  }
  Geometry WindowGeometry(unsigned long window) { return e2e::WindowGeometry(display_, window); }

  bool Xdotool(const std::string& arguments) { return RunCommand(display_, "xdotool " + arguments).has_value(); }

  // Clicks a point given in the dialog's units: its client area spans 231 x 186 of them.
  void ClickInDialog(const Geometry& dialog, int ux, int uy) {
    const long x = dialog.x + std::lround(ux * dialog.width / 231.0);
    const long y = dialog.y + std::lround(uy * dialog.height / 186.0);
    Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  // Holds a key for a few frames: the program reads its key table once a frame.
  void PressKey(unsigned long window, const std::string& key) {
    Xdotool("windowfocus " + std::to_string(window));
    Xdotool("keydown " + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    Xdotool("keyup " + key);
  }

  // What the screen shows at one pixel, as 0xRRGGBB; nothing when it cannot be read.
  std::optional<uint32_t> ScreenPixel(int x, int y) {
    const auto text = RunCommand(display_,
                                 "import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                                     " -depth 8 txt:-",
                                 20);
    if (!text) return std::nullopt;
    const size_t hash = text->find('#', text->find('\n'));
    if (hash == std::string::npos) return std::nullopt;
    return static_cast<uint32_t>(std::stoul(text->substr(hash + 1, 6), nullptr, 16));
  }

  Lines LogLines() const {
    std::ifstream in(directory_ / "Error Log.txt", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    Lines lines;
    size_t start = 0;
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(bytes.substr(start, end - start));
    if (start != bytes.size()) lines.push_back("(unterminated) " + bytes.substr(start));
    return lines;
  }

  bool LogEndsWith(const std::string& line) const {
    const Lines lines = LogLines();
    return !lines.empty() && lines.back() == line;
  }

 private:
  std::string display_;
  fs::path root_, directory_;
  Process process_;
};

// Every channel within `slack` of the expected colour: a 16-bit screen keeps 5 or 6 bits of each.
bool CloseTo(uint32_t colour, uint32_t expected, int slack) {
  for (int shift : {16, 8, 0})
    if (std::abs(int((colour >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > slack) return false;
  return true;
}

const uint32_t kBackground = 0x33A00E;

const Lines kEndLines = {"", "<-> Window Destroyed", "<-> Window class unregistered", "<-> Exiting..."};

Lines StartLines(const Lines& negotiation) {
  Lines lines = {"<-> Creating Window", ""};
  lines.insert(lines.end(), negotiation.begin(), negotiation.end());
  for (const char* line : {"<-> Window class registered", "<-> Window Created", "<-> D3D device created",
                           "<-> Window created successfully", "<-> Font created successfully",
                           "<-> Direct3D Initiation Successful", "<-> Demo Initiation Successful"})
    lines.push_back(line);
  return lines;
}

Lines Concatenate(const Lines& a, const Lines& b) {
  Lines all = a;
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

// ---- Tests --------------------------------------------------------------------------------------------------

TEST(StartUpOnA16BitScreen, FallsBackToR5G6B5AndStillRuns) {
  PrivateXvfb server;
  ASSERT_TRUE(server.Start(16)) << "no Xvfb";
  const auto info = RunCommand(server.display(), "xdpyinfo");
  ASSERT_TRUE(info && info->find("depth of root window:    16 planes") != std::string::npos) << "not a 16-bit screen";

  Demo demo(server.display());
  ASSERT_TRUE(demo.Start());
  const auto dialog = demo.FindWindow("Select Screen Mode", 30);
  ASSERT_TRUE(dialog) << "no dialog; log:\n" << testing::PrintToString(demo.LogLines());
  demo.Xdotool("windowfocus " + std::to_string(*dialog));
  demo.Xdotool("key Return");
  ASSERT_TRUE(demo.WaitFor([&] { return demo.LogEndsWith("<-> Demo Initiation Successful"); }, 30))
      << "log:\n" << testing::PrintToString(demo.LogLines());

  // The desktop offers only R5G6B5: the fullscreen display format, and the back buffer of both
  // modes, which must match their display format, fall back to it; depth needs no fallback.
  const Lines start = StartLines({
      "<#> D3DFMT_R5G6B5 will be used instead of chosen front buffer format in fullscreen mode",
      "<#> D3DFMT_R5G6B5 will be used instead of chosen back buffer format in windowed mode",
      "<#> D3DFMT_R5G6B5 will be used instead of chosen back buffer format in fullscreen mode",
      "<-> Chosen depth format is available in windowed mode",
      "<-> Chosen depth format is available in fullscreen mode",
  });
  EXPECT_EQ(demo.LogLines(), start);

  // Frames reach the 16-bit window: the 640 x 480 window's client corner shows the background.
  const auto window = demo.FindWindow("Cel Shading", 10);
  ASSERT_TRUE(window);
  const Geometry client = demo.WindowGeometry(*window);
  EXPECT_EQ(client.width, 634);
  EXPECT_EQ(client.height, 455);
  std::optional<uint32_t> corner;
  EXPECT_TRUE(demo.WaitFor(
      [&] {
        corner = demo.ScreenPixel(client.x + client.width - 3, client.y + client.height - 3);
        return corner && CloseTo(*corner, kBackground, 8);
      },
      10))
      << "the client area shows " << std::hex << corner.value_or(0);

  ASSERT_TRUE(demo.process().Alive());
  demo.PressKey(*window, "Escape");
  int exitStatus = -1;
  const std::optional<int> status =
      demo.process().WaitExit(10, &exitStatus) ? std::optional<int>(exitStatus) : std::nullopt;
  ASSERT_TRUE(status) << "Escape did not end the run";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(demo.LogLines(), Concatenate(start, kEndLines));
}

TEST(StartUpWith800x600Clicked, TheWindowIs800x600Outside) {
  PrivateXvfb server;
  ASSERT_TRUE(server.Start(24)) << "no Xvfb";
  Demo demo(server.display());
  ASSERT_TRUE(demo.Start());
  const auto dialog = demo.FindWindow("Select Screen Mode", 30);
  ASSERT_TRUE(dialog) << "no dialog; log:\n" << testing::PrintToString(demo.LogLines());
  const Geometry g = demo.WindowGeometry(*dialog);
  ASSERT_GT(g.width, 0);
  demo.ClickInDialog(g, 50, 46);   // "800 x 600": inside its left edge, at mid-height
  demo.ClickInDialog(g, 159, 24);  // OK, at its centre
  const auto window = demo.FindWindow("Cel Shading", 20);
  ASSERT_TRUE(window) << "the dialog did not end on OK; log:\n" << testing::PrintToString(demo.LogLines());
  ASSERT_TRUE(demo.WaitFor([&] { return demo.LogEndsWith("<-> Demo Initiation Successful"); }, 30))
      << "log:\n" << testing::PrintToString(demo.LogLines());

  // The outer 800 x 600 at the screen's corner less a 3-pixel frame and a 19-pixel caption.
  const Geometry client = demo.WindowGeometry(*window);
  EXPECT_EQ(client.x, 3);
  EXPECT_EQ(client.y, 22);
  EXPECT_EQ(client.width, 794);
  EXPECT_EQ(client.height, 575);
  const auto xwininfo = RunCommand(server.display(), "xwininfo -id " + std::to_string(*window));
  ASSERT_TRUE(xwininfo);
  EXPECT_NE(xwininfo->find("Width: 794"), std::string::npos) << *xwininfo;
  EXPECT_NE(xwininfo->find("Height: 575"), std::string::npos) << *xwininfo;

  // The back buffer fills that client area: the background reaches its far corner and stops there.
  std::optional<uint32_t> inside;
  EXPECT_TRUE(demo.WaitFor(
      [&] {
        inside = demo.ScreenPixel(client.x + client.width - 1, client.y + client.height - 1);
        return inside == kBackground;
      },
      10))
      << "the client corner shows " << std::hex << inside.value_or(0);
  EXPECT_NE(demo.ScreenPixel(client.x + client.width + 4, client.y + 300), kBackground);
  EXPECT_NE(demo.ScreenPixel(client.x + 300, client.y + client.height + 4), kBackground);

  ASSERT_TRUE(demo.process().Alive());
  demo.PressKey(*window, "Escape");
  int exitStatus = -1;
  const std::optional<int> status =
      demo.process().WaitExit(10, &exitStatus) ? std::optional<int>(exitStatus) : std::nullopt;
  ASSERT_TRUE(status) << "Escape did not end the run";
  EXPECT_EQ(*status, 0);
  const Lines all = Concatenate(StartLines({
                                    "<-> Chosen front buffer format is available in fullscreen mode",
                                    "<-> Chosen back buffer format is available in windowed mode",
                                    "<-> Chosen back buffer format is available in fullscreen mode",
                                    "<-> Chosen depth format is available in windowed mode",
                                    "<-> Chosen depth format is available in fullscreen mode",
                                }),
                                kEndLines);
  EXPECT_EQ(demo.LogLines(), all);
}

}  // namespace
