// The process entry: start-up in a fixed order, the main loop, shut-down.

#include "framework/framework.h"
#include "log/error_log.h"
#include "scene/demo_steps.h"

// A start-up that fails ends the run at once with status 1, leaving what it made to the ending of
// the process; a run that ends by Escape or the close box returns 0.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  Framework::Instance().hInstance = instance;

  if (!InitDirect3D()) {
    ErrorLog::Instance().Error("Direct3D Initiation Failed");
    return 1;
  }
  ErrorLog::Instance().Message("Direct3D Initiation Successful");

  if (!InitDemo()) {
    ErrorLog::Instance().Error("Demo Initiation Failed");
    return 1;
  }
  ErrorLog::Instance().Message("Demo Initiation Successful");

  // No pacing: drain the queue, draw one frame, again. The pass that takes the quit draws nothing.
  while (Framework::Instance().PumpMessages()) UpdateFrame();

  CleanupDemo();
  ErrorLog::Instance().Message("Exiting...");
  return 0;
}
