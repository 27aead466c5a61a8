// What the dialog procedure receives and what the button controls do with clicks.
#include <gtest/gtest.h>

#include "tests/platform/win32/dialog/dialog_fixture.h"

namespace dialog_test {
namespace {

// Drives the modal dialog with scripted clicks, keys and sent messages, then checks what the
// fixture's procedure recorded and what state the buttons are in. Injected input is checked one
// step later, once the dialog's loop has had a pass to process it, whereas a message sent with
// SendMessageA has acted by the time the call returns and can be checked in the same step.
// Controls exist only while the dialog runs, so their handles are fetched inside the steps, and
// checks after Run work on recorded values. The tests of early ending and of failure call
// DialogBoxParamA directly, without a script.
TEST_F(DialogTest, InitDialogFirstThenClickedCommandsAndOkEnds) {
  HWND radioB = nullptr;
  HWND ok = nullptr;
  const INT_PTR result = Run(
      {[&] {
         radioB = Item(kRadioB);
         // Stored now because the control can no longer be looked up after Run; later the handle
         // is only compared as a value.
         ok = Item(IDOK);
         ClickItem(kRadioB);
       },
       [&] { ClickItem(IDOK); }},
      kTemplateId, 0x1234);
  EXPECT_EQ(result, kOkResult);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(initDialogCount, 1);
  EXPECT_EQ(initLParam, 0x1234);
  EXPECT_EQ(reinterpret_cast<HWND>(initWParam), ok);  // the first tab stop
  // Command compares id, code and control together, so this also pins which window each
  // notification names as its sender.
  const std::vector<Command> expected = {{kRadioB, BN_CLICKED, radioB}, {IDOK, BN_CLICKED, ok}};
  EXPECT_EQ(Commands(), expected);
  // The dialog is gone once DialogBoxParamA returns.
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(win32::headless::TopLevelWindows().empty());
}

TEST_F(DialogTest, AutoRadioClickChecksItAndClearsItsGroupOnly) {
  // Alpha starts checked so that the click on Gamma has something to clear. Check starts checked
  // so that clearing beyond the end of the radio group would show.
  onInit = [](HWND d) {
    CheckRadioButton(d, kRadioA, kRadioD, kRadioA);
    CheckDlgButton(d, kCheck, BST_CHECKED);
  };
  Run({[&] {
         EXPECT_EQ(IsDlgButtonChecked(dialog, kRadioA), static_cast<UINT>(BST_CHECKED));
         ClickItem(kRadioC);
       },
       [&] {
         EXPECT_EQ(IsDlgButtonChecked(dialog, kRadioA), static_cast<UINT>(BST_UNCHECKED));
         EXPECT_EQ(IsDlgButtonChecked(dialog, kRadioB), static_cast<UINT>(BST_UNCHECKED));
         EXPECT_EQ(IsDlgButtonChecked(dialog, kRadioC), static_cast<UINT>(BST_CHECKED));
         EXPECT_EQ(IsDlgButtonChecked(dialog, kRadioD), static_cast<UINT>(BST_UNCHECKED));
         EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), static_cast<UINT>(BST_CHECKED));  // another group
         // The checked radio button is its group's tab stop.
         EXPECT_TRUE(GetWindowLongA(Item(kRadioC), GWL_STYLE) & WS_TABSTOP);
         EXPECT_FALSE(GetWindowLongA(Item(kRadioA), GWL_STYLE) & WS_TABSTOP);
         // Clicking the checked one again keeps it checked and still notifies.
         ClickItem(kRadioC);
       },
       [&] { EXPECT_EQ(IsDlgButtonChecked(dialog, kRadioC), static_cast<UINT>(BST_CHECKED)); }});
  // Only the two clicks notify; CheckRadioButton and CheckDlgButton in onInit add nothing. Entry 1
  // is the click on the button that was already checked.
  ASSERT_EQ(Commands().size(), 2u);
  EXPECT_EQ(Commands()[1].id, kRadioC);
}

TEST_F(DialogTest, AutoCheckBoxTogglesOnEachClick) {
  std::vector<UINT> seen;
  Run({[&] { ClickItem(kCheck); },
       [&] {
         // Read before the second click is injected, so it holds the result of the first:
         // unchecked to checked here, then back to unchecked in the last step.
         seen.push_back(IsDlgButtonChecked(dialog, kCheck));
         ClickItem(kCheck);
       },
       [&] { seen.push_back(IsDlgButtonChecked(dialog, kCheck)); }});
  EXPECT_EQ(seen, (std::vector<UINT>{BST_CHECKED, BST_UNCHECKED}));
  ASSERT_EQ(Commands().size(), 2u);
  EXPECT_EQ(Commands()[0].id, kCheck);
  EXPECT_EQ(Commands()[0].code, BN_CLICKED);
}

TEST_F(DialogTest, DisabledControlsIgnoreClicksAndBmClick) {
  // Gamma is disabled at run time and kDisabled by its template, so both ways of being disabled
  // are covered.
  onInit = [](HWND d) { EnableWindow(GetDlgItem(d, kRadioC), FALSE); };
  Run({[&] { ClickItem(kRadioC); },
       [&] { ClickItem(kDisabled); },
       [&] {
         // BM_CLICK goes straight to the control without passing through mouse input, so the
         // button itself has to refuse it.
         SendDlgItemMessageA(dialog, kRadioC, BM_CLICK, 0, 0);
         EXPECT_EQ(IsDlgButtonChecked(dialog, kRadioC), static_cast<UINT>(BST_UNCHECKED));
         EXPECT_EQ(IsDlgButtonChecked(dialog, kDisabled), static_cast<UINT>(BST_UNCHECKED));
         // Enabled again, it answers.
         EnableWindow(Item(kRadioC), TRUE);
         ClickItem(kRadioC);
       },
       [&] { EXPECT_EQ(IsDlgButtonChecked(dialog, kRadioC), static_cast<UINT>(BST_CHECKED)); }});
  // The two clicks and the BM_CLICK made while disabled leave no command, not even a late one
  // after enabling; the single entry is the final click.
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].id, kRadioC);
}

TEST_F(DialogTest, PressReleasedOutsideTheButtonIsNoClick) {
  Run({[&] {
         RECT rect{};
         GetWindowRect(Item(kPush), &rect);
         win32::headless::MoveCursor(rect.left + 3, rect.top + 3);
         win32::headless::ButtonDown(VK_LBUTTON);
       },
       [&] {
         // Proves that the press reached the button. Without this, the empty command list at the
         // end would also pass if the press had missed.
         EXPECT_TRUE(SendDlgItemMessageA(dialog, kPush, BM_GETSTATE, 0, 0) & BST_PUSHED);
         RECT rect{};
         GetWindowRect(Item(kPush), &rect);
         // The release lands 40 pixels beyond the lower right corner, yet the button must still
         // learn of it, or it would stay pushed in the last step.
         win32::headless::MoveCursor(rect.right + 40, rect.bottom + 40);
         win32::headless::ButtonUp(VK_LBUTTON);
       },
       [&] { EXPECT_FALSE(SendDlgItemMessageA(dialog, kPush, BM_GETSTATE, 0, 0) & BST_PUSHED); }});
  EXPECT_TRUE(Commands().empty());
}

TEST_F(DialogTest, ButtonMessages) {
  // One step is enough because every action here is a sent message.
  Run({[&] {
    HWND check = Item(kCheck);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    // A two-state box has no third state.
    SendMessageA(check, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    // BM_CLICK clicks: it toggles and notifies. BM_SETCHECK does not notify.
    SendMessageA(check, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The pushed state is separate from the check mark: BM_SETSTATE changes only what BM_GETSTATE
    // reports as BST_PUSHED and sends no command.
    SendMessageA(check, BM_SETSTATE, TRUE, 0);
    EXPECT_TRUE(SendMessageA(check, BM_GETSTATE, 0, 0) & BST_PUSHED);
    SendMessageA(check, BM_SETSTATE, FALSE, 0);
    EXPECT_FALSE(SendMessageA(check, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // A push button and a group box have no check.
    SendDlgItemMessageA(dialog, kPush, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kPush), 0u);
    // The dialog keyboard relies on these codes to tell the default button from other push buttons
    // and to recognise radio buttons.
    EXPECT_EQ(SendMessageA(Item(kPush), WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    EXPECT_EQ(SendMessageA(Item(IDOK), WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(SendMessageA(Item(kRadioA), WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_RADIOBUTTON);
  }});
  // The one command comes from BM_CLICK; the three BM_SETCHECK and two BM_SETSTATE messages add
  // none.
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].id, kCheck);
}

TEST_F(DialogTest, ItemLookups) {
  Run({[&] {
    HWND ok = Item(IDOK);
    // A failed ASSERT inside a lambda returns from this step only; the dialog still runs on to the
    // end of its script.
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(GetParent(ok), dialog);
    EXPECT_EQ(GetDlgCtrlID(ok), IDOK);
    EXPECT_EQ(GetDlgCtrlID(Item(kRadioD)), kRadioD);
    EXPECT_EQ(GetDlgItem(dialog, 12345), nullptr);
    EXPECT_EQ(GetDlgItem(nullptr, IDOK), nullptr);
    EXPECT_EQ(GetDlgCtrlID(dialog), 0);  // a top-level window has no id
    EXPECT_NE(GetDlgItem(dialog, -1), nullptr);  // the group box, id 0xFFFF
    // An unknown id or a null dialog gives zero or FALSE from each of these helpers.
    EXPECT_EQ(IsDlgButtonChecked(dialog, 12345), 0u);
    EXPECT_FALSE(CheckDlgButton(dialog, 12345, BST_CHECKED));
    EXPECT_FALSE(CheckRadioButton(nullptr, 1, 2, 1));
    EXPECT_EQ(SendDlgItemMessageA(dialog, 12345, BM_GETCHECK, 0, 0), 0);
    char caption[32] = {};
    GetWindowTextA(Item(kRadioB), caption, sizeof caption);
    EXPECT_STREQ(caption, "Beta");
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Test Dialog");
    EXPECT_FALSE(IsWindowEnabled(Item(kDisabled)));
  }});
}

TEST_F(DialogTest, EscapeAndCloseBoxAreCancelAndTheDialogStays) {
  HWND closedDialog = nullptr;
  // Three routes lead to the same command: the Escape key, the window system's close request and
  // SC_CLOSE. The empty last step gives the loop another pass before the script ends the dialog,
  // so a command still waiting in the queue would arrive.
  Run({[&] { Press(VK_ESCAPE); },
       [&] {
         closedDialog = dialog;
         win32::headless::RequestClose(dialog);
       },
       [&] {
         EXPECT_TRUE(IsWindow(closedDialog));  // the procedure did not end it
         SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
       },
       [] {}});
  // The control is null in all three because no button sent the command.
  const std::vector<Command> expected = {
      {IDCANCEL, BN_CLICKED, nullptr}, {IDCANCEL, BN_CLICKED, nullptr}, {IDCANCEL, BN_CLICKED, nullptr}};
  EXPECT_EQ(Commands(), expected);
}

TEST_F(DialogTest, EndDialogResultAndEndingDuringInit) {
  // The value given to EndDialog comes back instead of kScriptEnd, as the dialog ends before the
  // script runs out.
  EXPECT_EQ(Run({[&] { EndDialog(dialog, 4242); }}), 4242);
  // Ended inside WM_INITDIALOG: never shown, the result comes back.
  onInit = [](HWND d) { EndDialog(d, 5); };
  messages.clear();
  int idleCalls = 0;
  // Counts idle passes in place of a script; zero shows that the modal loop never went idle for a
  // dialog ended during its initialisation.
  win32::headless::SetIdleHandler([&] { ++idleCalls; });
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTemplateId), nullptr, &DialogTest::Proc, 0), 5);
  EXPECT_EQ(idleCalls, 0);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(EndDialog(dialog, 1));  // no longer a dialog
  EXPECT_FALSE(EndDialog(nullptr, 1));
}

TEST_F(DialogTest, QuitInsideTheLoopIsPostedAgainAndEndsTheDialog) {
  const INT_PTR result = Run({[] { PostQuitMessage(7); }, [] { ADD_FAILURE() << "the dialog kept running"; }});
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(win32::headless::TopLevelWindows().empty());
  MSG msg{};
  // The dialog's loop consumes WM_QUIT, so it has to post it again for the outer message loop to
  // see it, with the exit code 7 intact. PM_REMOVE takes it out of the queue here.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(DialogTest, FailuresGiveMinusOne) {
  // In turn: an id with no template, a name instead of an id, a null template, a control class
  // that cannot be created, and a template that claims controls but has none.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(4711), nullptr, &DialogTest::Proc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(nullptr, "NAMED", nullptr, &DialogTest::Proc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(nullptr, nullptr, nullptr, &DialogTest::Proc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kBadClassTemplateId), nullptr, &DialogTest::Proc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kNoItemsTemplateId), nullptr, &DialogTest::Proc, 0), -1);
  // A window system that will not make the dialog's window.
  system->Fail("CreateWindow", "Test Dialog");
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTemplateId), nullptr, &DialogTest::Proc, 0), -1);
  // Lifted so that the last call gets its window and fails for lack of input, not for the refused
  // window.
  system->ClearFailures();
  // Checked before the last call, since that one does get as far as running the dialog. None of
  // the failures above reached WM_INITDIALOG.
  EXPECT_EQ(initDialogCount, 0);
  EXPECT_TRUE(win32::headless::TopLevelWindows().empty());
  // Without any input script the loop cannot go on and the dialog fails rather than hang.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTemplateId), nullptr, &DialogTest::Proc, 0), -1);
  EXPECT_TRUE(win32::headless::TopLevelWindows().empty());
}

TEST_F(DialogTest, HandledMessagesAnswerWithMsgResultOthersGetTheDefault) {
  // A dialog procedure's own return value mostly says whether it handled the message, so the real
  // answer travels through DWLP_MSGRESULT: the sender gets 99, not TRUE. The DM_GETDEFID answer
  // packs the button id in the low word and DC_HASDEFID in the high word.
  Run({[&] {
    // The procedure answers kMsgResultProbe through DWLP_MSGRESULT.
    EXPECT_EQ(SendMessageA(dialog, kMsgResultProbe, 0, 0), 99);
    // It leaves DM_GETDEFID to the default handling: the default push button.
    EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  }});
}

// DWLP_USER is the procedure's own (where it keeps what its initialisation value points at): empty
// when the dialog starts and apart from the message result and the procedure.
TEST_F(DialogTest, UserDataIsTheProceduresOwn) {
  // Starts at -1 so that the 0 expected at the end proves the slot was really read during
  // initialisation.
  LONG_PTR atInit = -1;
  onInit = [&](HWND d) {
    atInit = GetWindowLongPtrA(d, DWLP_USER);
    SetWindowLongPtrA(d, DWLP_USER, 0x5EED);
  };
  Run({[&] {
    // Sent before the slot is read back: answering it writes DWLP_MSGRESULT, which must leave both
    // the stored 0x5EED and the procedure's address untouched.
    EXPECT_EQ(SendMessageA(dialog, kMsgResultProbe, 0, 0), 99);  // through DWLP_MSGRESULT
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_USER), 0x5EED);
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&DialogTest::Proc));
  }});
  EXPECT_EQ(atInit, 0);
}

}  // namespace
}  // namespace dialog_test
