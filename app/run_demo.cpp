#include "app/run_demo.h"

#include <cstdio>
#include <string>

namespace {

// Whether the end of the run was asked for while it started (a signal, or the display lost
// under the dialog), which may be why a step failed: the quit message is still waiting.
bool QuitPending() {
  MSG msg;
  return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

// The shut-down of a run that started, or was ended while it started: as far as what exists.
void ShutDown(Demo& demo) {
  CleanupDemo(demo);
  demo.log.Message("Exiting...");
}

// A start-up that fails for itself ends at once, leaving what it made to the ending of the
// process, with its summary and the log's reason for it on stderr too. One that failed because
// the run was being ended from outside shuts down what exists instead.
int FailedStartUp(Demo& demo, const char* summary) {
  const std::string reason = demo.log.LastError();
  demo.log.Error("%s", summary);
  if (QuitPending()) {
    ShutDown(demo);
  } else {
    std::fprintf(stderr, "celshade: %s%s%s\n", summary, reason.empty() ? "" : ": ", reason.c_str());
  }
  return 1;
}

}  // namespace

int RunDemo(Demo& demo, HINSTANCE instance) {
  demo.framework.hInstance = instance;

  if (!InitDirect3D(demo)) return FailedStartUp(demo, "Direct3D Initiation Failed");
  demo.log.Message("Direct3D Initiation Successful");

  if (!InitDemo(demo)) return FailedStartUp(demo, "Demo Initiation Failed");
  demo.log.Message("Demo Initiation Successful");

  // No pacing: drain the queue, draw one frame, again. The pass that takes the quit draws nothing.
  while (demo.framework.PumpMessages()) UpdateFrame(demo);

  const bool windowLost = demo.framework.hwnd == nullptr;  // cleared by its WM_DESTROY
  const bool framesLost = demo.scene.framesUnshown >= DemoScene::maxFramesUnshown;
  ShutDown(demo);
  return windowLost || framesLost ? 1 : 0;
}
