// The dialog window class: every message goes to the dialog procedure first; what it leaves
// (returns FALSE for) gets the default dialog handling here. A handled message's result is the
// procedure's DWLP_MSGRESULT, except for the few messages whose result is the return value itself.
#include "platform/win32/dialog/dialog_manager.h"
#include "platform/win32/window_table.h"

namespace win32::dialog {
namespace {

bool ResultIsReturnValue(UINT message) { return message == WM_INITDIALOG; }

bool CanTakeFocus(HWND control) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
  return (style & WS_VISIBLE) && !(style & WS_DISABLED) && ButtonType(control) != BS_GROUPBOX;
}

// Activation gives the focus back to the control that last had it, or to the first tab stop.
void RestoreFocus(HWND dialog, DialogState& state) {
  HWND target = state.lastFocus;
  if (!IsControlOf(state, target) || !CanTakeFocus(target)) target = GetNextDlgTabItem(dialog, nullptr, FALSE);
  if (!target) return;
  SetFocus(target);
}

// The first default push button's id, as DM_GETDEFID reports it.
LRESULT DefaultId(const DialogState& state) {
  for (HWND control : state.controls) {
    if (ButtonType(control) == BS_DEFPUSHBUTTON) {
      return MAKELONG(GetDlgCtrlID(control), DC_HASDEFID);
    }
  }
  return 0;
}

LRESULT DefaultDialogHandling(HWND hwnd, DialogState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!state) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CLOSE:
      // The close box and the system menu's Close are the Cancel command; the dialog stays
      // unless its procedure ends it.
      PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
      return 0;
    case WM_PAINT:
      PaintDialog(hwnd, *state);
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_ERASEBKGND:
      return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) RestoreFocus(hwnd, *state);
      return 0;
    case WM_SETFOCUS:
      RestoreFocus(hwnd, *state);
      return 0;
    case DM_GETDEFID:
      return DefaultId(*state);
    case WM_INITDIALOG:
    case WM_COMMAND:
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// Windows has these classes from the start; here they are registered by the first dialog, and
// again after installing a window system dropped every class.
bool RegisterIfMissing(const char* name, WNDPROC proc, int extraBytes) {
  if (FindClass(name)) return true;
  WNDCLASSA desc{};
  desc.lpfnWndProc = proc;
  desc.cbWndExtra = extraBytes;
  desc.lpszClassName = name;
  return RegisterClassA(&desc) != 0;
}

}  // namespace

bool RegisterDialogClasses() {
  return RegisterIfMissing(kDialogClassName, DialogWindowProc, kDialogExtraBytes) &&
         RegisterIfMissing(kButtonClassName, ButtonWindowProc, kButtonExtraBytes);
}

DialogState* StateOf(HWND dialog) {
  if (!dialog || !IsWindow(dialog)) return nullptr;
  if (GetWindowLongPtrA(dialog, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&DialogWindowProc)) return nullptr;
  return reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, kStateOffset));
}

HWND DialogOf(HWND control) {
  HWND parent = control ? GetParent(control) : nullptr;
  return StateOf(parent) ? parent : nullptr;
}

bool IsControlOf(const DialogState& state, HWND control) {
  if (!control) return false;
  for (HWND known : state.controls) {
    if (known == control) return IsWindow(control) != FALSE;
  }
  return false;
}

void InvalidateDialogOf(HWND control) {
  if (HWND dialog = DialogOf(control)) InvalidateRect(dialog, nullptr, FALSE);
}

LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogState* state = StateOf(hwnd);
  if (state && state->proc) {
    const INT_PTR handled = state->proc(hwnd, message, wParam, lParam);
    if (handled) {
      if (ResultIsReturnValue(message)) return handled;
      return IsWindow(hwnd) ? GetWindowLongPtrA(hwnd, DWLP_MSGRESULT) : 0;
    }
    if (!IsWindow(hwnd)) return 0;  // the procedure destroyed its dialog
    state = StateOf(hwnd);
  }
  return DefaultDialogHandling(hwnd, state, message, wParam, lParam);
}

}  // namespace win32::dialog
