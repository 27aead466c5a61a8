// Five hundred frames of the whole program. Under the sanitizer build, LeakSanitizer checks at exit
// that the run gave back everything it took.

#include <gtest/gtest.h>

#include "tests/soak/soak_run.h"

TEST(Soak, FiveHundredFramesEndCleanly) {
  const demotest::SoakResult result = demotest::RunFrames(500);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.frames, 501);
  EXPECT_TRUE(result.exitedCleanly);
}
