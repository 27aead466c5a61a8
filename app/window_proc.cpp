// The window procedure of the class "Direct3D".
#include "framework/framework.h"

LRESULT CALLBACK FrameworkWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // No default handling: the window stays until Framework::Shutdown after the main loop.
      PostQuitMessage(0);
      return 0;
    case WM_DESTROY:
      // Before Framework::Shutdown, only the window system takes the window away (another
      // program destroyed it, or the display is gone): the run cannot go on, and ends as a failure.
      if (hwnd == Framework::Instance().hwnd) {
        Framework::Instance().hwnd = nullptr;
        PostQuitMessage(1);
      }
      break;
    case WM_SYSCOMMAND:
      // The whole word is compared: a command with its low bits set goes to default handling.
      if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
