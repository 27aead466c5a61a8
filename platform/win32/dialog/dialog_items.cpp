// Finding and setting a dialog's controls, and walking its tab stops and groups. The controls'
// template order is the tab order; a group runs from a WS_GROUP control up to the next one.
#include "platform/win32/dialog/dialog_manager.h"

using namespace win32::dialog;

namespace {

DWORD StyleOf(HWND control) { return static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)); }

// Visible and enabled by the control's own style, so the walk also works while the dialog is
// still hidden (during WM_INITDIALOG).
bool Reachable(HWND control) {
  const DWORD style = StyleOf(control);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The control's position in the dialog's list, or -1.
int IndexOf(const DialogState& state, HWND control) {
  for (size_t i = 0; i < state.controls.size(); ++i) {
    if (state.controls[i] == control) return static_cast<int>(i);
  }
  return -1;
}

int Wrap(int index, int count) { return ((index % count) + count) % count; }

}  // namespace

HWND GetDlgItem(HWND dialog, int id) {
  const DialogState* state = StateOf(dialog);
  if (!state) return nullptr;
  for (HWND control : state->controls) {
    if (IsWindow(control) && static_cast<WORD>(GetDlgCtrlID(control)) == static_cast<WORD>(id)) return control;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND control) {
  if (!control || !GetParent(control)) return 0;
  return static_cast<int>(GetWindowLongPtrA(control, GWLP_ID));
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  const DialogState* state = StateOf(dialog);
  if (!state) return FALSE;
  for (HWND control : state->controls) {  // made with the dialog, never changed
    const int id = static_cast<WORD>(GetDlgCtrlID(control));
    if (id < firstId || id > lastId) continue;
    SendMessageA(control, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  SendMessageA(control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

// Without a starting control the search starts before the first (forwards) or after the last
// (backwards) control. When no other control qualifies the starting one comes back.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  const DialogState* state = StateOf(dialog);
  if (!state || state->controls.empty()) return nullptr;
  const int count = static_cast<int>(state->controls.size());
  int start = IndexOf(*state, control);
  if (start < 0) {
    if (control) return nullptr;
    start = previous ? 0 : count - 1;  // the walk below visits every control, the start last
  }
  const int step = previous ? -1 : 1;
  for (int i = 1; i <= count; ++i) {
    HWND candidate = state->controls[Wrap(start + step * i, count)];
    if (candidate != control && Reachable(candidate) && (StyleOf(candidate) & WS_TABSTOP)) return candidate;
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  const DialogState* state = StateOf(dialog);
  if (!state || state->controls.empty()) return nullptr;
  const int count = static_cast<int>(state->controls.size());
  int index = IndexOf(*state, control);
  if (index < 0) {
    if (control) return nullptr;
    index = 0;
  }
  int first = index;
  while (first > 0 && !(StyleOf(state->controls[first]) & WS_GROUP)) --first;
  int end = index + 1;
  while (end < count && !(StyleOf(state->controls[end]) & WS_GROUP)) ++end;
  const int size = end - first;
  const int step = previous ? -1 : 1;
  for (int i = 1; i <= size; ++i) {
    HWND candidate = state->controls[first + Wrap(index - first + step * i, size)];
    if (candidate != control && Reachable(candidate)) return candidate;
  }
  return control;
}
