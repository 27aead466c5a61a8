#include "tests/soak/soak_run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "overlay/overlay_font.h"
#include "scene/demo_scene.h"
#include "tests/app/run/demo_hooks.h"
#include "tests/scene/demo_harness.h"

namespace demotest {
namespace {

double ResidentMiB() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(statm);
  return double(resident) * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

}  // namespace

SoakResult RunFrames(int frames) {
  Options options;
  options.tickCount.reset();  // the real clock, so that the rate is sampled as in a real run
  DemoEnvironment environment(options);
  SoakResult result;
  const auto start = std::chrono::steady_clock::now();
  bool settled = false;
  SetBeforeFrame([&](int frame) {
    if (frame % 500 == 0) {
      const double resident = ResidentMiB();
      if (!settled && std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) {
        settled = true;
        result.residentAfterFirstSecond = resident;
      } else if (settled) {
        result.residentMaximumLater = std::max(result.residentMaximumLater, resident);
      }
    }
    if (frame == frames) win32::headless::KeyDown(VK_ESCAPE);  // shown in the next frame, then quit
  });
  result.status = WinMain(TestInstance(), nullptr, nullptr, SW_SHOWDEFAULT);
  result.frames = FramesRun();
  ClearHooks();
  const std::vector<std::string> lines = environment.LogLines();
  result.exitedCleanly = !lines.empty() && lines.back() == "<-> Exiting..." && !demoScene.device &&
                         !demoScene.direct3d && !demoScene.torusMesh && !overlayFont.font;
  return result;
}

}  // namespace demotest
