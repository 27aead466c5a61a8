/*
 * Runs modal dialogs from fixed in-memory templates under the headless window system and records
 * what their dialog procedure receives. A test passes a list of steps to Run, which installs an
 * idle handler and then blocks in DialogBoxParamA; each idle call performs one step, and the call
 * after the last one ends the dialog. The procedure is a static callback, so it finds the running
 * test through a static pointer that SetUp sets and TearDown clears. Messages and commands are
 * logged there for the test to inspect.
 */
#include "tests/platform/win32/dialog/dialog_fixture.h"

namespace dialog_test {
namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;

// x, y, cx, cy in dialog units; the order is the tab order.
const win32::DialogItemTemplate kItems[] = {
    {kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, 10, 10, 50, 14, IDOK, win32::kButtonClassAtom, "OK"},
    {kChild | BS_AUTORADIOBUTTON | WS_GROUP, 0, 70, 10, 50, 10, kRadioA, win32::kButtonClassAtom, "Alpha"},
    {kChild | BS_AUTORADIOBUTTON, 0, 70, 22, 50, 10, kRadioB, win32::kButtonClassAtom, "Beta"},
    {kChild | BS_AUTORADIOBUTTON, 0, 70, 34, 50, 10, kRadioC, win32::kButtonClassAtom, "Gamma"},
    {kChild | BS_AUTORADIOBUTTON, 0, 70, 46, 50, 10, kRadioD, win32::kButtonClassAtom, "Delta"},
    {kChild | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 0, 10, 30, 50, 10, kCheck, win32::kButtonClassAtom, "Check"},
    {kChild | BS_GROUPBOX, 0, 5, 62, 120, 40, static_cast<WORD>(-1), win32::kButtonClassAtom, "Group"},
    {kChild | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, 10, 75, 40, 14, kPush, win32::kButtonClassAtom, "Push"},
    {kChild | BS_AUTOCHECKBOX | WS_TABSTOP | WS_DISABLED, 0, 60, 75, 60, 10, kDisabled, win32::kButtonClassAtom,
     "Disabled"},
};
constexpr WORD kItemCount = sizeof kItems / sizeof kItems[0];

const win32::DialogTemplate kTemplate = {
    kDialogStyle, 0, 0, 0, 130, 110, "Test Dialog", 8, "MS Sans Serif", kItems, kItemCount};
// DS_SETFONT is absent here, in step with the zero point size and null face name.
const win32::DialogTemplate kNoFontTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 20, 16, 130, 110, "No Font", 0, nullptr, kItems, kItemCount};

const win32::DialogItemTemplate kBadItems[] = {
    {kChild | BS_PUSHBUTTON, 0, 0, 0, 10, 10, 1, 0x0099, "Unknown class"},
};
const win32::DialogTemplate kBadClassTemplate = {kDialogStyle, 0, 0, 0, 50, 50, "Bad", 8, "MS Sans Serif", kBadItems, 1};

// The count claims three items while the item pointer is null.
const win32::DialogTemplate kNoItemsTemplate = {kDialogStyle, 0, 0, 0, 50, 50, "Bad", 8, "MS Sans Serif", nullptr, 3};

const win32::DialogResource kResource(kTemplateId, 2057, &kTemplate);
const win32::DialogResource kNoFontResource(kNoFontTemplateId, 2057, &kNoFontTemplate);
const win32::DialogResource kBadClassResource(kBadClassTemplateId, 2057, &kBadClassTemplate);
const win32::DialogResource kNoItemsResource(kNoItemsTemplateId, 2057, &kNoItemsTemplate);

}  // namespace

DialogTest* DialogTest::current = nullptr;

void DialogTest::SetUp() {
  system = &win32test::InstallDecoratedHeadless();
  current = this;
}

void DialogTest::TearDown() {
  // The handler installed by Run captures this fixture, so it must be dropped before the fixture
  // is destroyed.
  win32::headless::SetIdleHandler({});
  current = nullptr;
}

// Every message is logged before the switch, including those answered with FALSE, which leaves
// them to the default dialog handling.
INT_PTR CALLBACK DialogTest::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogTest* self = current;
  if (!self) return FALSE;
  self->messages.push_back(message);
  switch (message) {
    case WM_INITDIALOG:
      self->dialog = hwnd;
      ++self->initDialogCount;
      self->initWParam = wParam;
      self->initLParam = lParam;
      if (self->onInit) self->onInit(hwnd);
      // In Win32, TRUE lets the dialog manager set the initial focus and FALSE keeps a focus that
      // onInit has set.
      return self->initResult;
    case WM_COMMAND:
      self->commandLog.push_back(MSG{hwnd, message, wParam, lParam, 0, {0, 0}});
      if (LOWORD(wParam) == IDOK && self->endOnOk) EndDialog(hwnd, kOkResult);
      return TRUE;
    case kMsgResultProbe:
      // A dialog procedure's return value only says whether it handled the message; the result for
      // the sender, 99, travels through DWLP_MSGRESULT.
      SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 99);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR DialogTest::Run(std::vector<std::function<void()>> steps, WORD templateId, LPARAM init) {
  steps_ = std::move(steps);
  nextStep_ = 0;
  win32::headless::SetIdleHandler([this] {
    if (nextStep_ < steps_.size()) {
      // The index advances before the step runs, so a step that itself lets the system go idle
      // continues with the next step instead of repeating itself.
      steps_[nextStep_++]();
    } else if (dialog) {
      EndDialog(dialog, kScriptEnd);
    }
  });
  return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(templateId), nullptr, &DialogTest::Proc, init);
}

void DialogTest::ClickItem(int id) {
  RECT rect{};
  // A failed ASSERT leaves only this helper; the calling test carries on without the click.
  ASSERT_TRUE(GetWindowRect(Item(id), &rect)) << id;
  win32::headless::Click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

void DialogTest::Press(int virtualKey) {
  win32::headless::KeyDown(virtualKey);
  win32::headless::KeyUp(virtualKey);
}

std::vector<Command> DialogTest::Commands() const {
  std::vector<Command> commands;
  for (const MSG& msg : commandLog) {
    // WM_COMMAND packs the control id in the low word of wParam, the notification code in the high
    // word and the control's handle in lParam.
    commands.push_back({LOWORD(msg.wParam), HIWORD(msg.wParam), reinterpret_cast<HWND>(msg.lParam)});
  }
  return commands;
}

}  // namespace dialog_test
