// The window procedure of the class "Direct3D".
#include "framework/framework.h"

LRESULT CALLBACK FrameworkWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      // The first message with the creation record: from here on the window knows its Framework.
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_CLOSE:
      // No default handling: the window stays until Framework::Shutdown after the main loop.
      PostQuitMessage(0);
      return 0;
    case WM_DESTROY: {
      // Before Framework::Shutdown, only the window system takes the window away (another
      // program destroyed it, or the display is gone): the run cannot go on, and ends as a failure.
      Framework* framework = reinterpret_cast<Framework*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
      if (framework && hwnd == framework->hwnd) {
        framework->hwnd = nullptr;
        PostQuitMessage(1);
      }
      break;
    }
    case WM_SYSCOMMAND:
      // The whole word is compared: a command with its low bits set goes to default handling.
      if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
