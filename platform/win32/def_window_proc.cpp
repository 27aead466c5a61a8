// The default window procedure: the handling every window gets for what its own procedure passes on.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/win32/backend/backend.h"
#include "platform/win32/window_table.h"

using namespace win32;

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = FindWindow(hwnd);
  if (!window) return 0;
  switch (message) {
    case WM_NCCREATE:
      return TRUE;  // the caption was taken from the creation arguments already

    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;

    case WM_SYSCOMMAND:
      // The low four bits of a system command are the platform's own; they are masked here.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessageA(hwnd, WM_CLOSE, 0, 0);
          return 0;
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
          if (Table().screenSaverProbe == hwnd) Table().screenSaverDefaultReached = true;
          return 0;
        default:
          return 0;
      }

    case WM_SYSKEYDOWN:
      // Alt+F4 closes the window.
      if (wParam == VK_F4 && (lParam & (1 << 29))) PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;

    case WM_ACTIVATE:
      // An activated window takes the focus unless one of its children already has it.
      if (LOWORD(wParam) != WA_INACTIVE && !IsSelfOrDescendant(hwnd, Table().focus)) SetFocus(hwnd);
      return 0;

    case WM_PAINT:
      window->invalid = false;
      return 0;

    case WM_SETTEXT: {
      // Without memory for the new text the window keeps its old one and the message fails.
      const char* text = reinterpret_cast<const char*>(lParam);
      try {
        window->text = text ? text : "";
      } catch (const std::bad_alloc&) {
        return FALSE;
      }
      if (window->native) backend::Active().SetTitle(window->native, window->text.c_str());
      return TRUE;
    }

    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      const size_t count = std::min(window->text.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(buffer, window->text.data(), count);
      buffer[count] = '\0';
      return static_cast<LRESULT>(count);
    }

    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(window->text.size());

    default:
      return 0;
  }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}
