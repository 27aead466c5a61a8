// TakeScreenshot after a presented frame: which name it picks, that it never replaces a
// file, what the bitmap holds, and what every failure logs and leaves behind.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "scene/demo.h"
#include "screenshot/screenshot.h"
#include "tests/support/d3d8/instrumented.h"
#include "tests/support/headless_demo.h"
#include "tests/scene/image_probe.h"

namespace {

namespace fs = std::filesystem;
using demotest::HeadlessDemo;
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
    harness_.reset();
    harness_ = std::make_unique<HeadlessDemo>(options);
    ASSERT_EQ(harness_->Start(), "");
    ASSERT_TRUE(harness_->Pass());
  }

  // Takes one screenshot and returns the log lines it added.
  Lines Take() {
    const size_t before = harness_->LogLines().size();
    TakeScreenshot(demo().scene.device, demo().log);
    const Lines lines = harness_->LogLines();
    return Lines(lines.begin() + std::min(before, lines.size()), lines.end());
  }

  fs::path Path(int n) const { return harness_->directory() / Name(n); }
  int BitmapCount() const {
    int count = 0;
    for (auto& entry : fs::directory_iterator(harness_->directory())) count += entry.path().extension() == ".bmp";
    return count;
  }

  Demo& demo() { return harness_->demo; }

  std::unique_ptr<HeadlessDemo> harness_;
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
  const fs::path target = harness_->directory() / "elsewhere.bmp";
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
  GetClientRect(demo().framework.hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(demo().framework.hwnd, &origin);
  EXPECT_EQ(image.At(origin.x + client.right - 2, origin.y + client.bottom - 2), 0xFF33A00Eu);
  EXPECT_EQ(image.At(origin.x + 200, origin.y + 3), 0xFF33A00Eu);
  EXPECT_EQ(image.At(1000, 900), 0xFF000000u) << "the desktop beyond the window";
}

TEST_F(Screenshot, FullscreenCaptureHasTheChosenModesSize) {
  Options options;
  options.dialog.resolutionId = 1002;
  options.dialog.fullscreen = true;
  ASSERT_NO_FATAL_FAILURE(Start(options));
  ASSERT_TRUE(demo().framework.fullscreen);
  ASSERT_EQ(Take().size(), 2u);
  const demotest::Image image = demotest::LoadImage(Path(0).string());
  EXPECT_EQ(image.width, 800);
  EXPECT_EQ(image.height, 600);
  EXPECT_EQ(image.At(799, 599), 0xFF33A00Eu);
}

// A screen the window system cannot read (nothing to read it with, or a palette's indices) gives
// no picture of nothing: the read fails, and no black bitmap is saved as the screen.
TEST_F(Screenshot, AScreenThatCannotBeReadIsNoScreenshot) {
  Options options;
  options.decoratedWindowSystem = true;
  ASSERT_NO_FATAL_FAILURE(Start(options));
  harness_->windowSystem().Fail("ReadScreen");
  EXPECT_EQ(Take(), (Lines{"<-> Saving screen000.bmp", "<!> Unable to read front buffer"}));
  EXPECT_EQ(BitmapCount(), 0);
}

struct CaptureFailure {
  const char* call;
  const char* line;
};

class ScreenshotFailure : public Screenshot, public testing::WithParamInterface<CaptureFailure> {};

TEST_P(ScreenshotFailure, LogsItsLineAndLeavesNoFile) {
  auto instruments = std::make_shared<d3d8test::Instruments>();
  Options options;
  options.createDirect3D = d3d8test::InstrumentedCreate(instruments);
  Start(options);
  if (HasFatalFailure()) return;
  instruments->plan = d3d8test::FailurePlan({GetParam().call});
  EXPECT_EQ(Take(), (Lines{"<-> Saving screen000.bmp", GetParam().line}));
  EXPECT_EQ(BitmapCount(), 0) << "the reserved name is given back";
  instruments->plan = d3d8test::FailurePlan();
  EXPECT_EQ(Take(), (Lines{"<-> Saving screen000.bmp", "<-> Saved Screenshot: screen000.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(Steps, ScreenshotFailure,
                         testing::Values(CaptureFailure{"GetDisplayMode", "<!> Unable to get front buffer size"},
                                         CaptureFailure{"CreateImageSurface",
                                                        "<!> Unable to create surface to hold screenshot"},
                                         CaptureFailure{"GetFrontBuffer", "<!> Unable to read front buffer"}));

// ---- What another program does to the name while the screenshot is taken ----------------------

// Every bitmap that bears a screenshot's name is whole: its size is what its header says.
void ExpectOnlyWholeBitmaps(const fs::path& directory) {
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.path().extension() != ".bmp" || !fs::is_regular_file(fs::symlink_status(entry.path()))) continue;
    const std::string bytes = Contents(entry.path());
    ASSERT_GE(bytes.size(), 54u) << entry.path();
    uint32_t declared = 0;  // bfSize, little-endian at offset 2
    for (int i = 5; i >= 2; --i) declared = declared << 8 | static_cast<uint8_t>(bytes[i]);
    EXPECT_EQ(bytes.size(), declared) << entry.path();
  }
}

struct Intruder {
  const char* name;
  // One move of the other program on the name: what it puts there, given a file outside the
  // working directory that must never change.
  std::function<void(const fs::path& name, const fs::path& outside)> move;
};

void PrintTo(const Intruder& intruder, std::ostream* out) { *out << intruder.name; }

class ScreenshotIntruder : public Screenshot, public testing::WithParamInterface<Intruder> {};

// Another program keeps taking the first name and giving it back, as fast as it can, while
// screenshots are taken: whatever it leaves there is never written through, the file outside is
// never touched, and nothing of a screenshot's name is ever half written.
TEST_P(ScreenshotIntruder, NeverWritesThroughWhatAnotherProgramPutsAtTheName) {
  char pattern[] = "/tmp/celshade-outside-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path outside = fs::path(pattern) / "precious.txt";
  Touch(outside, "precious");
  const fs::path first = Path(0);

  std::atomic<bool> stop{false};
  std::thread intruder([&] {
    while (!stop.load()) {
      GetParam().move(first, outside);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      std::error_code ignored;
      fs::remove(first, ignored);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  int saved = 0, refused = 0;
  for (int shot = 0; shot < 20; ++shot) {
    const Lines lines = Take();
    ASSERT_EQ(lines.size(), 2u);
    saved += lines[1].rfind("<-> Saved Screenshot: ", 0) == 0;
    refused += lines[1].rfind("<!> Unable to save ", 0) == 0;
  }
  stop = true;
  intruder.join();

  EXPECT_EQ(saved + refused, 20);
  const std::string after = Contents(outside);
  EXPECT_TRUE(after == "precious") << "the file outside now holds " << after.size() << " bytes";
  ExpectOnlyWholeBitmaps(harness_->directory());
  fs::remove_all(pattern);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ScreenshotIntruder,
    testing::Values(Intruder{"SymbolicLinkToAFileOutside",
                             [](const fs::path& name, const fs::path& outside) {
                               std::error_code ignored;
                               fs::create_symlink(outside, name, ignored);
                             }},
                    Intruder{"HardLinkOfAFileOutside",
                             [](const fs::path& name, const fs::path& outside) {
                               std::error_code ignored;
                               fs::create_hard_link(outside, name, ignored);
                             }}),
    [](const testing::TestParamInfo<Intruder>& info) { return std::string(info.param.name); });

// The process ends while the bitmap is written (here because the file outgrows the size limit,
// which kills with SIGXFSZ): the name stays free, so the next run's screenshot takes it.
TEST_F(Screenshot, AProcessKilledWhileSavingLeavesTheNameFree) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit size{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &size);
    TakeScreenshot(demo().scene.device, demo().log);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the save did not outgrow the limit";
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path(0))));
  EXPECT_EQ(Take(), (Lines{"<-> Saving screen000.bmp", "<-> Saved Screenshot: screen000.bmp"}));
}

}  // namespace
