/*
 * Finds window and class records by handle or name and works out where windows lie and which one
 * is under a point. Positions are computed at each call from the stored rectangles, frames and
 * parent links, so they follow any change to a record at once. A hit test picks a top-level window
 * from the stacking order, then descends through its children.
 */
#include "platform/win32/window_table.h"

#include <strings.h>

#include "platform/win32/frame_metrics.h"

namespace win32 {

// A record stays at one address until it is erased, but any message handler may destroy the
// window, so callers look the handle up again after sending. Null is not found, as handles count
// up from a non-zero start.
Window* FindWindow(HWND hwnd) {
  auto& windows = Table().windows;
  auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == windows.end() ? nullptr : it->second.get();
}

// Class names compare without regard to case, as the platform's do; an atom given as a resource
// integer names the class directly.
const WindowClass* FindClass(LPCSTR nameOrAtom) {
  if (!nameOrAtom) return nullptr;
  for (const WindowClass& cls : Table().classes) {
    // The atom test comes first because such an argument is a small number, not an address that
    // strcasecmp could read.
    if (IS_INTRESOURCE(nameOrAtom) ? cls.atom == LOWORD(nameOrAtom)
                                   : strcasecmp(cls.name.c_str(), nameOrAtom) == 0) {
      // This points into the class vector, so registering or removing a class can invalidate it.
      return &cls;
    }
  }
  return nullptr;
}

bool IsTopLevel(const Window& window) { return window.parent == nullptr; }

bool IsSelfOrDescendant(HWND ancestor, HWND hwnd) {
  // The walk goes up from the inner window, so it looks at one chain of parents only; a null
  // handle, as when nothing has the focus, gives false.
  for (Window* window = FindWindow(hwnd); window; window = FindWindow(window->parent)) {
    if (window->handle == ancestor) return true;
  }
  return false;
}

HWND TopLevelOf(HWND hwnd) {
  Window* window = FindWindow(hwnd);
  while (window && window->parent) window = FindWindow(window->parent);
  return window ? window->handle : nullptr;
}

FrameInsets WindowInsets(const Window& window) {
  // What counts is whether a frame is set, not its size: the all-zero frame of a fullscreen window
  // is used as it is.
  return window.systemFrame ? *window.systemFrame : FrameInsetsFor(window.style, window.exStyle);
}

POINT ClientOrigin(const Window& window) {
  const FrameInsets insets = WindowInsets(window);
  POINT origin{window.rect.left + insets.left, window.rect.top + insets.top};
  // The parent's origin already includes its own ancestors, so the recursion adds up every level
  // to the screen.
  if (const Window* parent = FindWindow(window.parent)) {
    const POINT parentOrigin = ClientOrigin(*parent);
    origin.x += parentOrigin.x;
    origin.y += parentOrigin.y;
  }
  return origin;
}

SIZE ClientSize(const Window& window) {
  const FrameInsets insets = WindowInsets(window);
  LONG width = window.rect.right - window.rect.left - insets.left - insets.right;
  LONG height = window.rect.bottom - window.rect.top - insets.top - insets.bottom;
  // A window smaller than its frame has an empty client area: 6 wide with insets of 4 and 4 gives
  // 0, not -2.
  return {width > 0 ? width : 0, height > 0 ? height : 0};
}

RECT ClientScreenRect(const Window& window) {
  const POINT origin = ClientOrigin(window);
  const SIZE size = ClientSize(window);
  return {origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
}

namespace {

bool Contains(const RECT& rect, POINT point) {
  // Right and bottom edges lie outside, so a point on the border between two adjoining windows
  // belongs to just one.
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// Descends into the visible children that hold the point, the last created (topmost) first.
HWND DeepestAt(const Window& window, POINT screen, bool* disabledHit) {
  for (auto it = window.children.rbegin(); it != window.children.rend(); ++it) {
    const Window* child = FindWindow(*it);
    if (!child || !(child->style & WS_VISIBLE) || child->destroying) continue;
    const POINT origin = ClientOrigin(*child);
    const FrameInsets insets = WindowInsets(*child);
    // The child's outer rectangle is rebuilt in screen pixels from its client origin, so a hit on
    // its frame counts as a hit on the child.
    const RECT outer{origin.x - insets.left, origin.y - insets.top,
                     origin.x - insets.left + (child->rect.right - child->rect.left),
                     origin.y - insets.top + (child->rect.bottom - child->rect.top)};
    if (!Contains(outer, screen)) continue;
    // A disabled child stops the search with null; neither its parent nor a sibling beneath gets
    // the point.
    if (child->style & WS_DISABLED) {
      *disabledHit = true;
      return nullptr;
    }
    return DeepestAt(*child, screen, disabledHit);
  }
  return window.handle;
}

}  // namespace

HWND WindowAtPoint(POINT screen, bool* disabledHit) {
  *disabledHit = false;
  const auto& order = Table().topLevelOrder;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const Window* window = FindWindow(*it);
    if (!window || !(window->style & WS_VISIBLE) || window->destroying) continue;
    // Top-level windows are tested by client area alone, so a point on one's frame goes on to the
    // windows below.
    if (!Contains(ClientScreenRect(*window), screen)) continue;
    if (window->style & WS_DISABLED) {
      *disabledHit = true;
      return nullptr;
    }
    return DeepestAt(*window, screen, disabledHit);
  }
  return nullptr;
}

}  // namespace win32
