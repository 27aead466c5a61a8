// Keyboard and mouse state from raw input, and the messages it turns into. Keys go to the focused
// window (the active one when nothing has the focus). A button press goes to the window under the
// cursor, and only there: a press outside every window sends nothing. The window that took a press
// keeps the mouse messages until every button is up again, as a window system's implicit grab does.
#include <array>

#include "platform/win32/backend/backend.h"
#include "platform/win32/input_state.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_table.h"

using namespace win32;

namespace {

struct InputState {
  std::array<bool, 256> down{};
  std::array<bool, 256> pressedSinceQuery{};
  std::array<bool, 256> toggled{};
  POINT cursor{0, 0};
};

InputState& State() {
  static InputState state;
  return state;
}

struct Sides {
  int generic;
  int left;
  int right;
};
constexpr Sides kSidedKeys[] = {
    {VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
    {VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
    {VK_MENU, VK_LMENU, VK_RMENU},
};

// Key-message lParam bits.
constexpr LPARAM kRepeatCountOne = 1;
constexpr LPARAM kContextAltDown = LPARAM{1} << 29;
constexpr LPARAM kPreviouslyDown = LPARAM{1} << 30;
constexpr LPARAM kReleased = LPARAM{1} << 31;

WPARAM MouseKeyFlags() {
  const InputState& s = State();
  WPARAM flags = 0;
  if (s.down[VK_LBUTTON]) flags |= MK_LBUTTON;
  if (s.down[VK_RBUTTON]) flags |= MK_RBUTTON;
  if (s.down[VK_MBUTTON]) flags |= MK_MBUTTON;
  if (s.down[VK_SHIFT]) flags |= MK_SHIFT;
  if (s.down[VK_CONTROL]) flags |= MK_CONTROL;
  return flags;
}

LPARAM ClientPoint(HWND hwnd, POINT screen) {
  ScreenToClient(hwnd, &screen);
  return MAKELPARAM(screen.x, screen.y);
}

void SetKey(int vk, bool down) {
  InputState& s = State();
  if (down) {
    if (!s.down[vk]) s.toggled[vk] = !s.toggled[vk];
    s.pressedSinceQuery[vk] = true;
  }
  s.down[vk] = down;
}

UINT ButtonMessage(int button, bool down) {
  switch (button) {
    case VK_LBUTTON: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case VK_RBUTTON: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  }
}

}  // namespace

namespace win32 {

void ResetInputState() { State() = InputState{}; }

POINT CursorPosition() { return State().cursor; }

bool KeyIsDown(int virtualKey) { return virtualKey >= 0 && virtualKey < 256 && State().down[virtualKey]; }

bool KeyIsToggled(int virtualKey) {
  return virtualKey >= 0 && virtualKey < 256 && State().toggled[virtualKey];
}

}  // namespace win32

namespace win32::input {

void KeyEvent(int virtualKey, bool down, bool repeat) {
  if (virtualKey <= 0 || virtualKey >= 255) return;
  InputState& s = State();

  // A side-less modifier counts as its left key; the message names the side-less code.
  int sided = virtualKey;
  int messageKey = virtualKey;
  for (const Sides& sides : kSidedKeys) {
    if (virtualKey == sides.generic) sided = sides.left;
    if (virtualKey == sides.generic || virtualKey == sides.left || virtualKey == sides.right) {
      messageKey = sides.generic;
    }
  }
  const bool wasDown = s.down[sided];
  const bool altBefore = s.down[VK_MENU];
  SetKey(sided, down);
  if (messageKey != sided) {
    for (const Sides& sides : kSidedKeys) {
      if (sides.generic != messageKey) continue;
      if (down) {
        SetKey(messageKey, true);
      } else {
        s.down[messageKey] = s.down[sides.left] || s.down[sides.right];
      }
    }
  }

  const HWND target = Table().focus ? Table().focus : Table().active;
  if (!FindWindow(target)) return;

  // F10 and keys struck with Alt (but not Ctrl+Alt) are system keys; a release counts with the
  // Alt state from before it, so that releasing Alt itself is a system key too.
  const bool alt = down ? s.down[VK_MENU] : altBefore;
  const bool system = messageKey == VK_F10 || (alt && !s.down[VK_CONTROL]);
  LPARAM lParam = kRepeatCountOne;
  if (alt) lParam |= kContextAltDown;
  if (!down || wasDown || repeat) lParam |= kPreviouslyDown;
  if (!down) lParam |= kReleased;
  const UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  PostInputMessage(target, message, static_cast<WPARAM>(messageKey), lParam);
}

void ButtonEvent(int virtualButton, bool down, POINT screen) {
  if (virtualButton != VK_LBUTTON && virtualButton != VK_RBUTTON && virtualButton != VK_MBUTTON) return;
  CursorEvent(screen);
  InputState& s = State();
  SetKey(virtualButton, down);

  WindowTable& table = Table();
  HWND target = FindWindow(table.capture) ? table.capture : nullptr;
  if (!target) {
    bool disabledHit = false;
    target = WindowAtPoint(screen, &disabledHit);
  }
  if (!s.down[VK_LBUTTON] && !s.down[VK_RBUTTON] && !s.down[VK_MBUTTON]) {
    table.capture = nullptr;
  } else if (down && target) {
    table.capture = target;
  }
  if (!target) return;
  if (down) ActivateWindow(TopLevelOf(target));
  if (!FindWindow(target)) return;
  PostInputMessage(target, ButtonMessage(virtualButton, down), MouseKeyFlags(), ClientPoint(target, screen));
}

void ButtonStateEvent(int virtualButton, bool down) {
  if (virtualButton != VK_LBUTTON && virtualButton != VK_RBUTTON && virtualButton != VK_MBUTTON) return;
  InputState& s = State();
  SetKey(virtualButton, down);
  if (!s.down[VK_LBUTTON] && !s.down[VK_RBUTTON] && !s.down[VK_MBUTTON]) Table().capture = nullptr;
}

void CursorEvent(POINT screen) {
  InputState& s = State();
  if (screen.x == s.cursor.x && screen.y == s.cursor.y) return;
  s.cursor = screen;
  HWND target = FindWindow(Table().capture) ? Table().capture : nullptr;
  if (!target) {
    bool disabledHit = false;
    target = WindowAtPoint(screen, &disabledHit);
  }
  if (target) PostInputMessage(target, WM_MOUSEMOVE, MouseKeyFlags(), ClientPoint(target, screen));
}

void CloseRequest(HWND hwnd) {
  if (FindWindow(hwnd)) PostInputMessage(hwnd, WM_CLOSE, 0, 0);
}

}  // namespace win32::input

// Bit 15: down now. Bit 0: pressed since the previous query of this key (which this query clears).
SHORT GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey >= 256) return 0;
  backend::Active().PumpEvents();
  InputState& s = State();
  unsigned value = (s.down[virtualKey] ? 0x8000u : 0u) | (s.pressedSinceQuery[virtualKey] ? 1u : 0u);
  s.pressedSinceQuery[virtualKey] = false;
  return static_cast<SHORT>(static_cast<uint16_t>(value));
}

// Bit 15: down. Bit 0: toggled (Caps Lock on, and so on). The state is the current one, not the
// one as of the last message retrieved.
SHORT GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey >= 256) return 0;
  const InputState& s = State();
  unsigned value = (s.down[virtualKey] ? 0x8000u : 0u) | (s.toggled[virtualKey] ? 1u : 0u);
  return static_cast<SHORT>(static_cast<uint16_t>(value));
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  return backend::Active().CursorPos(point) ? TRUE : FALSE;
}
