#include "tests/app/run/demo_hooks.h"

namespace demotest {
namespace {

std::function<void()> beforeInitDemo;
std::function<void(int)> beforeFrame;
int framesRun = 0;

}  // namespace

void SetBeforeInitDemo(std::function<void()> hook) { beforeInitDemo = std::move(hook); }
void SetBeforeFrame(std::function<void(int)> hook) { beforeFrame = std::move(hook); }
int FramesRun() { return framesRun; }
void ClearHooks() {
  beforeInitDemo = nullptr;
  beforeFrame = nullptr;
  framesRun = 0;
}

}  // namespace demotest

// The linker sends WinMain's calls of InitDemo() and UpdateFrame() (mangled below) here, and the
// __real_ names to the demo's own steps.
extern "C" {
bool __real__Z8InitDemov();
void __real__Z11UpdateFramev();

bool __wrap__Z8InitDemov() {
  if (demotest::beforeInitDemo) demotest::beforeInitDemo();
  return __real__Z8InitDemov();
}

void __wrap__Z11UpdateFramev() {
  ++demotest::framesRun;
  if (demotest::beforeFrame) demotest::beforeFrame(demotest::framesRun);
  __real__Z11UpdateFramev();
}
}
