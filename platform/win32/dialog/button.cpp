// The "Button" control class: push buttons, check boxes, radio buttons and group boxes. A button
// keeps its BST_ state in its extra bytes, follows the mouse and the Space key, moves its own check
// when it is an auto button, and tells its dialog with WM_COMMAND BN_CLICKED. The dialog draws it.
#include "platform/win32/dialog/dialog_manager.h"

namespace win32::dialog {
namespace {

constexpr LONG_PTR kCheckMask = BST_CHECKED | BST_INDETERMINATE;
// Private state bits, above the BST_ values: a press that the mouse or the Space key started.
constexpr LONG_PTR kMousePress = 0x1000;
constexpr LONG_PTR kSpacePress = 0x2000;

LONG_PTR StateBits(HWND button) { return GetWindowLongPtrA(button, kButtonStateOffset); }

void SetStateBits(HWND button, LONG_PTR bits) {
  if (StateBits(button) == bits) return;
  SetWindowLongPtrA(button, kButtonStateOffset, bits);
  InvalidateDialogOf(button);
}

void SetPushed(HWND button, bool pushed) {
  LONG_PTR bits = StateBits(button);
  SetStateBits(button, pushed ? bits | BST_PUSHED : bits & ~static_cast<LONG_PTR>(BST_PUSHED));
}

void EndPress(HWND button) {
  SetStateBits(button, StateBits(button) & ~(kMousePress | kSpacePress | BST_PUSHED));
}

bool IsCheckBoxType(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

bool Clickable(HWND button) { return ButtonType(button) != BS_GROUPBOX && IsWindowEnabled(button); }

// A radio button carries WS_TABSTOP exactly while it is checked, so that the checked button is
// its group's tab stop.
void SetCheck(HWND button, WPARAM check) {
  const DWORD type = ButtonType(button);
  if (!IsCheckBoxType(type) && !IsRadioType(type)) return;
  LONG_PTR value = static_cast<LONG_PTR>(check) & kCheckMask;
  if (value == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) value = BST_CHECKED;
  if (value == (BST_CHECKED | BST_INDETERMINATE)) value = BST_CHECKED;
  SetStateBits(button, (StateBits(button) & ~kCheckMask) | value);
  if (IsRadioType(type)) {
    const LONG style = GetWindowLongA(button, GWL_STYLE);
    const LONG wanted = value ? style | WS_TABSTOP : style & ~static_cast<LONG>(WS_TABSTOP);
    if (wanted != style) SetWindowLongA(button, GWL_STYLE, wanted);
  }
}

// Checks the button and clears the other auto radio buttons of its group.
void CheckAutoRadio(HWND button) {
  if (HWND dialog = DialogOf(button)) {
    for (HWND other = GetNextDlgGroupItem(dialog, button, FALSE); other && other != button;
         other = GetNextDlgGroupItem(dialog, other, FALSE)) {
      if (ButtonType(other) == BS_AUTORADIOBUTTON) SetCheck(other, BST_UNCHECKED);
    }
  }
  SetCheck(button, BST_CHECKED);
}

void Click(HWND button) {
  const LONG_PTR check = StateBits(button) & kCheckMask;
  switch (ButtonType(button)) {
    case BS_AUTOCHECKBOX: SetCheck(button, check ? BST_UNCHECKED : BST_CHECKED); break;
    case BS_AUTO3STATE: SetCheck(button, check == BST_UNCHECKED ? BST_CHECKED
                                         : check == BST_CHECKED ? BST_INDETERMINATE : BST_UNCHECKED);
      break;
    case BS_AUTORADIOBUTTON: CheckAutoRadio(button); break;
    default: break;
  }
  const int id = GetDlgCtrlID(button);
  SendMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

bool Inside(HWND button, LPARAM point) {
  RECT client{};
  GetClientRect(button, &client);
  const int x = GET_X_LPARAM(point);
  const int y = GET_Y_LPARAM(point);
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

LRESULT DialogCode(HWND button) {
  switch (ButtonType(button)) {
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
  }
}

}  // namespace

DWORD ButtonType(HWND button) { return static_cast<DWORD>(GetWindowLongA(button, GWL_STYLE)) & BS_TYPEMASK; }

bool IsRadioType(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

LRESULT CALLBACK ButtonWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      return DialogCode(hwnd);

    case BM_GETCHECK:
      return StateBits(hwnd) & kCheckMask;
    case BM_SETCHECK:
      SetCheck(hwnd, wParam);
      return 0;
    case BM_GETSTATE:
      return StateBits(hwnd) & (kCheckMask | BST_PUSHED | BST_FOCUS);
    case BM_SETSTATE:
      SetPushed(hwnd, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
      if (lParam) InvalidateDialogOf(hwnd);
      return 0;
    }
    // A disabled button does not answer a click, whether from the mouse or from BM_CLICK.
    case BM_CLICK:
      if (Clickable(hwnd)) Click(hwnd);
      return 0;

    case WM_LBUTTONDOWN:
      if (!Clickable(hwnd)) return 0;
      if (HWND dialog = DialogOf(hwnd)) FocusControl(dialog, hwnd);
      SetStateBits(hwnd, StateBits(hwnd) | kMousePress | BST_PUSHED);
      return 0;
    case WM_MOUSEMOVE:
      if (StateBits(hwnd) & kMousePress) SetPushed(hwnd, Inside(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP: {
      const LONG_PTR bits = StateBits(hwnd);
      if (!(bits & kMousePress)) return 0;
      EndPress(hwnd);
      if (Inside(hwnd, lParam) && Clickable(hwnd)) Click(hwnd);
      return 0;
    }

    case WM_KEYDOWN:
      if (wParam == VK_SPACE && Clickable(hwnd)) SetStateBits(hwnd, StateBits(hwnd) | kSpacePress | BST_PUSHED);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && (StateBits(hwnd) & kSpacePress)) {
        EndPress(hwnd);
        if (Clickable(hwnd)) Click(hwnd);
      }
      return 0;

    case WM_SETFOCUS:
      SetStateBits(hwnd, StateBits(hwnd) | BST_FOCUS);
      if (DialogState* state = StateOf(DialogOf(hwnd))) state->lastFocus = hwnd;
      return 0;
    case WM_KILLFOCUS:
      SetStateBits(hwnd, StateBits(hwnd) & ~(kMousePress | kSpacePress | BST_PUSHED | BST_FOCUS));
      return 0;
    case WM_ENABLE:
      if (!wParam) EndPress(hwnd);
      InvalidateDialogOf(hwnd);
      return 0;
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
      InvalidateDialogOf(hwnd);
      return result;
    }
    case WM_ERASEBKGND:
      return TRUE;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

}  // namespace win32::dialog
