// Runs the demo for a number of frames on the headless window system with the real clock, then ends
// it with Escape, sampling the resident memory as it goes.
#pragma once

#include <vector>

namespace demotest {

struct SoakResult {
  int status = -1;
  int frames = 0;
  double residentAfterFirstSecond = 0;  // MiB; 0 when the run was shorter than a second
  double residentMaximumLater = 0;      // MiB, the largest sample taken after the first second
  bool exitedCleanly = false;           // "Exiting..." last, every scene pointer null
};

SoakResult RunFrames(int frames);

}  // namespace demotest
