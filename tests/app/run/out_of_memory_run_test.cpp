// The whole program while memory runs short in the frame loop: a frame Present cannot show is
// dropped and the run goes on; when it keeps happening the run ends with its line and the usual
// shut-down. Here the first frames' copy of the 640 x 480 window (kept for the front buffer) cannot
// be had (no allocation of 1 MB or more succeeds), through the test executable's own operator new.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "tests/app/run/demo_hooks.h"
#include "tests/scene/demo_harness.h"
#include "tests/support/failing_new.h"

namespace {

using Lines = std::vector<std::string>;
using testsupport::FailingAllocations;

constexpr size_t kFrameSized = 1 << 20;

Lines Tail(const Lines& lines, size_t count) { return Lines(lines.end() - std::min(count, lines.size()), lines.end()); }

struct Shortage {
  const char* name;
  int lastFrame;    // memory is short from the first frame to this one
  int escapeFrame;  // Escape goes down before this frame
  int frames;       // the run's frames
  int status;       // WinMain's result
  Lines tail;       // the log's last lines
};

void PrintTo(const Shortage& shortage, std::ostream* out) { *out << shortage.name; }

class FrameMemory : public testing::TestWithParam<Shortage> {
 protected:
  void TearDown() override { demotest::ClearHooks(); }
};

TEST_P(FrameMemory, DroppedFramesEndTheRunOnlyWhenTheyKeepComing) {
  const Shortage& shortage = GetParam();
  demotest::DemoEnvironment environment;
  std::unique_ptr<FailingAllocations> noMemory;
  int presented = 0;  // by the frames before the last
  demotest::SetBeforeFrame([&](int frame) {
    presented = win32::headless::PresentCount(Framework::Instance().hwnd);
    if (frame == 1) noMemory = std::make_unique<FailingAllocations>(kFrameSized);
    if (frame == shortage.lastFrame + 1) noMemory.reset();
    if (frame == shortage.escapeFrame) win32::headless::KeyDown(VK_ESCAPE);
  });

  const int status = WinMain(demotest::TestInstance(), nullptr, nullptr, SW_SHOWDEFAULT);
  noMemory.reset();
  EXPECT_EQ(status, shortage.status);
  EXPECT_EQ(demotest::FramesRun(), shortage.frames);
  EXPECT_EQ(Tail(environment.LogLines(), shortage.tail.size()), shortage.tail);
  EXPECT_EQ(presented, shortage.frames - 1 - std::min(shortage.lastFrame, shortage.frames - 1));
}

const Lines kEnd = {"", "<-> Window Destroyed", "<-> Window class unregistered", "<-> Exiting..."};

Lines With(const Lines& head, const Lines& tail) {
  Lines all = head;
  all.insert(all.end(), tail.begin(), tail.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FrameMemory,
    testing::Values(
        // Ten frames dropped, then memory is back: the run goes on to Escape.
        Shortage{"ForAWhile", 10, 20, 21, 0, With({"<-> Demo Initiation Successful"}, kEnd)},
        // Fifty-nine in a row are still a while.
        Shortage{"JustBelowTheLimit", 59, 70, 71, 0, With({"<-> Demo Initiation Successful"}, kEnd)},
        // Sixty in a row end the run before Escape would, as a failure.
        Shortage{"ForGood", 1000, 100, 60, 1,
                 With({"<-> Demo Initiation Successful", "<!> Unable to present frames - out of memory"}, kEnd)}),
    [](const testing::TestParamInfo<Shortage>& info) { return std::string(info.param.name); });

}  // namespace
