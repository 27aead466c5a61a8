// The window procedure of the class "Direct3D".
#include "framework/framework.h"

LRESULT CALLBACK FrameworkWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // No default handling: the window stays until Framework::Shutdown after the main loop.
      PostQuitMessage(0);
      return 0;
    case WM_SYSCOMMAND:
      // The whole word is compared: a command with its low bits set goes to default handling.
      if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
