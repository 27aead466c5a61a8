// The window-system services the graphics device and the dialog manager use, over the backend.
#include "platform/win32/window_system.h"

#include <algorithm>

#include "platform/win32/backend/backend.h"
#include "platform/win32/frame_metrics.h"
#include "platform/win32/window_table.h"

namespace win32 {

bool GetDesktopMode(DisplayMode* mode) {
  if (!mode) return false;
  return backend::Active().DesktopMode(mode);
}

// The client area covers the screen, with no frame around it.
bool EnterFullscreen(HWND hwnd) {
  Window* window = FindWindow(hwnd);
  DisplayMode screen{};
  if (!window || !IsTopLevel(*window) || window->destroying || !window->native) return false;
  if (!backend::Active().DesktopMode(&screen) || !backend::Active().SetFullscreen(window->native, true)) return false;
  if (!window->fullscreen) {
    window->windowedRect = window->rect;
    window->windowedFrame = window->systemFrame;
  }
  window->fullscreen = true;
  SetWindowGeometry(hwnd, {0, 0, screen.width, screen.height}, FrameInsets{0, 0, 0, 0}, false);
  ActivateWindow(hwnd);
  return true;
}

void LeaveFullscreen(HWND hwnd) {
  Window* window = FindWindow(hwnd);
  if (!window || !window->fullscreen) return;
  window->fullscreen = false;
  if (window->native) backend::Active().SetFullscreen(window->native, false);
  SetWindowGeometry(hwnd, window->windowedRect, window->windowedFrame, false);
}

bool WaitWhileWindowHidden(HWND hwnd, DWORD milliseconds) {
  const Window* window = FindWindow(TopLevelOf(hwnd));
  if (!window || !window->native) return false;
  backend::Backend& system = backend::Active();
  system.PumpEvents();
  window = FindWindow(TopLevelOf(hwnd));  // the pump may have taken it away
  if (!window || !window->native || !system.Hidden(window->native)) return false;
  const DWORD start = system.TickCount();
  // The wait is cut into the backend's short waits, so that the window showing again ends it.
  while (system.TickCount() - start < milliseconds && system.WaitEvents()) {
    system.PumpEvents();
    window = FindWindow(TopLevelOf(hwnd));
    if (!window || !window->native || !system.Hidden(window->native)) break;
  }
  return true;
}

// A child's view is the part of its top-level window's surface under the child's client area;
// the child must lie inside that surface from its top-left corner on.
bool LockWindowPixels(HWND hwnd, PixelView* view) {
  if (!view) return false;
  const Window* window = FindWindow(hwnd);
  if (!window || window->destroying) return false;
  if (IsTopLevel(*window)) return window->native && backend::Active().LockPixels(window->native, view);

  if (!IsWindowVisible(hwnd)) return false;
  const Window* top = FindWindow(TopLevelOf(hwnd));
  PixelView whole{};
  if (!top || !top->native || !backend::Active().LockPixels(top->native, &whole)) return false;
  const POINT topOrigin = ClientOrigin(*top);
  const RECT client = ClientScreenRect(*window);
  const int left = client.left - topOrigin.x;
  const int top_ = client.top - topOrigin.y;
  const int right = std::min<int>(client.right - topOrigin.x, whole.width);
  const int bottom = std::min<int>(client.bottom - topOrigin.y, whole.height);
  if (left < 0 || top_ < 0 || right <= left || bottom <= top_) return false;
  const int bytesPerPixel = whole.format.bitsPerPixel / 8;
  *view = whole;
  view->pixels = whole.pixels + static_cast<size_t>(top_) * whole.pitch + static_cast<size_t>(left) * bytesPerPixel;
  view->width = right - left;
  view->height = bottom - top_;
  return true;
}

bool PresentWindowPixels(HWND hwnd) {
  const Window* top = FindWindow(TopLevelOf(hwnd));
  return top && top->native && backend::Active().Present(top->native);
}

bool ReadScreenPixels(uint32_t* argb, int width, int height, int pitchBytes) {
  if (!argb || width <= 0 || height <= 0 || pitchBytes < width * 4) return false;
  DisplayMode mode{};
  if (!backend::Active().DesktopMode(&mode)) return false;
  return backend::Active().ReadScreen(argb, width, height, pitchBytes);
}

}  // namespace win32
