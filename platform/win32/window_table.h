// The core's records of window classes and windows, shared by the files of this folder. Handles
// are numbers that are never reused, so a stale handle is simply not found.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/backend/backend.h"
#include "platform/win32/frame_metrics.h"
#include "platform/win32/win32.h"

namespace win32 {

struct WindowClass {
  ATOM atom;
  std::string name;
  WNDCLASSA desc;  // lpszClassName and lpszMenuName are not kept
};

struct Window {
  HWND handle;
  ATOM classAtom;
  WNDPROC proc;
  DWORD style;  // WS_VISIBLE and WS_DISABLED are the visibility and enabled state
  DWORD exStyle;
  HINSTANCE instance;
  std::string text;
  RECT rect;  // outer rectangle: screen pixels for top-level windows, parent client for children
  HWND parent;
  std::vector<HWND> children;  // in creation order
  LONG_PTR id;
  LONG_PTR userData;
  std::vector<unsigned char> extra;  // cbWndExtra bytes, at least one LONG_PTR for DWLP_MSGRESULT
  bool invalid;                      // needs WM_PAINT
  bool destroying;
  // The frame the window system draws around a top-level window (a manager's decoration, none
  // over the whole screen), as it reported it; unset: our own frame metrics for the style.
  std::optional<FrameInsets> systemFrame;
  bool fullscreen;    // shown over the whole screen
  RECT windowedRect;  // where it was before, and its frame then
  std::optional<FrameInsets> windowedFrame;
  backend::NativeWindow* native;
};

// Window and class tables; all GUI-thread state except the message queue.
struct WindowTable {
  std::map<uintptr_t, std::unique_ptr<Window>> windows;
  std::vector<HWND> topLevelOrder;  // bottom to top
  std::vector<WindowClass> classes;
  uintptr_t nextHandle = 0x10010;
  ATOM nextAtom = 0xC000;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;  // the window that took the button-down, until all buttons are up
  HWND screenSaverProbe = nullptr;  // the window whose SC_SCREENSAVE reached DefWindowProcA
  bool screenSaverDefaultReached = false;
  int cursorCount = 0;
};

WindowTable& Table();
// Forgets every window and class (the backend is being replaced; native windows go with it).
void ResetWindowTable();
void ResetMessageQueue();
void ResetInputState();

// The window record, or null for a null, unknown or destroyed handle.
Window* FindWindow(HWND hwnd);
const WindowClass* FindClass(LPCSTR nameOrAtom);

bool IsTopLevel(const Window& window);
// Whether `hwnd` is `ancestor` or lies inside it.
bool IsSelfOrDescendant(HWND ancestor, HWND hwnd);
HWND TopLevelOf(HWND hwnd);
// How far the client area lies inside the window's rectangle on each side.
FrameInsets WindowInsets(const Window& window);
// The client area's origin in screen pixels.
POINT ClientOrigin(const Window& window);
SIZE ClientSize(const Window& window);
// The client area in screen pixels.
RECT ClientScreenRect(const Window& window);
// The deepest visible, enabled window whose client area holds the screen point, or null.
HWND WindowAtPoint(POINT screen, bool* disabledHit);

// Moves and resizes, keeping the frame; sends WM_MOVE and WM_SIZE for what changed
// (window_geometry.cpp).
void SetWindowRectangle(HWND hwnd, const RECT& rect);
// The same with a new frame for a top-level window (see Window::systemFrame). The native window is
// placed to match unless the change comes from the window system itself.
void SetWindowGeometry(HWND hwnd, const RECT& rect, std::optional<FrameInsets> frame, bool fromWindowSystem);

// Activation and focus changes (focus.cpp).
void ActivateWindow(HWND hwnd);
void ForgetWindowForFocus(HWND hwnd);

}  // namespace win32
