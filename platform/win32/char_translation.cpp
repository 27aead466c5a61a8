// The characters of key-downs, for TranslateMessage: a US keyboard layout.
#include "platform/win32/input_state.h"

namespace win32 {

namespace {

struct ShiftedPair {
  int virtualKey;
  char plain;
  char shifted;
};

// Punctuation keys of the US layout.
constexpr ShiftedPair kPunctuation[] = {
    {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},  {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},     {VK_OEM_5, '\\', '|'},
    {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},    {VK_OEM_102, '\\', '|'},
};

// Indexed by the digit itself, so it starts with the character of Shift+0; Shift+2 takes index 2,
// '@'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

// Returns 0 for a key without a character. The modifiers are those of the input state at the time
// of the call.
char CharacterForKey(int vk) {
  const bool shift = KeyIsDown(VK_SHIFT);
  const bool ctrl = KeyIsDown(VK_CONTROL);
  const bool alt = KeyIsDown(VK_MENU);
  if (ctrl && alt) return 0;  // no AltGr characters on this layout

  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return static_cast<char>(vk - 'A' + 1);  // Ctrl+A is 0x01
    // Shift and Caps Lock cancel each other: with both on, the A key gives 'a'.
    const bool upper = shift != KeyIsToggled(VK_CAPITAL);
    return static_cast<char>(upper ? vk : vk - 'A' + 'a');
  }
  // Past this point Ctrl suppresses everything, so Ctrl with Enter or a digit gives no character.
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : static_cast<char>(vk);
  // Shift is not consulted for the number pad.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<char>('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: break;
  }
  for (const ShiftedPair& pair : kPunctuation) {
    // The first entry with the key decides, so each key needs just one row.
    if (pair.virtualKey == vk) return shift ? pair.shifted : pair.plain;
  }
  return 0;
}

}  // namespace win32
