// The keyboard table of the SDL2 window system, checked as one table. SDL scancodes are the USB HID
// usage ids of the keys, so the numbers here come from that published table.
#include <gtest/gtest.h>

#include "platform/win32/backend/sdl_keymap.h"
#include "platform/win32/win32.h"

namespace {

// A virtualKey of 0 means that the scancode has no mapping.
struct Key {
  int usage;
  int virtualKey;
  const char* name;
};

// Long runs appear here by their ends only: F13 to F24 go from usage 104 to 115 and from code 0x7C
// to 0x87, eleven steps in both. Return and keypad Enter share VK_RETURN, while Shift, Control and
// Alt expect separate left and right codes. The last row holds inputs that must give 0 instead of
// indexing outside the table.
constexpr Key kKeyboard[] = {
    {4, 'A', "A"},           {29, 'Z', "Z"},          {16, 'M', "M"},
    {30, '1', "1"},          {38, '9', "9"},          {39, '0', "0"},
    {40, VK_RETURN, "Return"}, {41, VK_ESCAPE, "Escape"}, {42, VK_BACK, "Backspace"},
    {43, VK_TAB, "Tab"},     {44, VK_SPACE, "Space"}, {45, VK_OEM_MINUS, "-"},
    {46, VK_OEM_PLUS, "="},  {47, VK_OEM_4, "["},     {48, VK_OEM_6, "]"},
    {49, VK_OEM_5, "\\"},    {51, VK_OEM_1, ";"},     {52, VK_OEM_7, "'"},
    {53, VK_OEM_3, "`"},     {54, VK_OEM_COMMA, ","}, {55, VK_OEM_PERIOD, "."},
    {56, VK_OEM_2, "/"},     {57, VK_CAPITAL, "CapsLock"},
    {58, VK_F1, "F1"},       {67, VK_F10, "F10"},     {68, VK_F11, "F11"},
    {69, VK_F12, "F12"},     {104, 0x7C, "F13"},      {115, 0x87, "F24"},
    {70, VK_SNAPSHOT, "PrintScreen"}, {71, VK_SCROLL, "ScrollLock"}, {72, VK_PAUSE, "Pause"},
    {73, VK_INSERT, "Insert"}, {74, VK_HOME, "Home"},  {75, VK_PRIOR, "PageUp"},
    {76, VK_DELETE, "Delete"}, {77, VK_END, "End"},    {78, VK_NEXT, "PageDown"},
    {79, VK_RIGHT, "Right"}, {80, VK_LEFT, "Left"},   {81, VK_DOWN, "Down"},
    {82, VK_UP, "Up"},       {83, VK_NUMLOCK, "NumLock"}, {84, VK_DIVIDE, "KP /"},
    {85, VK_MULTIPLY, "KP *"}, {86, VK_SUBTRACT, "KP -"}, {87, VK_ADD, "KP +"},
    {88, VK_RETURN, "KP Enter"}, {89, VK_NUMPAD1, "KP 1"}, {97, VK_NUMPAD9, "KP 9"},
    {98, VK_NUMPAD0, "KP 0"}, {99, VK_DECIMAL, "KP ."}, {100, VK_OEM_102, "Non-US \\"},
    {101, VK_APPS, "Application"},
    {224, VK_LCONTROL, "LCtrl"}, {225, VK_LSHIFT, "LShift"}, {226, VK_LMENU, "LAlt"},
    {227, VK_LWIN, "LGUI"},  {228, VK_RCONTROL, "RCtrl"}, {229, VK_RSHIFT, "RShift"},
    {230, VK_RMENU, "RAlt"}, {231, VK_RWIN, "RGUI"},
    {0, 0, "unknown"},       {-1, 0, "negative"},    {1000, 0, "past the table"},
};

TEST(SdlKeymapTest, EveryKeyHasItsVirtualKeyCode) {
  for (const Key& key : kKeyboard) {
    // EXPECT keeps the loop going, so one run names every key that is wrong.
    EXPECT_EQ(win32::sdl::VirtualKeyFromScancode(key.usage), key.virtualKey) << key.name;
  }
}

// The digit loop stops at 9 because the HID order puts 0 after 9, at usage 39, while the character
// '0' comes before '1'; the table above covers that key. The function key loop ends at F12, usage
// 69, since F13 resumes at 104.
TEST(SdlKeymapTest, LetterAndDigitRunsAreContiguous) {
  for (int i = 0; i < 26; ++i) EXPECT_EQ(win32::sdl::VirtualKeyFromScancode(4 + i), 'A' + i);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(win32::sdl::VirtualKeyFromScancode(30 + i), '1' + i);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(win32::sdl::VirtualKeyFromScancode(58 + i), VK_F1 + i);
}

}  // namespace
