// The process entry: start-up in a fixed order, the main loop, shut-down.

#include <cstdio>
#include <string>

#include "framework/framework.h"
#include "log/error_log.h"
#include "scene/demo_scene.h"
#include "scene/demo_steps.h"

namespace {

// Whether the end of the run was asked for while it started (a signal, or the display lost
// under the dialog), which may be why a step failed: the quit message is still waiting.
bool QuitPending() {
  MSG msg;
  return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

// The shut-down of a run that started, or was ended while it started: as far as what exists.
void ShutDown() {
  CleanupDemo();
  ErrorLog::Instance().Message("Exiting...");
}

// A start-up that fails for itself ends at once, leaving what it made to the ending of the
// process, with its summary and the log's reason for it on stderr too. One that failed because
// the run was being ended from outside shuts down what exists instead.
int FailedStartUp(const char* summary) {
  const std::string reason = ErrorLog::Instance().LastError();
  ErrorLog::Instance().Error("%s", summary);
  if (QuitPending()) {
    ShutDown();
  } else {
    std::fprintf(stderr, "celshade: %s%s%s\n", summary, reason.empty() ? "" : ": ", reason.c_str());
  }
  return 1;
}

}  // namespace

// A start-up that fails ends the run with status 1, and so does a window the window system took
// away (another program destroyed it, or the display is gone) and a frame loop that could show no
// frame for lack of memory; a run that ends by Escape, the close box or a signal returns 0.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  Framework::Instance().hInstance = instance;

  if (!InitDirect3D()) return FailedStartUp("Direct3D Initiation Failed");
  ErrorLog::Instance().Message("Direct3D Initiation Successful");

  if (!InitDemo()) return FailedStartUp("Demo Initiation Failed");
  ErrorLog::Instance().Message("Demo Initiation Successful");

  // No pacing: drain the queue, draw one frame, again. The pass that takes the quit draws nothing.
  while (Framework::Instance().PumpMessages()) UpdateFrame();

  const bool windowLost = Framework::Instance().hwnd == nullptr;  // cleared by its WM_DESTROY
  const bool framesLost = demoScene.framesUnshown >= DemoScene::maxFramesUnshown;
  ShutDown();
  return windowLost || framesLost ? 1 : 0;
}
