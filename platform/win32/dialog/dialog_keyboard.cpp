// The dialog keyboard, applied to key-downs before they are dispatched: Tab and Shift+Tab over
// the tab stops, arrows within a group, Enter for the default button, Escape for Cancel. A control
// that wants a key (its WM_GETDLGCODE says so) gets it instead. Space is the button's own key.
#include "platform/win32/dialog/dialog_manager.h"

namespace win32::dialog {
namespace {

LRESULT DialogCodeOf(HWND control, const MSG& msg) {
  return control ? SendMessageA(control, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) : 0;
}

void SendCommand(HWND dialog, int id, HWND control) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// Moves to the next control of the focused one's group that can take the focus (group boxes
// cannot); an auto radio button reached this way is also selected, as a click would.
void MoveInGroup(HWND dialog, const DialogState& state, HWND focus, bool previous, const MSG& msg) {
  HWND next = focus;
  for (size_t tries = 0; focus && tries < state.controls.size(); ++tries) {
    next = GetNextDlgGroupItem(dialog, next, previous ? TRUE : FALSE);
    if (!next || next == focus) return;
    if (DialogCodeOf(next, msg) & DLGC_STATIC) continue;
    FocusControl(dialog, next);
    if (ButtonType(next) == BS_AUTORADIOBUTTON && SendMessageA(next, BM_GETCHECK, 0, 0) != BST_CHECKED) {
      SendMessageA(next, BM_CLICK, 0, 0);
    }
    return;
  }
}

// Enter presses the focused push button, else the default one; with none, it is the OK command.
void PressDefault(HWND dialog, HWND focus, LRESULT focusCode) {
  if (focus && (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus)) {
    SendCommand(dialog, GetDlgCtrlID(focus), focus);
    return;
  }
  const LRESULT defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  if (HIWORD(defId) != DC_HASDEFID) {
    SendCommand(dialog, IDOK, nullptr);
    return;
  }
  HWND button = GetDlgItem(dialog, LOWORD(defId));
  if (button && !IsWindowEnabled(button)) return;
  SendCommand(dialog, LOWORD(defId), button);
}

}  // namespace

void FocusControl(HWND dialog, HWND control) {
  if (DialogState* state = StateOf(dialog)) state->lastFocus = control;
  SetFocus(control);
}

bool HandleDialogKey(HWND dialog, const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  DialogState* state = StateOf(dialog);
  if (!state) return false;
  HWND focus = GetFocus();
  if (!IsControlOf(*state, focus)) focus = nullptr;
  const LRESULT code = DialogCodeOf(focus, msg);
  if (code & DLGC_WANTALLKEYS) return false;

  switch (msg.wParam) {
    case VK_TAB: {
      if (code & DLGC_WANTTAB) return false;
      const bool backwards = GetKeyState(VK_SHIFT) < 0;
      HWND next = GetNextDlgTabItem(dialog, focus, backwards ? TRUE : FALSE);
      if (next) FocusControl(dialog, next);
      return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (code & DLGC_WANTARROWS) return false;
      MoveInGroup(dialog, *state, focus, msg.wParam == VK_LEFT || msg.wParam == VK_UP, msg);
      return true;
    case VK_RETURN:
      PressDefault(dialog, focus, code);
      return true;
    case VK_ESCAPE:
      SendCommand(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL));
      return true;
    default:
      return false;
  }
}

}  // namespace win32::dialog
