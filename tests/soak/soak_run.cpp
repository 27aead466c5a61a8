/*
 * Runs the whole demo for a set number of frames and reports how it ended and how much memory it
 * held. The frame watch sits behind the harness's Direct3D factory and calls back with frame
 * numbers while RunDemo has control; the callback samples memory and finally presses Escape. The
 * log and the scene pointers are read only after RunDemo returns.
 */
#include "tests/soak/soak_run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/run_demo.h"
#include "tests/support/frame_watch.h"
#include "tests/support/headless_demo.h"

namespace demotest {
namespace {

double ResidentMiB() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(statm);
  // statm counts pages, so 25600 resident pages of 4096 bytes give 100 MiB. A failed read gives 0.
  return double(resident) * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

}  // namespace

SoakResult RunFrames(int frames) {
  FrameWatch watch;
  Options options;
  options.tickCount.reset();  // the real clock, so that the rate is sampled as in a real run
  options.createDirect3D = watch.Factory();
  HeadlessDemo harness(options);
  SoakResult result;
  const auto start = std::chrono::steady_clock::now();
  bool settled = false;
  watch.onFrame = [&](int frame) {
    if (frame % 500 == 0) {
      const double resident = ResidentMiB();
      // The first sample past one second is the baseline and later ones only raise the maximum: if
      // frame 1500 falls at 1.2 s, frame 2000 is the first that can raise it.
      if (!settled && std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) {
        settled = true;
        result.residentAfterFirstSecond = resident;
      } else if (settled) {
        result.residentMaximumLater = std::max(result.residentMaximumLater, resident);
      }
    }
    if (frame == frames) win32::headless::KeyDown(VK_ESCAPE);  // shown in the next frame, then quit
  };
  result.status = RunDemo(harness.demo, TestInstance());
  result.frames = watch.frames();
  const std::vector<std::string> lines = harness.LogLines();
  const Demo& demo = harness.demo;
  // The emptiness test must come first, because back() on an empty vector is undefined.
  result.exitedCleanly = !lines.empty() && lines.back() == "<-> Exiting..." && !demo.scene.device &&
                         !demo.scene.direct3d && !demo.scene.torusMesh && !demo.overlayFont.font;
  return result;
}

}  // namespace demotest
