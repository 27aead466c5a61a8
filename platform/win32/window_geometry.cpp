// Window rectangles and coordinate conversion, all derived from the frame metrics.
#include "platform/win32/backend/backend.h"
#include "platform/win32/frame_metrics.h"
#include "platform/win32/window_table.h"

using namespace win32;

namespace win32 {

void SetWindowRectangle(HWND hwnd, const RECT& rect) {
  Window* window = FindWindow(hwnd);
  if (!window) return;
  const SIZE oldSize = ClientSize(*window);
  const POINT oldOrigin = ClientOrigin(*window);
  window->rect = rect;
  const SIZE size = ClientSize(*window);
  const POINT origin = ClientOrigin(*window);
  if (window->native) backend::Active().SetClientRect(window->native, ClientScreenRect(*window));

  if (origin.x != oldOrigin.x || origin.y != oldOrigin.y) {
    POINT relative = origin;
    if (const Window* parent = FindWindow(window->parent)) {
      const POINT parentOrigin = ClientOrigin(*parent);
      relative.x -= parentOrigin.x;
      relative.y -= parentOrigin.y;
    }
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(relative.x, relative.y));
  }
  if (size.cx != oldSize.cx || size.cy != oldSize.cy) {
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(size.cx, size.cy));
  }
}

}  // namespace win32

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  Window* window = FindWindow(hwnd);
  if (!window) return FALSE;
  SetWindowRectangle(hwnd, {x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)});
  if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  const Window* window = FindWindow(hwnd);
  if (!window || !rect) return FALSE;
  const SIZE size = ClientSize(*window);
  *rect = {0, 0, size.cx, size.cy};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  const Window* window = FindWindow(hwnd);
  if (!window || !rect) return FALSE;
  *rect = window->rect;
  if (const Window* parent = FindWindow(window->parent)) {
    const POINT origin = ClientOrigin(*parent);
    rect->left += origin.x;
    rect->right += origin.x;
    rect->top += origin.y;
    rect->bottom += origin.y;
  }
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  const Window* window = FindWindow(hwnd);
  if (!window || !point) return FALSE;
  const POINT origin = ClientOrigin(*window);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  const Window* window = FindWindow(hwnd);
  if (!window || !point) return FALSE;
  const POINT origin = ClientOrigin(*window);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  if (!rect) return FALSE;
  const FrameInsets insets = FrameInsetsFor(style, 0);
  rect->left -= insets.left;
  rect->top -= insets.top + (menu ? kMenuHeight : 0);
  rect->right += insets.right;
  rect->bottom += insets.bottom;
  return TRUE;
}

// Top-level windows have no parent here (owners are not kept).
HWND GetParent(HWND hwnd) {
  const Window* window = FindWindow(hwnd);
  return window ? window->parent : nullptr;
}
