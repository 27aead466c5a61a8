// Window rectangles and coordinate conversion, all derived from the frame metrics.
#include "platform/win32/backend/backend.h"
#include "platform/win32/frame_metrics.h"
#include "platform/win32/window_table.h"

using namespace win32;

namespace win32 {

void SetWindowRectangle(HWND hwnd, const RECT& rect) {
  // The present frame is handed back in, so only the rectangle changes, and the native window is
  // moved along with it.
  if (const Window* window = FindWindow(hwnd)) SetWindowGeometry(hwnd, rect, window->systemFrame, false);
}

void SetWindowGeometry(HWND hwnd, const RECT& rect, std::optional<FrameInsets> frame, bool fromWindowSystem) {
  Window* window = FindWindow(hwnd);
  if (!window) return;
  // The old client area has to be measured before the rectangle and the frame are overwritten,
  // since it is computed from both.
  const SIZE oldSize = ClientSize(*window);
  const POINT oldOrigin = ClientOrigin(*window);
  window->rect = rect;
  // The frame argument is dropped for a child, whose insets come from its styles.
  if (IsTopLevel(*window)) window->systemFrame = frame;
  const SIZE size = ClientSize(*window);
  const POINT origin = ClientOrigin(*window);
  // The native window is placed before any message goes out, so handlers find it in its new
  // position. A change the window system reported is not sent back to it.
  if (window->native && !fromWindowSystem) backend::Active().SetClientRect(window->native, ClientScreenRect(*window));

  // The client origin is compared, not the outer rectangle, so a new frame alone can cause
  // WM_MOVE: with the same rectangle, a top inset going from 24 to 0 moves the client area up by
  // 24.
  if (origin.x != oldOrigin.x || origin.y != oldOrigin.y) {
    POINT relative = origin;
    if (const Window* parent = FindWindow(window->parent)) {
      const POINT parentOrigin = ClientOrigin(*parent);
      relative.x -= parentOrigin.x;
      relative.y -= parentOrigin.y;
    }
    // The handler may destroy the window, so from here on only the values computed above are used,
    // not the record.
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(relative.x, relative.y));
  }
  if (size.cx != oldSize.cx || size.cy != oldSize.cy) {
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(size.cx, size.cy));
  }
}

}  // namespace win32

namespace win32::input {

// A manager decides where windows go and draws their frames; without one the window system still
// moves a window whose frame the user drags. Either way the client area is where the window
// system says, and the outer rectangle reaches as far as the frame it reports.
void WindowPlaced(HWND hwnd, const RECT& client, std::optional<FrameInsets> frame) {
  Window* window = FindWindow(hwnd);
  if (!window || !IsTopLevel(*window) || window->destroying) return;
  const FrameInsets insets = frame ? *frame : FrameInsetsFor(window->style, window->exStyle);
  // The frame is passed on as it came, unset included, and not as the insets worked out here, so
  // an unset one keeps following the styles. A client area from (100, 100) with insets of 4 left
  // and 24 top gives an outer corner at (96, 76), from which ClientOrigin finds (100, 100) again.
  SetWindowGeometry(hwnd,
                    {client.left - insets.left, client.top - insets.top, client.right + insets.right,
                     client.bottom + insets.bottom},
                    frame, /*fromWindowSystem=*/true);
}

}  // namespace win32::input

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  Window* window = FindWindow(hwnd);
  if (!window) return FALSE;
  // A negative size counts as 0: x = 10 with width = -5 gives a right edge of 10, never one left
  // of x.
  SetWindowRectangle(hwnd, {x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)});
  // The handle is looked up afresh by InvalidateRect, because a WM_MOVE or WM_SIZE handler may
  // have destroyed the window.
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
  // A child's rectangle is kept relative to its parent's client area, so that area's screen origin
  // is added: a left edge of 10 under a parent whose client area starts at 104 becomes 114.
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
  // This is the reverse of what ClientSize does for a window without a reported frame and with no
  // extended style. The menu adds height at the top only.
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
