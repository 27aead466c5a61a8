// The dialog keyboard: Tab order, arrows in a group, Space, Enter and the focus they move.
#include <gtest/gtest.h>

#include "tests/platform/win32/dialog/dialog_fixture.h"

namespace dialog_test {
namespace {

using win32::headless::KeyDown;
using win32::headless::KeyUp;

class DialogKeyboardTest : public DialogTest {
 protected:
  // The id of the focused control, 0 for none.
  int FocusId() const { return GetFocus() ? GetDlgCtrlID(GetFocus()) : 0; }
};

TEST_F(DialogKeyboardTest, FocusStartsOnTheFirstTabStop) {
  int focus = 0;
  Run({[&] { focus = FocusId(); }});
  EXPECT_EQ(focus, IDOK);
}

TEST_F(DialogKeyboardTest, TabVisitsTabStopsCheckedRadioAndSkipsDisabled) {
  onInit = [](HWND d) { CheckRadioButton(d, kRadioA, kRadioD, kRadioB); };
  std::vector<int> forward;
  std::vector<int> backward;
  std::vector<std::function<void()>> steps;
  for (int i = 0; i < 4; ++i) {
    steps.push_back([&] { Press(VK_TAB); });
    steps.push_back([&] { forward.push_back(FocusId()); });
  }
  steps.push_back([&] { KeyDown(VK_SHIFT); });
  for (int i = 0; i < 4; ++i) {
    steps.push_back([&] { Press(VK_TAB); });
    steps.push_back([&] { backward.push_back(FocusId()); });
  }
  steps.push_back([&] { KeyUp(VK_SHIFT); });
  Run(steps);
  // OK -> the group's checked radio button -> Check -> Push -> (Disabled skipped) OK.
  EXPECT_EQ(forward, (std::vector<int>{kRadioB, kCheck, kPush, IDOK}));
  EXPECT_EQ(backward, (std::vector<int>{kPush, kCheck, kRadioB, IDOK}));
  EXPECT_TRUE(Commands().empty());  // moving the focus clicks nothing
}

TEST_F(DialogKeyboardTest, RadioGroupWithoutACheckedButtonIsNoTabStop) {
  std::vector<int> order;
  Run({[&] { Press(VK_TAB); }, [&] { order.push_back(FocusId()); }, [&] { Press(VK_TAB); },
       [&] { order.push_back(FocusId()); }});
  EXPECT_EQ(order, (std::vector<int>{kCheck, kPush}));
}

TEST_F(DialogKeyboardTest, ArrowsMoveAndSelectWithinTheGroupSkippingDisabled) {
  onInit = [](HWND d) {
    CheckRadioButton(d, kRadioA, kRadioD, kRadioA);
    EnableWindow(GetDlgItem(d, kRadioC), FALSE);
  };
  std::vector<int> focus;
  std::vector<std::function<void()>> steps = {[&] { Press(VK_TAB); }};  // onto Alpha
  for (int key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_UP, VK_LEFT, VK_RIGHT}) {
    steps.push_back([&, key] { Press(key); });
    steps.push_back([&] {
      focus.push_back(FocusId());
      EXPECT_EQ(IsDlgButtonChecked(dialog, FocusId()), static_cast<UINT>(BST_CHECKED));
    });
  }
  Run(steps);
  // Alpha -> Beta -> Delta (Gamma disabled) -> Alpha (wraps) -> Delta -> Beta -> Delta.
  EXPECT_EQ(focus, (std::vector<int>{kRadioB, kRadioD, kRadioA, kRadioD, kRadioB, kRadioD}));
  ASSERT_EQ(Commands().size(), focus.size());
  for (size_t i = 0; i < focus.size(); ++i) {
    EXPECT_EQ(Commands()[i].id, focus[i]);
    EXPECT_EQ(Commands()[i].code, BN_CLICKED);
  }
}

TEST_F(DialogKeyboardTest, ArrowsDoNotLandOnAGroupBox) {
  int focus = 0;
  Run({[&] { Press(VK_TAB); },  // no radio checked: Check is the next tab stop
       [&] { Press(VK_DOWN); }, [&] { focus = FocusId(); }});
  EXPECT_EQ(focus, kCheck);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(DialogKeyboardTest, SpacePressesTheFocusedButtonOnRelease) {
  UINT checkedWhileDown = 99;
  HWND push = nullptr;
  Run({[&] {
         push = Item(kPush);
         Press(VK_TAB);  // Check
       },
       [&] { KeyDown(VK_SPACE); },
       [&] {
         checkedWhileDown = IsDlgButtonChecked(dialog, kCheck);
         EXPECT_TRUE(SendDlgItemMessageA(dialog, kCheck, BM_GETSTATE, 0, 0) & BST_PUSHED);
         KeyUp(VK_SPACE);
       },
       [&] { EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), static_cast<UINT>(BST_CHECKED)); },
       [&] { Press(VK_TAB); },  // Push
       [&] { Press(VK_SPACE); }});
  EXPECT_EQ(checkedWhileDown, static_cast<UINT>(BST_UNCHECKED));
  ASSERT_EQ(Commands().size(), 2u);
  EXPECT_EQ(Commands()[0].id, kCheck);
  EXPECT_EQ(Commands()[1].id, kPush);
  EXPECT_EQ(Commands()[1].control, push);
}

TEST_F(DialogKeyboardTest, EnterPressesTheDefaultButtonOrTheFocusedPushButton) {
  HWND ok = nullptr;
  HWND push = nullptr;
  endOnOk = false;
  Run({[&] {
         ok = Item(IDOK);
         push = Item(kPush);
         Press(VK_TAB);  // Check
       },
       [&] { Press(VK_RETURN); },  // the default button, OK
       [&] { Press(VK_TAB); },     // Push
       [&] { Press(VK_RETURN); }});
  ASSERT_EQ(Commands().size(), 2u);
  EXPECT_EQ(Commands()[0].id, IDOK);
  EXPECT_EQ(Commands()[0].code, BN_CLICKED);
  EXPECT_EQ(Commands()[0].control, ok);
  EXPECT_EQ(Commands()[1].id, kPush);
  EXPECT_EQ(Commands()[1].control, push);
}

TEST_F(DialogKeyboardTest, EnterEndsTheDialogThroughOk) {
  EXPECT_EQ(Run({[&] { Press(VK_RETURN); }, [] { ADD_FAILURE() << "still open"; }}), kOkResult);
}

TEST_F(DialogKeyboardTest, DisabledDefaultButtonIgnoresEnter) {
  onInit = [](HWND d) { EnableWindow(GetDlgItem(d, IDOK), FALSE); };
  Run({[&] { Press(VK_RETURN); }});
  EXPECT_TRUE(Commands().empty());
}

TEST_F(DialogKeyboardTest, NextTabAndGroupItemWalks) {
  Run({[&] {
    HWND ok = Item(IDOK);
    // Without a start: the first (forwards) or the last (backwards) tab stop.
    EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), ok);
    EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, TRUE), Item(kPush));
    EXPECT_EQ(GetNextDlgTabItem(dialog, ok, FALSE), Item(kCheck));
    EXPECT_EQ(GetNextDlgTabItem(dialog, ok, TRUE), Item(kPush));
    // Within a group, wrapping at its ends.
    EXPECT_EQ(GetNextDlgGroupItem(dialog, Item(kRadioA), FALSE), Item(kRadioB));
    EXPECT_EQ(GetNextDlgGroupItem(dialog, Item(kRadioA), TRUE), Item(kRadioD));
    EXPECT_EQ(GetNextDlgGroupItem(dialog, Item(kRadioD), FALSE), Item(kRadioA));
    EXPECT_EQ(GetNextDlgGroupItem(dialog, Item(kRadioC), FALSE), Item(kRadioD));
    // A group of one: the control itself. The group box belongs to Check's group.
    EXPECT_EQ(GetNextDlgGroupItem(dialog, ok, FALSE), ok);
    EXPECT_EQ(GetDlgCtrlID(GetNextDlgGroupItem(dialog, Item(kCheck), FALSE)), 0xFFFF);
    // A control of another window is not in the dialog.
    EXPECT_EQ(GetNextDlgTabItem(dialog, dialog, FALSE), nullptr);
    EXPECT_EQ(GetNextDlgGroupItem(nullptr, ok, FALSE), nullptr);
  }});
}

}  // namespace
}  // namespace dialog_test
