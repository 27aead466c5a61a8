// Dialog units, placement and the sizes of the dialog and its controls. The dialog font, 8 point
// "MS Sans Serif", comes out as Liberation Sans at an 11 px em: base units 6 x 13.
#include <gtest/gtest.h>

#include "tests/platform/win32/dialog/dialog_fixture.h"

namespace dialog_test {
namespace {

RECT ClientRectOf(HWND hwnd) {
  RECT rect{};
  GetClientRect(hwnd, &rect);
  return rect;
}

RECT WindowRectOf(HWND hwnd) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  return rect;
}

// A control's rectangle relative to the dialog's client area.
RECT InDialog(HWND dialog, HWND control) {
  RECT rect = WindowRectOf(control);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  return {rect.left - origin.x, rect.top - origin.y, rect.right - origin.x, rect.bottom - origin.y};
}

void ExpectRect(const RECT& rect, LONG left, LONG top, LONG right, LONG bottom) {
  EXPECT_EQ(rect.left, left);
  EXPECT_EQ(rect.top, top);
  EXPECT_EQ(rect.right, right);
  EXPECT_EQ(rect.bottom, bottom);
}

TEST_F(DialogTest, DialogUnitsFromTheFontRoundedAsMulDiv) {
  Run({[&] {
    // 130 x 110 units: 130 * 6 / 4 = 195, 110 * 13 / 8 = 178.75 -> 179.
    ExpectRect(ClientRectOf(dialog), 0, 0, 195, 179);
    // OK at (10, 10) 50 x 14: (15, 16.25 -> 16), 75 x 22.75 -> 23.
    ExpectRect(InDialog(dialog, Item(IDOK)), 15, 16, 15 + 75, 16 + 23);
    // Delta at (70, 46) 50 x 10: (105, 74.75 -> 75), 75 x 16.25 -> 16.
    ExpectRect(InDialog(dialog, Item(kRadioD)), 105, 75, 105 + 75, 75 + 16);
  }});
}

TEST_F(DialogTest, CentredOnTheScreenWithACaptionedFrame) {
  Run({[&] {
    const RECT outer = WindowRectOf(dialog);
    const LONG width = outer.right - outer.left;
    const LONG height = outer.bottom - outer.top;
    EXPECT_EQ(outer.left, (1280 - width) / 2);
    EXPECT_EQ(outer.top, (1024 - height) / 2);
    // The frame around the client area is the captioned one the window system reports.
    RECT frame{0, 0, 195, 179};
    AdjustWindowRect(&frame, static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)), FALSE);
    EXPECT_EQ(width, frame.right - frame.left);
    EXPECT_EQ(height, frame.bottom - frame.top);
    EXPECT_GT(height - 179, width - 195);  // the caption is on top
    EXPECT_EQ(GetActiveWindow(), dialog);
    EXPECT_TRUE(IsWindowVisible(dialog));
  }});
}

TEST_F(DialogTest, CentredOnASmallScreenStaysOnIt) {
  win32::headless::ScreenConfig screen;
  screen.width = 160;
  screen.height = 120;
  win32::headless::Install(screen);
  Run({[&] {
    const RECT outer = WindowRectOf(dialog);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
  }});
}

TEST_F(DialogTest, WithoutDsCenterThePositionIsInDialogUnits) {
  Run({[&] {
        // No DS_SETFONT: the default dialog font, the same 8 point face here.
        ExpectRect(ClientRectOf(dialog), 0, 0, 195, 179);
        const RECT outer = WindowRectOf(dialog);
        EXPECT_EQ(outer.left, 20 * 6 / 4);
        EXPECT_EQ(outer.top, 16 * 13 / 8);
      }},
      kNoFontTemplateId);
}

TEST_F(DialogTest, ControlsAreChildWindowsWithTheTemplateStyles) {
  Run({[&] {
    HWND radio = Item(kRadioA);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(radio, GWL_STYLE));
    EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_AUTORADIOBUTTON));
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_TRUE(style & WS_GROUP);
    EXPECT_TRUE(IsWindowVisible(radio));
    EXPECT_EQ(win32::headless::TopLevelWindows().size(), 1u);  // the controls are no top-level windows
  }});
}

}  // namespace
}  // namespace dialog_test
