// The whole program while memory runs short in the frame loop: a frame Present cannot show is
// dropped and the run goes on; when it keeps happening the run ends with its line and the usual
// shut-down. Here the first frames' copy of the 640 x 480 window (kept for the front buffer) cannot
// be had (no allocation of 1 MB or more succeeds), through the test executable's own operator new.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/run_demo.h"
#include "tests/support/expected_log.h"
#include "tests/support/failing_new.h"
#include "tests/support/frame_watch.h"
#include "tests/support/headless_demo.h"

namespace {

using demotest::Concatenate;
using demotest::Lines;
using testsupport::FailingAllocations;

constexpr size_t kFrameSized = 1 << 20;

Lines Tail(const Lines& lines, size_t count) { return Lines(lines.end() - std::min(count, lines.size()), lines.end()); }

struct Shortage {
  const char* name;
  int lastFrame;    // memory is short from the first frame to this one
  int escapeFrame;  // Escape goes down before this frame
  int frames;       // the run's frames
  int status;       // the run's result
  Lines tail;       // the log's last lines
};

void PrintTo(const Shortage& shortage, std::ostream* out) { *out << shortage.name; }

class FrameMemory : public testing::TestWithParam<Shortage> {};

TEST_P(FrameMemory, DroppedFramesEndTheRunOnlyWhenTheyKeepComing) {
  const Shortage& shortage = GetParam();
  demotest::FrameWatch watch;
  demotest::Options options;
  options.createDirect3D = watch.Factory();
  demotest::HeadlessDemo harness(options);
  std::unique_ptr<FailingAllocations> noMemory;
  int presented = 0;  // by the frames before the last
  watch.onFrame = [&](int frame) {
    presented = win32::headless::PresentCount(harness.demo.framework.hwnd);
    if (frame == 1) noMemory = std::make_unique<FailingAllocations>(kFrameSized);
    if (frame == shortage.lastFrame + 1) noMemory.reset();
    if (frame == shortage.escapeFrame) win32::headless::KeyDown(VK_ESCAPE);
  };

  const int status = RunDemo(harness.demo, demotest::TestInstance());
  noMemory.reset();
  EXPECT_EQ(status, shortage.status);
  EXPECT_EQ(watch.frames(), shortage.frames);
  EXPECT_EQ(Tail(harness.LogLines(), shortage.tail.size()), shortage.tail);
  EXPECT_EQ(presented, shortage.frames - 1 - std::min(shortage.lastFrame, shortage.frames - 1));
}

const Lines kEnd = demotest::kEndLines;

INSTANTIATE_TEST_SUITE_P(
    Runs, FrameMemory,
    testing::Values(
        // Ten frames dropped, then memory is back: the run goes on to Escape.
        Shortage{"ForAWhile", 10, 20, 21, 0, Concatenate({{"<-> Demo Initiation Successful"}, kEnd})},
        // Fifty-nine in a row are still a while.
        Shortage{"JustBelowTheLimit", 59, 70, 71, 0, Concatenate({{"<-> Demo Initiation Successful"}, kEnd})},
        // Sixty in a row end the run before Escape would, as a failure.
        Shortage{"ForGood", 1000, 100, 60, 1,
                 Concatenate({{"<-> Demo Initiation Successful", "<!> Unable to present frames - out of memory"},
                              kEnd})}),
    [](const testing::TestParamInfo<Shortage>& info) { return std::string(info.param.name); });

}  // namespace
