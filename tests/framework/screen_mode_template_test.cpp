// Resource 101 as the dialog manager finds it: the style word, the font, the tab and group
// structure and the grid of level buttons.
#include <gtest/gtest.h>

#include <string>

#include "framework/framework.h"
#include "framework/screen_mode_dialog.h"
#include "platform/win32/dialog/dialog_template.h"

namespace {

const win32::DialogItemTemplate* Item(const win32::DialogTemplate& t, int id) {
  for (int i = 0; i < t.itemCount; ++i) {
    if (t.items[i].id == static_cast<WORD>(id)) return &t.items[i];
  }
  return nullptr;
}

TEST(ScreenModeTemplate, DialogPropertiesAndFont) {
  // Calling the procedure links the template's translation unit, as Framework::Create does;
  // a message it does not handle goes to default dialog handling.
  EXPECT_EQ(ScreenModeDialogProc(nullptr, WM_NULL, 0, 0), FALSE);
  const win32::DialogTemplate* t = win32::FindDialogResource(MAKEINTRESOURCEA(kScreenModeDialogId));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->style, 0x80C80AC4u);
  EXPECT_EQ(t->exStyle, 0u);
  EXPECT_EQ(t->x, 0);
  EXPECT_EQ(t->y, 0);
  EXPECT_EQ(t->cx, 231);
  EXPECT_EQ(t->cy, 186);
  EXPECT_EQ(std::string(t->caption), "Select Screen Mode");
  EXPECT_EQ(t->pointSize, 8);
  EXPECT_EQ(std::string(t->typeface), "MS Sans Serif");
  ASSERT_EQ(t->itemCount, 22);
}

TEST(ScreenModeTemplate, EveryControlIsAVisibleChildButtonAndGroupsStartWhereTheyShould) {
  const win32::DialogTemplate* t = win32::FindDialogResource(MAKEINTRESOURCEA(kScreenModeDialogId));
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < t->itemCount; ++i) {
    const win32::DialogItemTemplate& item = t->items[i];
    SCOPED_TRACE(item.id);
    EXPECT_EQ(item.classAtom, win32::kButtonClassAtom);
    EXPECT_EQ(item.style & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(item.exStyle, 0u);
    bool groupStart = item.id == IDOK || item.id == kIdResolution640 || item.id == kIdFullscreen ||
                      item.id == kIdLevelNone;
    EXPECT_EQ((item.style & WS_GROUP) != 0, groupStart);
    EXPECT_EQ((item.style & WS_TABSTOP) != 0, item.id == IDOK || item.id == kIdFullscreen);
  }
  // Tab order: OK first, then the resolutions, the check box, the group box, the levels.
  EXPECT_EQ(t->items[0].id, IDOK);
  EXPECT_EQ(t->items[0].style & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
  EXPECT_EQ(t->items[4].id, kIdFullscreen);
  EXPECT_EQ(t->items[4].style & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX));
  EXPECT_EQ(t->items[5].id, static_cast<WORD>(-1));
  EXPECT_EQ(t->items[5].style & BS_TYPEMASK, static_cast<DWORD>(BS_GROUPBOX));
  EXPECT_EQ(std::string(t->items[5].caption), "Antialiasing");
}

TEST(ScreenModeTemplate, LevelButtonsRunDownFourColumnsOfFour) {
  const win32::DialogTemplate* t = win32::FindDialogResource(MAKEINTRESOURCEA(kScreenModeDialogId));
  ASSERT_NE(t, nullptr);
  for (int slot = 0; slot < 16; ++slot) {
    int id = kIdLevelNone + slot;  // "None", then 2x .. 16x
    const win32::DialogItemTemplate* item = Item(*t, id);
    ASSERT_NE(item, nullptr) << id;
    EXPECT_EQ(t->items + 6 + slot, item) << id;
    EXPECT_EQ(item->style & BS_TYPEMASK, static_cast<DWORD>(BS_AUTORADIOBUTTON));
    EXPECT_EQ(item->x, 25 + 50 * (slot / 4)) << id;
    EXPECT_EQ(item->y, 107 + 16 * (slot % 4)) << id;
    EXPECT_EQ(item->cx, 35);
    EXPECT_EQ(item->cy, 11);
    std::string caption = slot == 0 ? "None" : std::to_string(slot + 1) + "x";
    EXPECT_EQ(std::string(item->caption), caption);
  }
}

}  // namespace
