// A small dialog template and a recording dialog procedure, run modally under the headless window
// system (through the test decorator, which can refuse the dialog's window) with a script of steps: each time the dialog's loop goes idle the next step runs (it
// injects input or checks state); when the steps run out the dialog is ended with kScriptEnd.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/win32/dialog/dialog_template.h"
#include "platform/win32/headless/headless.h"
#include "platform/win32/win32.h"
#include "tests/support/win32/window_system_decorator.h"

namespace dialog_test {

// Control ids of the test template.
enum : int {
  kRadioA = 201,  // auto radio group A..D, WS_GROUP on A
  kRadioB = 202,
  kRadioC = 203,
  kRadioD = 204,
  kCheck = 301,     // auto check box, WS_GROUP | WS_TABSTOP
  kPush = 401,      // push button, WS_GROUP | WS_TABSTOP
  kDisabled = 402,  // auto check box created disabled, WS_TABSTOP
};
constexpr WORD kTemplateId = 900;
constexpr WORD kNoFontTemplateId = 901;  // the same controls, no DS_SETFONT, not centred
constexpr WORD kBadClassTemplateId = 902;
constexpr WORD kNoItemsTemplateId = 903;  // claims controls but has none
constexpr INT_PTR kScriptEnd = 999;
constexpr INT_PTR kOkResult = 77;
// A message the procedure answers with 99 through DWLP_MSGRESULT.
constexpr UINT kMsgResultProbe = WM_USER + 5;

struct Command {
  int id;
  int code;
  HWND control;
  bool operator==(const Command&) const = default;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the dialog; the steps run one per idle pass. Returns DialogBoxParamA's result.
  INT_PTR Run(std::vector<std::function<void()>> steps, WORD templateId = kTemplateId, LPARAM init = 0);

  HWND Item(int id) const { return GetDlgItem(dialog, id); }
  // Clicks the middle of a control with the left button.
  void ClickItem(int id);
  void Press(int virtualKey);  // down and up
  std::vector<Command> Commands() const;

  win32test::WindowSystemDecorator* system = nullptr;  // installed by SetUp

  // Set by the procedure.
  HWND dialog = nullptr;
  int initDialogCount = 0;
  WPARAM initWParam = 0;
  LPARAM initLParam = 0;
  std::vector<UINT> messages;     // every message the procedure saw, in order
  std::vector<MSG> commandLog;    // WM_COMMAND only

  // Configures the procedure.
  std::function<void(HWND)> onInit;  // runs inside WM_INITDIALOG
  BOOL initResult = TRUE;
  bool endOnOk = true;  // IDOK ends the dialog with kOkResult

  static DialogTest* current;
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  std::vector<std::function<void()>> steps_;
  size_t nextStep_ = 0;
};

}  // namespace dialog_test
