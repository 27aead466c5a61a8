// The counter's sampling rule, driven through the headless clock.
#include "timing/frame_rate_counter.h"

#include <gtest/gtest.h>

#include "platform/win32/headless/headless.h"

namespace {

// GoogleTest builds a new fixture for each test, so every counter starts with lastSampleTime 0 and
// its first window runs from tick 0.
class FrameRateCounterTest : public ::testing::Test {
 protected:
  void SetUp() override { win32::headless::Install(); }

  // One frame at the given tick count.
  void FrameAt(DWORD milliseconds) {
    // The clock is set first because Update reads it to measure the window.
    win32::headless::SetTickCount(milliseconds);
    counter.Update();
  }

  FrameRateCounter counter{};
};

TEST_F(FrameRateCounterTest, FirstUpdateAfterLongUptimeSamplesOverTheWholeUptime) {
  FrameAt(5000);
  // One frame over 5000 ms: 1 * 1000 / 5000 = 0.2.
  EXPECT_FLOAT_EQ(counter.framesPerSecond, 0.2f);
  EXPECT_EQ(counter.frameCount, 0);
  EXPECT_EQ(counter.lastSampleTime, 5000u);
}

TEST_F(FrameRateCounterTest, FirstUpdateWithinTheFirstSecondOfUptimeOnlyCounts) {
  FrameAt(1000);
  EXPECT_EQ(counter.framesPerSecond, 0.0f);
  // Exactly 1000 ms is not enough, as Update compares with a strict "more than".
  EXPECT_EQ(counter.frameCount, 1);
  EXPECT_EQ(counter.lastSampleTime, 0u);
}

TEST_F(FrameRateCounterTest, SamplesOnlyWhenMoreThanOneSecondHasPassed) {
  struct Case {
    DWORD elapsed;
    bool samples;
  };
  const Case cases[] = {{1, false}, {999, false}, {1000, false}, {1001, true}, {250000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elapsed);
    // The cases share one fixture, so the counter is reset by hand.
    counter = FrameRateCounter{};
    FrameAt(20000);  // first sample, at 20 s
    // For 250000 this frame samples too, at 125000 ms. The last frame then gives 1 * 1000 /
    // 125000, the same 0.008 as the expected 2 * 1000 / 250000.
    FrameAt(20000 + c.elapsed / 2);
    FrameAt(20000 + c.elapsed);
    if (c.samples) {
      EXPECT_FLOAT_EQ(counter.framesPerSecond, static_cast<float>(2 * 1000.0 / c.elapsed));
      EXPECT_EQ(counter.frameCount, 0);
      EXPECT_EQ(counter.lastSampleTime, 20000 + c.elapsed);
    } else {
      // Still the rate of the first sample, one frame over 20000 ms, or 0.05.
      EXPECT_FLOAT_EQ(counter.framesPerSecond, static_cast<float>(1000.0 / 20000));
      EXPECT_EQ(counter.frameCount, 2);
      EXPECT_EQ(counter.lastSampleTime, 20000u);
    }
  }
}

TEST_F(FrameRateCounterTest, TheSamplingFrameCountsAndTheNextWindowStartsFromZero) {
  FrameAt(10000);
  // Frame 29 comes at 986 ms and only counts; frame 30, at 1020 ms, takes the sample and is
  // included in it.
  for (int i = 1; i <= 30; ++i) FrameAt(10000 + 34 * i);  // 30 frames up to 1020 ms
  EXPECT_FLOAT_EQ(counter.framesPerSecond, static_cast<float>(30 * 1000.0 / 1020));
  FrameAt(10000 + 1020 + 500);
  EXPECT_EQ(counter.frameCount, 1);
}

// Seconds held as a 32-bit float lose whole quarters of a second by then; milliseconds do not.
TEST_F(FrameRateCounterTest, ExactFiguresAfterFortyDaysOfUptime) {
  // 3,456,000,000 ms, which still fits in 32 unsigned bits but not in 31.
  const DWORD fortyDays = 40u * 24 * 60 * 60 * 1000;
  FrameAt(fortyDays);
  EXPECT_FLOAT_EQ(counter.framesPerSecond, static_cast<float>(1000.0 / fortyDays));
  // The last of these comes at 944 ms, so the frame at 1001 ms is the sixtieth and the one that
  // samples.
  for (int i = 1; i <= 59; ++i) FrameAt(fortyDays + 16 * i);
  FrameAt(fortyDays + 1001);
  EXPECT_FLOAT_EQ(counter.framesPerSecond, static_cast<float>(60 * 1000.0 / 1001));
  EXPECT_EQ(counter.lastSampleTime, fortyDays + 1001);
}

TEST_F(FrameRateCounterTest, KeepsSamplingAcrossTheWrapOfTheTickCount) {
  const DWORD beforeWrap = 0xFFFFFE00u;  // 512 ms before the wrap
  FrameAt(beforeWrap);
  FrameAt(0xFFFFFFFFu);  // 511 ms
  // Unsigned subtraction carries across the wrap: 0x100 - 0xFFFFFE00 is 0x300, or 768.
  FrameAt(0x00000100u);  // 768 ms, after the wrap
  EXPECT_EQ(counter.frameCount, 2);
  EXPECT_EQ(counter.lastSampleTime, beforeWrap);
  FrameAt(0x000001E9u);  // 1001 ms
  EXPECT_FLOAT_EQ(counter.framesPerSecond, static_cast<float>(3 * 1000.0 / 1001));
  EXPECT_EQ(counter.frameCount, 0);
  EXPECT_EQ(counter.lastSampleTime, 0x000001E9u);
}

}  // namespace
