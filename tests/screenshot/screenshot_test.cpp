// Framework::TakeScreenshot after a presented frame: which name it picks, that it never replaces a
// file, what the bitmap holds, and what every failure logs and leaves behind.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "framework/framework.h"
#include "scene/demo_scene.h"
#include "tests/scene/demo_harness.h"
#include "tests/scene/image_probe.h"

namespace {

namespace fs = std::filesystem;
using demotest::DemoEnvironment;
using demotest::Options;
using Lines = std::vector<std::string>;

std::string Name(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "screen%03d.bmp", n);
  return name;
}

void Touch(const fs::path& path, const std::string& bytes = "") { std::ofstream(path, std::ios::binary) << bytes; }

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Screenshot : public testing::Test {
 protected:
  void SetUp() override { Start({}); }

  void Start(const Options& options) {
    environment_.reset();
    environment_ = std::make_unique<DemoEnvironment>(options);
    ASSERT_NO_FATAL_FAILURE(demotest::StartDemo());
    ASSERT_TRUE(demotest::RunLoopPass());
  }

  // Takes one screenshot and returns the log lines it added.
  Lines Take() {
    const size_t before = environment_->LogLines().size();
    Framework::Instance().TakeScreenshot(demoScene.device);
    const Lines lines = environment_->LogLines();
    return Lines(lines.begin() + std::min(before, lines.size()), lines.end());
  }

  fs::path Path(int n) const { return environment_->directory() / Name(n); }
  int BitmapCount() const {
    int count = 0;
    for (auto& entry : fs::directory_iterator(environment_->directory())) count += entry.path().extension() == ".bmp";
    return count;
  }

  std::unique_ptr<DemoEnvironment> environment_;
};

TEST_F(Screenshot, FirstCaptureIsScreen000) {
  EXPECT_EQ(Take(), (Lines{"<-> Saving screen000.bmp", "<-> Saved Screenshot: screen000.bmp"}));
  EXPECT_TRUE(fs::is_regular_file(Path(0)));
  EXPECT_GT(fs::file_size(Path(0)), 54u);
}

TEST_F(Screenshot, LowestFreeNumberWinsAndADeletedNumberIsReused) {
  for (int n = 0; n < 5; ++n) Touch(Path(n), "mine");
  EXPECT_EQ(Take(), (Lines{"<-> Saving screen005.bmp", "<-> Saved Screenshot: screen005.bmp"}));
  fs::remove(Path(2));
  EXPECT_EQ(Take(), (Lines{"<-> Saving screen002.bmp", "<-> Saved Screenshot: screen002.bmp"}));
  EXPECT_EQ(Take(), (Lines{"<-> Saving screen006.bmp", "<-> Saved Screenshot: screen006.bmp"}));
  for (int n : {0, 1, 3, 4}) EXPECT_EQ(Contents(Path(n)), "mine") << Name(n);
}

TEST_F(Screenshot, AllThousandTakenLogsOneErrorAndWritesNothing) {
  for (int n = 0; n < 1000; ++n) Touch(Path(n));
  EXPECT_EQ(Take(), (Lines{"<!> No space to save screenshot - 0 to 999 exist"}));
  EXPECT_EQ(BitmapCount(), 1000);
  for (int n : {0, 500, 999}) EXPECT_EQ(fs::file_size(Path(n)), 0u);
}

TEST_F(Screenshot, ANameThatExistsButCannotBeOpenedIsNeverWrittenThrough) {
  // A dangling link cannot be opened for reading, yet a file of that name exists: writing to it
  // would create the file it points at.
  const fs::path target = environment_->directory() / "elsewhere.bmp";
  fs::create_symlink(target, Path(0));
  fs::create_directory(Path(1));
  EXPECT_EQ(Take(), (Lines{"<-> Saving screen002.bmp", "<-> Saved Screenshot: screen002.bmp"}));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(Path(0)));
  EXPECT_TRUE(fs::is_directory(Path(1)));
}

TEST_F(Screenshot, WindowedCaptureIsTheWholeDesktopWithTheFrameAtTheClientArea) {
  ASSERT_EQ(Take().size(), 2u);
  const demotest::Image image = demotest::LoadImage(Path(0).string());
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image.width, 1280);
  EXPECT_EQ(image.height, 1024);
  // The client area starts below the caption and inside the frame; its corner shows the background.
  RECT client{};
  GetClientRect(Framework::Instance().hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(Framework::Instance().hwnd, &origin);
  EXPECT_EQ(image.At(origin.x + client.right - 2, origin.y + client.bottom - 2), 0xFF33A00Eu);
  EXPECT_EQ(image.At(origin.x + 200, origin.y + 3), 0xFF33A00Eu);
  EXPECT_EQ(image.At(1000, 900), 0xFF000000u) << "the desktop beyond the window";
}

TEST_F(Screenshot, FullscreenCaptureHasTheChosenModesSize) {
  Options options;
  options.dialog.resolutionId = 1002;
  options.dialog.fullscreen = true;
  ASSERT_NO_FATAL_FAILURE(Start(options));
  ASSERT_TRUE(Framework::Instance().fullscreen);
  ASSERT_EQ(Take().size(), 2u);
  const demotest::Image image = demotest::LoadImage(Path(0).string());
  EXPECT_EQ(image.width, 800);
  EXPECT_EQ(image.height, 600);
  EXPECT_EQ(image.At(799, 599), 0xFF33A00Eu);
}

// A screen the window system cannot read (nothing to read it with, or a palette's indices) gives
// no picture of nothing: the read fails, and no black bitmap is saved as the screen.
TEST_F(Screenshot, AScreenThatCannotBeReadIsNoScreenshot) {
  win32::headless::FailCall("ReadScreenPixels");
  EXPECT_EQ(Take(), (Lines{"<-> Saving screen000.bmp", "<!> Unable to read front buffer"}));
  EXPECT_EQ(BitmapCount(), 0);
  win32::headless::ClearFailures();
}

struct CaptureFailure {
  const char* call;
  const char* line;
};

class ScreenshotFailure : public Screenshot, public testing::WithParamInterface<CaptureFailure> {};

TEST_P(ScreenshotFailure, LogsItsLineAndLeavesNoFile) {
  d3d8::AdapterProfile profile;
  profile.failingCalls = {GetParam().call};
  d3d8::SetAdapterProfile(&profile);
  EXPECT_EQ(Take(), (Lines{"<-> Saving screen000.bmp", GetParam().line}));
  EXPECT_EQ(BitmapCount(), 0) << "the reserved name is given back";
  d3d8::SetAdapterProfile(nullptr);
  EXPECT_EQ(Take(), (Lines{"<-> Saving screen000.bmp", "<-> Saved Screenshot: screen000.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(Steps, ScreenshotFailure,
                         testing::Values(CaptureFailure{"GetDisplayMode", "<!> Unable to get front buffer size"},
                                         CaptureFailure{"CreateImageSurface",
                                                        "<!> Unable to create surface to hold screenshot"},
                                         CaptureFailure{"GetFrontBuffer", "<!> Unable to read front buffer"}));

}  // namespace
