// The real program under Xvfb, driven as a user would with xdotool: the dialog, the window, the
// picture, a drag, F1, Escape, the close box, a missing shader and fullscreen modes. Every wait is
// bounded and checks that the program is still running.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/scene/demo_harness.h"
#include "tests/scene/image_probe.h"
#include "private_x_server.h"
#include "program_process.h"


namespace {

namespace fs = std::filesystem;
using demotest::Image;
using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

const uint32_t kBackground = 0xFF33A00E;

using e2e::Process;
using e2e::RunCommand;

// ---- The X server ----------------------------------------------------------------------------------

class VirtualScreen {
 public:
  // Starts Xvfb of the given size; the server picks a free display number itself.
  bool Start(int width, int height) {
    server_ = std::make_unique<e2e::PrivateXServer>(std::to_string(width) + "x" + std::to_string(height) + "x24",
                                                    /*setDisplay=*/false);
    return server_->Ready() && RunCommand(server_->Display(), "xdpyinfo", 5).has_value();
  }

  const std::string& display() const { return server_->Display(); }

 private:
  std::unique_ptr<e2e::PrivateXServer> server_;
};

// ---- The program under test --------------------------------------------------------------------------

using e2e::Geometry;

class Demo {
 public:
  Demo(const std::string& display, bool withShader) : display_(display) {
    std::string pattern = (fs::temp_directory_path() / "celshade-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
    root_ = pattern;
    directory_ = root_ / "run";
    fs::create_directory(directory_);
    if (withShader) std::ofstream(directory_ / "celVS.txt", std::ios::binary) << demotest::DemoShaderText();
  }
  ~Demo() {
    process_.Kill();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  bool Start() { return process_.Start({CELSHADE_BINARY}, directory_, display_, root_ / "output.txt"); }
  Process& process() { return process_; }
  const fs::path& directory() const { return directory_; }
  std::string Display() const { return display_; }

  bool WaitFor(const std::function<bool()>& condition, double seconds) {
    return e2e::WaitFor(process_, condition, seconds);
  }
  std::optional<unsigned long> FindWindow(const std::string& title, double seconds) {
    return e2e::FindWindow(process_, display_, title, seconds);
  }
  Geometry WindowGeometry(unsigned long window) { return e2e::WindowGeometry(display_, window); }

  bool Xdotool(const std::string& arguments) { return RunCommand(display_, "xdotool " + arguments).has_value(); }

  // Holds a key until the program has acted on it (bounded): the program looks at its key table
  // once a frame, so a press and release that both fell between two frames would go unseen, as on
  // the platform it was made for. Released well before the keyboard's auto-repeat would start.
  void HoldKeyUntil(unsigned long window, const std::string& key, const std::function<bool()>& served) {
    Xdotool("windowfocus " + std::to_string(window));
    Xdotool("keydown " + key);
    WaitFor(served, 10);
    Xdotool("keyup " + key);
  }

  Image Capture() {
    const fs::path file = root_ / "capture.png";
    if (!RunCommand(display_, "import -window root png:" + file.string(), 20)) return Image{};
    return demotest::LoadImage(file.string());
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

  // Through the dialog with Enter, after the optional clicks, to the main window; its id.
  std::optional<unsigned long> PassDialog(const std::vector<std::pair<int, int>>& clicksInDialogUnits = {}) {
    const auto dialog = FindWindow("Select Screen Mode", 30);
    if (!dialog) return std::nullopt;
    const Geometry g = WindowGeometry(*dialog);
    for (auto [ux, uy] : clicksInDialogUnits) {
      // The dialog's client area is 231 x 186 dialog units.
      const int x = g.x + int(std::lround(ux * g.width / 231.0));
      const int y = g.y + int(std::lround(uy * g.height / 186.0));
      Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    Xdotool("windowfocus " + std::to_string(*dialog));
    Xdotool("key Return");
    return FindWindow("Cel Shading", 20);
  }

 private:
  std::string display_;
  fs::path root_, directory_;
  Process process_;
};

// ---- Probes --------------------------------------------------------------------------------------------

struct TorusFacts {
  std::map<uint32_t, int> colours;  // besides background, black and yellow
  int black = 0;
};

TorusFacts ScanTorus(const Image& image, const Geometry& client) {
  TorusFacts facts;
  const int cx = client.x + client.width / 2, cy = client.y + client.height / 2;
  for (int y = cy - 170; y < cy + 170; ++y)
    for (int x = cx - 170; x < cx + 170; ++x) {
      const uint32_t c = image.At(x, y) | 0xFF000000;
      if (c == 0xFF000000)
        ++facts.black;
      else if (c != kBackground && c != 0xFFFFFF00)
        ++facts.colours[c];
    }
  return facts;
}

// Where (5, 5, 5) lands on a client area, with the demo's fixed 4:3 projection.
std::pair<int, int> LightOnScreen(const Geometry& client) {
  const double yScale = 1.0 / std::tan(M_PI / 8), xScale = yScale / (4.0 / 3.0);
  return {client.x + int(std::lround((5.0 * xScale / 15.0 + 1.0) * client.width / 2.0)),
          client.y + int(std::lround((1.0 - 5.0 * yScale / 15.0) * client.height / 2.0))};
}

// The read-out's pixels: the yellow text in the client's top-left corner.
std::vector<uint32_t> Readout(const Image& image, const Geometry& client) {
  std::vector<uint32_t> pixels;
  for (int y = client.y + 6; y < client.y + 32; ++y)
    for (int x = client.x; x < client.x + 160; ++x) pixels.push_back(image.At(x, y));
  return pixels;
}

int ReadoutWidth(const Image& image, const Geometry& client) {
  int right = -1;
  for (int y = client.y + 6; y < client.y + 32; ++y)
    for (int x = client.x; x < client.x + 200; ++x) {
      const uint32_t c = image.At(x, y);
      if (demotest::Red(c) > 200 && demotest::Green(c) > 200 && demotest::Blue(c) < 90) right = std::max(right, x - client.x);
    }
  return right + 1;
}

const Lines kStartLines = {
    "<-> Creating Window",
    "",
    "<-> Chosen front buffer format is available in fullscreen mode",
    "<-> Chosen back buffer format is available in windowed mode",
    "<-> Chosen back buffer format is available in fullscreen mode",
    "<-> Chosen depth format is available in windowed mode",
    "<-> Chosen depth format is available in fullscreen mode",
    "<-> Window class registered",
    "<-> Window Created",
    "<-> D3D device created",
    "<-> Window created successfully",
    "<-> Font created successfully",
    "<-> Direct3D Initiation Successful",
    "<-> Demo Initiation Successful",
};
const Lines kEndLines = {"", "<-> Window Destroyed", "<-> Window class unregistered", "<-> Exiting..."};

Lines Concatenate(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// ---- Tests ------------------------------------------------------------------------------------------------

class DemoOnDesktop : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    screen_ = new VirtualScreen;
    const char* display = std::getenv("DISPLAY");
    if (display && *display)
      displayName_ = display;
    else if (screen_->Start(1280, 1024))
      displayName_ = screen_->display();
  }
  static void TearDownTestSuite() {
    delete screen_;
    screen_ = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(displayName_.empty()) << "no X server";
    const auto size = RunCommand(displayName_, "xdpyinfo");
    ASSERT_TRUE(size && size->find("dimensions:    1280x1024 pixels") != std::string::npos)
        << "these tests expect a 1280 x 1024 screen";
  }

  static VirtualScreen* screen_;
  static std::string displayName_;
};
VirtualScreen* DemoOnDesktop::screen_ = nullptr;
std::string DemoOnDesktop::displayName_;

TEST_F(DemoOnDesktop, DialogWindowPictureDragScreenshotAndEscape) {
  Demo demo(displayName_, true);
  ASSERT_TRUE(demo.Start());
  const auto window = demo.PassDialog();
  ASSERT_TRUE(window) << "the main window did not appear";
  ASSERT_TRUE(demo.process().Alive());

  // The 640 x 480 window at the screen's top-left: its client area inside the frame and caption.
  const Geometry client = demo.WindowGeometry(*window);
  EXPECT_EQ(client.x, 3);
  EXPECT_EQ(client.y, 22);
  EXPECT_EQ(client.width, 634);
  EXPECT_EQ(client.height, 455);

  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(demo.process().Alive());
  const Image first = demo.Capture();
  ASSERT_EQ(first.width, 1280);
  EXPECT_EQ(first.At(client.x + client.width - 3, client.y + client.height - 3) | 0xFF000000, kBackground);
  const TorusFacts facts = ScanTorus(first, client);
  EXPECT_GT(facts.black, 300) << "the rim";
  int bands = 0;
  for (auto [colour, count] : facts.colours) bands += count > 400;
  EXPECT_EQ(bands, 3) << "three brightness bands";
  const auto [lx, ly] = LightOnScreen(client);
  EXPECT_EQ(first.At(lx, ly) | 0xFF000000, 0xFFFFFF00u) << "the yellow disc at the light";

  // A measured rate replaces the first near-zero one, and it keeps being measured.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  const Image later = demo.Capture();
  EXPECT_TRUE(Readout(first, client) != Readout(later, client) || ReadoutWidth(later, client) > 105)
      << "the read-out stays at its first figure";

  // Drag 180 pixels to the right: the torus turns, the light stays.
  demo.Xdotool("mousemove " + std::to_string(client.x + 200) + " " + std::to_string(client.y + 200));
  demo.Xdotool("mousemove_relative -- 1 0");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  demo.Xdotool("mousedown 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int step = 0; step < 6; ++step) {
    demo.Xdotool("mousemove_relative -- 30 0");
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  demo.Xdotool("mouseup 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(demo.process().Alive());
  const Image turned = demo.Capture();
  int changed = 0;
  for (int y = client.y + 60; y < client.y + client.height - 60; ++y)
    for (int x = client.x + 150; x < client.x + client.width - 150; ++x) changed += turned.At(x, y) != first.At(x, y);
  EXPECT_GT(changed, 3000) << "the torus did not turn";
  EXPECT_EQ(turned.At(lx, ly) | 0xFF000000, 0xFFFFFF00u);

  // F1: the whole desktop, the frame at the client area's place.
  auto logHas = [&](const std::string& wanted) {
    return [&demo, wanted] {
      const Lines lines = demo.LogLines();
      return std::find(lines.begin(), lines.end(), wanted) != lines.end();
    };
  };
  demo.HoldKeyUntil(*window, "F1", logHas("<-> Saving screen000.bmp"));
  const fs::path bitmap = demo.directory() / "screen000.bmp";
  ASSERT_TRUE(demo.WaitFor(
      [&] {
        const Lines lines = demo.LogLines();
        return !lines.empty() && lines.back() == "<-> Saved Screenshot: screen000.bmp";
      },
      10))
      << "log:\n" << testing::PrintToString(demo.LogLines());
  const Image shot = demotest::LoadImage(bitmap.string());
  ASSERT_EQ(shot.width, 1280);
  ASSERT_EQ(shot.height, 1024);
  EXPECT_EQ(shot.At(client.x + client.width - 3, client.y + client.height - 3), kBackground);
  EXPECT_EQ(shot.At(client.x + 300, client.y + 2), kBackground);
  EXPECT_EQ(shot.At(lx, ly), 0xFFFFFF00u);
  EXPECT_EQ(shot.At(1100, 900), turned.At(1100, 900) | 0xFF000000) << "the desktop outside the window";

  demo.HoldKeyUntil(*window, "Escape", [&] { return !demo.process().Alive(); });
  int status = -1;
  ASSERT_TRUE(demo.process().WaitExit(10, &status)) << "Escape did not end the run";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(demo.LogLines(), Concatenate({kStartLines,
                                          {"<-> Saving screen000.bmp", "<-> Saved Screenshot: screen000.bmp"},
                                          kEndLines}));
}

TEST_F(DemoOnDesktop, TheCloseBoxEndsTheRunLikeEscape) {
  Demo demo(displayName_, true);
  ASSERT_TRUE(demo.Start());
  const auto window = demo.PassDialog();
  ASSERT_TRUE(window);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(demo.process().Alive());
  ASSERT_TRUE(RunCommand(displayName_, std::string(CLOSE_WINDOW_BINARY) + " " + std::to_string(*window)));
  int status = -1;
  ASSERT_TRUE(demo.process().WaitExit(10, &status)) << "the close request did not end the run";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(demo.LogLines(), Concatenate({kStartLines, kEndLines}));
}

TEST_F(DemoOnDesktop, AMissingShaderEndsTheStartUpWithStatusOne) {
  Demo demo(displayName_, false);
  ASSERT_TRUE(demo.Start());
  const auto dialog = demo.FindWindow("Select Screen Mode", 30);
  ASSERT_TRUE(dialog);
  demo.Xdotool("windowfocus " + std::to_string(*dialog));
  demo.Xdotool("key Return");
  int status = -1;
  ASSERT_TRUE(demo.process().WaitExit(20, &status));
  EXPECT_EQ(status, 1);
  const Lines lines = demo.LogLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Lines(lines.end() - 3, lines.end()),
            (Lines{"<-> Direct3D Initiation Successful", "<!> Unable to load vertex shader", "<!> Demo Initiation Failed"}));
}

// "1024 x 768" and "Fullscreen", in the dialog's own units: the left of each button, mid-height.
const std::vector<std::pair<int, int>> kFullscreen1024 = {{50, 67}, {138, 45}};

TEST_F(DemoOnDesktop, Fullscreen1024x768FailsWhereTheScreenOffersOnly1280x1024) {
  Demo demo(displayName_, true);
  ASSERT_TRUE(demo.Start());
  demo.PassDialog(kFullscreen1024);
  int status = -1;
  ASSERT_TRUE(demo.process().WaitExit(20, &status));
  EXPECT_EQ(status, 1);
  const Lines lines = demo.LogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
            (Lines{"<!> Unable to create D3D device", "<!> Direct3D Initiation Failed"}));
}

TEST(DemoOn1024x768Screen, FullscreenAtTheScreensOwnSizeRuns) {
  VirtualScreen screen;
  ASSERT_TRUE(screen.Start(1024, 768));
  Demo demo(screen.display(), true);
  ASSERT_TRUE(demo.Start());
  const auto window = demo.PassDialog(kFullscreen1024);
  ASSERT_TRUE(window) << "no fullscreen window";
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_TRUE(demo.process().Alive());
  const Geometry client = demo.WindowGeometry(*window);
  EXPECT_EQ(client.width, 1024);
  EXPECT_EQ(client.height, 768);
  const Image image = demo.Capture();
  ASSERT_EQ(image.width, 1024);
  EXPECT_EQ(image.At(1020, 760) | 0xFF000000, kBackground);
  EXPECT_EQ(image.At(1020, 4) | 0xFF000000, kBackground);
  const auto [lx, ly] = LightOnScreen({0, 0, 1024, 768});
  EXPECT_EQ(image.At(lx, ly) | 0xFF000000, 0xFFFFFF00u);

  demo.HoldKeyUntil(*window, "Escape", [&] { return !demo.process().Alive(); });
  int status = -1;
  ASSERT_TRUE(demo.process().WaitExit(10, &status));
  EXPECT_EQ(status, 0);
  const Lines lines = demo.LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "<-> Exiting...");
}

}  // namespace
