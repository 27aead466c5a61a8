// Per-window data: styles, ids, user data, extra bytes, text and the enabled state.
#include <cstring>

#include "platform/win32/window_table.h"

using namespace win32;

namespace {

bool FocusInside(HWND hwnd) { return IsSelfOrDescendant(hwnd, Table().focus); }

// The extra bytes at a non-negative index, when `size` bytes fit there.
unsigned char* ExtraBytes(Window& window, int index, size_t size) {
  // The index is known to be non-negative before it is cast, so a negative one cannot turn into a
  // huge offset. With 8 extra bytes, a 4-byte value fits at index 4 (4 + 4 = 8), while an 8-byte
  // one there would end at 12 and gets null.
  if (index < 0 || static_cast<size_t>(index) + size > window.extra.size()) return nullptr;
  return window.extra.data() + index;
}

template <typename T>
T ReadExtra(Window& window, int index) {
  T value{};
  // The copy goes through memcpy because the index need not be aligned for T. Where the value does
  // not fit, the zero it was initialised with is returned.
  if (unsigned char* bytes = ExtraBytes(window, index, sizeof(T))) std::memcpy(&value, bytes, sizeof(T));
  return value;
}

template <typename T>
T WriteExtra(Window& window, int index, T value) {
  T old{};
  // When the value does not fit nothing is written, and the result is 0, the same as for a slot
  // that held 0.
  if (unsigned char* bytes = ExtraBytes(window, index, sizeof(T))) {
    std::memcpy(&old, bytes, sizeof(T));
    std::memcpy(bytes, &value, sizeof(T));
  }
  return old;
}

// The fields behind the negative indexes; null for an index with no writable field.
LONG_PTR* Field(Window& window, int index) {
  switch (index) {
    case GWLP_USERDATA: return &window.userData;
    case GWLP_ID: return &window.id;
    default: return nullptr;
  }
}

}  // namespace

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  Window* window = FindWindow(hwnd);
  if (!window) return 0;
  switch (index) {
    // Styles pass through the signed LONG, so a style with the top bit set, such as WS_POPUP,
    // comes back negative on a 64-bit build.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(window->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(window->exStyle));
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(window->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(window->parent);
    default: break;
  }
  if (LONG_PTR* field = Field(*window, index)) return *field;
  // A negative index that no case above knows also ends here; ExtraBytes refuses it and the caller
  // gets 0.
  return ReadExtra<LONG_PTR>(*window, index);
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Window* window = FindWindow(hwnd);
  if (!window) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWL_STYLE:
      old = static_cast<LONG>(window->style);
      // Only the stored bits change here: no message is sent and the native window is not told.
      window->style = static_cast<DWORD>(value);
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG>(window->exStyle);
      window->exStyle = static_cast<DWORD>(value);
      return old;
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(window->proc);
      // A null procedure is ignored, so the window keeps one that can be called; the current one
      // is still returned.
      if (value) window->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    default: break;
  }
  if (LONG_PTR* field = Field(*window, index)) {
    old = *field;
    *field = value;
    return old;
  }
  // GWLP_HINSTANCE and GWLP_HWNDPARENT can be read but not set: they reach this line as negative
  // indexes, change nothing and return 0.
  return WriteExtra<LONG_PTR>(*window, index, value);
}

LONG GetWindowLongA(HWND hwnd, int index) {
  if (index < 0) return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
  Window* window = FindWindow(hwnd);
  // Extra bytes are read at LONG's own width rather than through the LONG_PTR version, which would
  // need more room and refuse the last LONG of the block.
  return window ? ReadExtra<LONG>(*window, index) : 0;
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  if (index < 0) return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
  Window* window = FindWindow(hwnd);
  return window ? WriteExtra<LONG>(*window, index, value) : 0;
}

// The text goes through WM_SETTEXT and WM_GETTEXT, whose default handling keeps it.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!FindWindow(hwnd)) return FALSE;
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  // The buffer is terminated before the handle is looked up, so a caller that ignores the result
  // still reads an empty string for an unknown window.
  buffer[0] = '\0';
  if (!FindWindow(hwnd)) return 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                       reinterpret_cast<LPARAM>(buffer)));
}

// Returns whether the window was disabled before. A window that loses its enabled state also
// loses the keyboard focus.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* window = FindWindow(hwnd);
  if (!window) return FALSE;
  const bool wasDisabled = (window->style & WS_DISABLED) != 0;
  // Nothing is sent when the state already matches. Comparing with !enable reduces any non-zero
  // argument to one truth value first.
  if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
  if (enable) {
    window->style &= ~static_cast<DWORD>(WS_DISABLED);
  } else {
    window->style |= WS_DISABLED;
    if (FocusInside(hwnd)) SetFocus(nullptr);
  }
  // The style is already updated when the handler runs. The handler may destroy the window, so the
  // result comes from the saved flag and not from the record.
  SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  const Window* window = FindWindow(hwnd);
  return window && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  const Window* window = FindWindow(hwnd);
  if (!window) return FALSE;
  // One hidden ancestor hides the window even if its own WS_VISIBLE is set. The walk ends above
  // the top-level window, whose null parent has no record.
  for (; window; window = FindWindow(window->parent)) {
    if (!(window->style & WS_VISIBLE)) return FALSE;
  }
  return TRUE;
}
