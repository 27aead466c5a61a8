// Window creation, destruction, showing and painting. Creation takes memory for the window's
// record and its place in the table before the window system makes the window, and fails when it
// cannot have it; destruction takes none.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/win32/backend/backend.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_table.h"

using namespace win32;

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

bool IsOrdinal(LPCSTR text) { return text && IS_INTRESOURCE(text); }

// Marks the window and its descendants as going away, so that nothing re-enters their destruction
// while their WM_DESTROY handlers still see every record.
void MarkDestroying(HWND hwnd) {
  Window* window = FindWindow(hwnd);
  if (!window) return;
  window->destroying = true;
  for (HWND child : window->children) MarkDestroying(child);
}

// WM_DESTROY goes to the window first, then to its children (the parent can still reach them);
// WM_NCDESTROY and the removal run from the children up. A window being destroyed gets no new
// children and loses none but by Remove, so its list is walked in place.
void SendDestroy(HWND hwnd) {
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  for (size_t i = 0;; ++i) {
    const Window* window = FindWindow(hwnd);
    if (!window || i >= window->children.size()) return;
    SendDestroy(window->children[i]);
  }
}

void Remove(HWND hwnd) {
  Window* window = FindWindow(hwnd);
  if (!window) return;
  while (!window->children.empty()) {
    const HWND child = window->children.front();
    Remove(child);  // takes the child off this list
    window = FindWindow(hwnd);
    if (!window) return;
    if (!window->children.empty() && window->children.front() == child) std::erase(window->children, child);
  }
  SendMessageA(hwnd, WM_NCDESTROY, 0, 0);

  window = FindWindow(hwnd);
  if (!window) return;
  WindowTable& table = Table();
  if (Window* parent = FindWindow(window->parent)) {
    std::erase(parent->children, hwnd);
  }
  std::erase(table.topLevelOrder, hwnd);
  if (table.capture == hwnd) table.capture = nullptr;
  PurgeMessagesFor(hwnd);
  if (window->native) backend::Active().DestroyWindow(window->native);
  table.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
}

void InvalidateTree(Window& window) {
  window.invalid = true;
  NoteQueueChange();
  for (HWND child : window.children) {
    if (Window* c = FindWindow(child)) InvalidateTree(*c);
  }
}

bool ActivatesOnShow(int showCommand) {
  return showCommand != SW_HIDE && showCommand != SW_SHOWNOACTIVATE && showCommand != SW_SHOWNA &&
         showCommand != SW_SHOWMINNOACTIVE;
}

bool FocusInside(HWND hwnd) { return IsSelfOrDescendant(hwnd, Table().focus); }

// DestroyWindow's work, also for the windows the window system takes away itself.
bool Destroy(HWND hwnd) {
  Window* window = FindWindow(hwnd);
  if (!window) return false;
  if (window->destroying) return true;  // already on its way (called from its own WM_DESTROY)

  if (window->native && (window->style & WS_VISIBLE)) backend::Active().Show(window->native, false);
  MarkDestroying(hwnd);
  ForgetWindowForFocus(hwnd);
  SendDestroy(hwnd);
  Remove(hwnd);
  return true;
}

}  // namespace

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  const WindowClass* cls = FindClass(className);
  if (!cls) return nullptr;
  const bool child = (style & WS_CHILD) != 0;
  Window* parentWindow = FindWindow(parent);
  if (child && (!parentWindow || parentWindow->destroying)) return nullptr;

  if (!child) {
    // An overlapped window always has a caption and clips its siblings, as the platform adds.
    if (!(style & WS_POPUP)) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
      width = kDefaultWidth;
      height = kDefaultHeight;
    }
  }
  width = std::max(width, 0);
  height = std::max(height, 0);

  WindowTable& table = Table();
  std::unique_ptr<Window> record;
  std::vector<HWND>& order = child ? parentWindow->children : table.topLevelOrder;
  try {
    record = std::make_unique<Window>();
    record->text = windowName && !IsOrdinal(windowName) ? windowName : "";
    record->extra.assign(std::max<size_t>(static_cast<size_t>(cls->desc.cbWndExtra), sizeof(LONG_PTR)), 0);
    order.reserve(order.size() + 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  Window& window = *record;
  window.handle = reinterpret_cast<HWND>(table.nextHandle);
  table.nextHandle += 4;
  window.classAtom = cls->atom;
  window.proc = cls->desc.lpfnWndProc;
  window.style = style & ~static_cast<DWORD>(WS_VISIBLE);  // shown below, with its messages
  window.exStyle = exStyle;
  window.instance = instance;
  window.rect = {x, y, x + width, y + height};
  window.windowedRect = window.rect;
  window.parent = child ? parent : nullptr;
  window.id = child ? reinterpret_cast<LONG_PTR>(menu) : 0;
  window.userData = 0;
  window.invalid = true;
  window.destroying = false;
  window.fullscreen = false;
  window.native = nullptr;

  const HWND hwnd = window.handle;
  if (!child) {
    window.native = backend::Active().CreateWindow(hwnd, ClientScreenRect(window), window.text.c_str());
    if (!window.native) return nullptr;  // no display
  }
  try {
    table.windows.emplace(reinterpret_cast<uintptr_t>(hwnd), std::move(record));  // untouched if it throws
  } catch (const std::bad_alloc&) {
    if (window.native) backend::Active().DestroyWindow(window.native);
    return nullptr;
  }
  order.push_back(hwnd);  // reserved above

  CREATESTRUCTA create{param, instance, menu, child ? parent : nullptr, height, width, y, x,
                       static_cast<LONG>(style), windowName, className, exStyle};
  const LPARAM createParam = reinterpret_cast<LPARAM>(&create);
  if (!SendMessageA(hwnd, WM_NCCREATE, 0, createParam) || !FindWindow(hwnd) ||
      SendMessageA(hwnd, WM_CREATE, 0, createParam) == -1 || !FindWindow(hwnd)) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return FindWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) { return Destroy(hwnd) ? TRUE : FALSE; }

namespace win32::input {

void WindowDestroyed(HWND hwnd) {
  const Window* window = FindWindow(hwnd);
  if (window && IsTopLevel(*window)) Destroy(hwnd);
}

void DisplayLost() {
  // Top-most first. A destruction takes its window (and perhaps others) off the order, which is
  // therefore read afresh at each step rather than copied.
  const std::vector<HWND>& order = Table().topLevelOrder;
  for (size_t i = order.size(); i > 0; i = std::min(i - 1, order.size())) Destroy(order[i - 1]);
  PostQuitMessage(1);
}

}  // namespace win32::input

BOOL IsWindow(HWND hwnd) { return FindWindow(hwnd) ? TRUE : FALSE; }

// Returns whether the window was visible before, as the platform does.
BOOL ShowWindow(HWND hwnd, int showCommand) {
  Window* window = FindWindow(hwnd);
  if (!window) return FALSE;
  const bool wasVisible = (window->style & WS_VISIBLE) != 0;
  const bool show = showCommand != SW_HIDE;

  if (show != wasVisible) {
    if (!show && FocusInside(hwnd)) SetFocus(nullptr);
    window->style ^= WS_VISIBLE;
    if (show) InvalidateTree(*window);
    if (window->native) backend::Active().Show(window->native, show);
    // A hidden child leaves a hole its parent must repaint.
    if (!show && window->parent) {
      if (Window* parent = FindWindow(window->parent)) {
        parent->invalid = true;
        NoteQueueChange();
      }
    }
    SendMessageA(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    window = FindWindow(hwnd);
    if (!window) return wasVisible;
  }
  if (!show && Table().active == hwnd) ForgetWindowForFocus(hwnd);
  if (show && IsTopLevel(*window) && ActivatesOnShow(showCommand)) ActivateWindow(hwnd);
  return wasVisible ? TRUE : FALSE;
}

// Paints at once, outside the queue, when the window needs it.
BOOL UpdateWindow(HWND hwnd) {
  Window* window = FindWindow(hwnd);
  if (!window) return FALSE;
  if (window->invalid && IsWindowVisible(hwnd)) {
    window->invalid = false;
    SendMessageA(hwnd, WM_PAINT, 0, 0);
  }
  return TRUE;
}

// The whole window is repainted whatever the rectangle; a null window means all of them.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
  if (!hwnd) {
    for (auto& [key, window] : Table().windows) window->invalid = true;
    NoteQueueChange();
    return TRUE;
  }
  Window* window = FindWindow(hwnd);
  if (!window) return FALSE;
  window->invalid = true;
  NoteQueueChange();
  return TRUE;
}
