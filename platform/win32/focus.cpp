// Activation, keyboard focus and the screen saver. The active window is the top-level window that
// holds (or last held) the focus. When a window becomes active its procedure is asked, with the
// platform's own WM_SYSCOMMAND requests, whether the screen saver and monitor power-down may
// start; a procedure that answers them without reaching DefWindowProcA holds both off while its
// window stays active.
#include <algorithm>

#include "platform/win32/backend/backend.h"
#include "platform/win32/window_table.h"

using namespace win32;

namespace {

bool DefaultReached(HWND hwnd, WPARAM command, LPARAM lParam) {
  WindowTable& table = Table();
  table.screenSaverProbe = hwnd;
  table.screenSaverDefaultReached = false;
  SendMessageA(hwnd, WM_SYSCOMMAND, command, lParam);
  const bool reached = Table().screenSaverDefaultReached;
  Table().screenSaverProbe = nullptr;
  return reached;
}

void ProbeScreenSaver(HWND hwnd) {
  const bool saverAllowed = DefaultReached(hwnd, SC_SCREENSAVE, 0);
  const bool powerDownAllowed = DefaultReached(hwnd, SC_MONITORPOWER, 2);
  if (Table().active == hwnd) {
    backend::Active().SetScreenSaverInhibited(!(saverAllowed && powerDownAllowed));
  }
}

void RaiseToTop(HWND hwnd) {
  auto& order = Table().topLevelOrder;
  auto it = std::find(order.begin(), order.end(), hwnd);
  if (it == order.end()) return;
  order.erase(it);
  order.push_back(hwnd);
  if (Window* window = FindWindow(hwnd); window && window->native) {
    backend::Active().Raise(window->native);
  }
}

}  // namespace

namespace win32 {

void ActivateWindow(HWND hwnd) {
  WindowTable& table = Table();
  Window* window = FindWindow(hwnd);
  if (!window || window->destroying || !IsTopLevel(*window)) return;
  RaiseToTop(hwnd);
  if (table.active == hwnd) return;
  const HWND previous = table.active;
  table.active = hwnd;
  if (FindWindow(previous)) SendMessageA(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
  if (Table().active != hwnd) return;
  SendMessageA(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
  if (Table().active == hwnd) ProbeScreenSaver(hwnd);
}

// Before a window goes away or hides: it gives up the focus and the activation it holds.
void ForgetWindowForFocus(HWND hwnd) {
  WindowTable& table = Table();
  if (IsSelfOrDescendant(hwnd, table.focus)) {
    const HWND old = table.focus;
    table.focus = nullptr;
    SendMessageA(old, WM_KILLFOCUS, 0, 0);
  }
  if (Table().active == hwnd) {
    Table().active = nullptr;
    backend::Active().SetScreenSaverInhibited(false);
  }
}

}  // namespace win32

HWND SetFocus(HWND hwnd) {
  WindowTable& table = Table();
  const HWND previous = table.focus;
  if (!hwnd) {
    table.focus = nullptr;
    if (FindWindow(previous)) SendMessageA(previous, WM_KILLFOCUS, 0, 0);
    return previous;
  }
  const Window* window = FindWindow(hwnd);
  if (!window || window->destroying) return nullptr;

  const HWND top = TopLevelOf(hwnd);
  if (Table().active != top) ActivateWindow(top);  // may itself move the focus to `top`
  const HWND old = Table().focus;
  if (old == hwnd || !FindWindow(hwnd)) return previous;
  Table().focus = hwnd;
  if (FindWindow(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (Table().focus == hwnd) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return previous;
}

HWND GetFocus() { return Table().focus; }

HWND GetActiveWindow() { return Table().active; }

BOOL SetForegroundWindow(HWND hwnd) {
  const HWND top = TopLevelOf(hwnd);
  if (!top) return FALSE;
  ActivateWindow(top);
  return TRUE;
}
