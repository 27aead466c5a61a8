// A hundred thousand frames: the program's memory stays flat once the first second has passed.

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/soak/soak_run.h"

TEST(Soak, HundredThousandFramesKeepResidentMemoryFlat) {
  const demotest::SoakResult result = demotest::RunFrames(100'000);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.frames, 100'001);
  EXPECT_TRUE(result.exitedCleanly);
  std::printf("resident memory: %.1f MiB after the first second, at most %.1f MiB later\n",
              result.residentAfterFirstSecond, result.residentMaximumLater);
  ASSERT_GT(result.residentAfterFirstSecond, 0.0);
  EXPECT_LT(result.residentMaximumLater - result.residentAfterFirstSecond, 1.0)
      << "resident memory grew from " << result.residentAfterFirstSecond << " MiB to "
      << result.residentMaximumLater << " MiB";
}
