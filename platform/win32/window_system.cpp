// The window-system services the graphics device and the dialog manager use, over the backend.
#include "platform/win32/window_system.h"

#include <algorithm>

#include "platform/win32/backend/backend.h"
#include "platform/win32/frame_metrics.h"
#include "platform/win32/window_table.h"

namespace win32 {

bool GetDesktopMode(DisplayMode* mode) {
  if (!mode || backend::CallFails("GetDesktopMode")) return false;
  return backend::Active().DesktopMode(mode);
}

int GetDisplayModeCount() {
  DisplayMode desktop{};
  if (!backend::Active().DesktopMode(&desktop)) return 0;
  return backend::Active().ModeCount();
}

bool GetDisplayModeAt(int index, DisplayMode* mode) {
  if (!mode || index < 0 || index >= GetDisplayModeCount()) return false;
  return backend::Active().ModeAt(index, mode);
}

// The window's client area is made to cover the screen exactly, whatever its frame.
bool SetFullscreenMode(HWND hwnd, const DisplayMode& mode) {
  if (backend::CallFails("SetFullscreenMode")) return false;
  Window* window = FindWindow(hwnd);
  if (!window || !IsTopLevel(*window) || window->destroying) return false;
  if (!window->native || !backend::Active().SwitchMode(window->native, mode)) return false;
  if (!window->fullscreen) window->windowedRect = window->rect;
  window->fullscreen = true;
  const FrameInsets insets = FrameInsetsFor(window->style, window->exStyle);
  SetWindowRectangle(hwnd, {-insets.left, -insets.top, mode.width + insets.right, mode.height + insets.bottom});
  ActivateWindow(hwnd);
  return true;
}

void RestoreDisplayMode(HWND hwnd) {
  Window* window = FindWindow(hwnd);
  if (!window || !window->fullscreen) return;
  window->fullscreen = false;
  if (window->native) backend::Active().RestoreMode(window->native);
  SetWindowRectangle(hwnd, window->windowedRect);
}

// A child's view is the part of its top-level window's surface under the child's client area;
// the child must lie inside that surface from its top-left corner on.
bool LockWindowPixels(HWND hwnd, PixelView* view) {
  if (!view || backend::CallFails("LockWindowPixels")) return false;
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

void PresentWindowPixels(HWND hwnd) {
  const Window* top = FindWindow(TopLevelOf(hwnd));
  if (top && top->native) backend::Active().Present(top->native);
}

bool ReadScreenPixels(uint32_t* argb, int width, int height, int pitchBytes) {
  if (!argb || width <= 0 || height <= 0 || pitchBytes < width * 4) return false;
  if (backend::CallFails("ReadScreenPixels")) return false;
  DisplayMode mode{};
  if (!backend::Active().DesktopMode(&mode)) return false;
  return backend::Active().ReadScreen(argb, width, height, pitchBytes);
}

}  // namespace win32
