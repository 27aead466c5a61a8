// The core's records of window classes and windows, shared by the files of this folder. Handles
// are numbers that are never reused, so a stale handle is simply not found.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/backend/backend.h"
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
  bool fullscreen;    // the display was switched for it
  RECT windowedRect;  // where it was before the switch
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
// The client area's origin in screen pixels.
POINT ClientOrigin(const Window& window);
SIZE ClientSize(const Window& window);
// The client area in screen pixels.
RECT ClientScreenRect(const Window& window);
// The deepest visible, enabled window whose client area holds the screen point, or null.
HWND WindowAtPoint(POINT screen, bool* disabledHit);

// Moves and resizes; sends WM_MOVE and WM_SIZE for what changed (window_geometry.cpp).
void SetWindowRectangle(HWND hwnd, const RECT& rect);

// Activation and focus changes (focus.cpp).
void ActivateWindow(HWND hwnd);
void ForgetWindowForFocus(HWND hwnd);

}  // namespace win32
