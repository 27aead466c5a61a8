// DialogBoxParamA: builds the dialog from its template, runs its modal loop and takes it down.
// What the dialog needs in memory it takes before its window is made: without it, no dialog.
#include <memory>
#include <new>

#include "platform/win32/dialog/dialog_manager.h"

using namespace win32;
using namespace win32::dialog;

namespace {

// Returned when the dialog cannot be built or its loop is lost. A program that ends its dialog
// with -1 gets the same value.
constexpr INT_PTR kFailed = -1;

// Buttons are the one class known here; null for any other atom makes CreateControls, and with it
// the whole dialog, fail.
const char* ClassNameFor(WORD classAtom) { return classAtom == kButtonClassAtom ? kButtonClassName : nullptr; }

// DS_CENTER centres the dialog on the screen; otherwise the template's position is in dialog
// units from the owner's client area (the screen without an owner). Either way it stays on screen.
POINT Placement(const DialogTemplate& dialogTemplate, HWND owner, const BaseUnits& units, SIZE outer) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  POINT position{0, 0};
  if (dialogTemplate.style & (DS_CENTER | DS_CENTERMOUSE)) {
    position = {(screenWidth - outer.cx) / 2, (screenHeight - outer.cy) / 2};
  } else {
    position = {DialogUnitsToPixelsX(dialogTemplate.x, units), DialogUnitsToPixelsY(dialogTemplate.y, units)};
    if (owner && !(dialogTemplate.style & DS_ABSALIGN)) ClientToScreen(owner, &position);
  }
  // The right and bottom edges are corrected first, the left and top last, so a dialog larger than
  // the screen keeps its top-left corner in view: 1000 wide on a screen of 800 gives x = -200,
  // then 0.
  if (position.x + outer.cx > screenWidth) position.x = screenWidth - outer.cx;
  if (position.y + outer.cy > screenHeight) position.y = screenHeight - outer.cy;
  if (position.x < 0) position.x = 0;
  if (position.y < 0) position.y = 0;
  return position;
}

// The dialog window without its controls, its client area the template's size.
HWND CreateDialogWindow(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND owner, DialogState& state) {
  // Kept hidden while the controls are made and WM_INITDIALOG runs; RunDialog shows it afterwards.
  const DWORD style = dialogTemplate.style & ~static_cast<DWORD>(WS_VISIBLE);
  const DWORD exStyle = dialogTemplate.exStyle | (style & DS_MODALFRAME ? WS_EX_DLGMODALFRAME : 0);
  const SIZE client{DialogUnitsToPixelsX(dialogTemplate.cx, state.units),
                    DialogUnitsToPixelsY(dialogTemplate.cy, state.units)};
  RECT frame{0, 0, client.cx, client.cy};
  AdjustWindowRect(&frame, style, FALSE);
  // The adjusted frame can start at negative coordinates, so the size is a difference: a client
  // width of 200 with borders of 3 runs from -3 to 203, which is 206.
  const SIZE outer{frame.right - frame.left, frame.bottom - frame.top};
  const POINT at = Placement(dialogTemplate, owner, state.units, outer);
  HWND dialog = CreateWindowExA(exStyle, kDialogClassName, dialogTemplate.caption ? dialogTemplate.caption : "",
                                style, at.x, at.y, outer.cx, outer.cy, owner, nullptr, instance, nullptr);
  if (!dialog) return nullptr;
  // Both slots are filled after CreateWindowExA returns, so messages sent during creation cannot
  // rely on them.
  SetWindowLongPtrA(dialog, kDialogProcOffset, reinterpret_cast<LONG_PTR>(state.proc));
  SetWindowLongPtrA(dialog, kStateOffset, reinterpret_cast<LONG_PTR>(&state));
  return dialog;
}

// On failure the controls made so far stay; the caller destroys the dialog, which takes its
// children along.
bool CreateControls(HWND dialog, HINSTANCE instance, const DialogTemplate& dialogTemplate, DialogState& state) {
  if (dialogTemplate.itemCount > 0 && !dialogTemplate.items) return false;
  for (WORD i = 0; i < dialogTemplate.itemCount; ++i) {
    const DialogItemTemplate& item = dialogTemplate.items[i];
    const char* className = ClassNameFor(item.classAtom);
    if (!className) return false;
    HWND control = CreateWindowExA(
        item.exStyle, className, item.caption ? item.caption : "", item.style | WS_CHILD,
        DialogUnitsToPixelsX(item.x, state.units), DialogUnitsToPixelsY(item.y, state.units),
        DialogUnitsToPixelsX(item.cx, state.units), DialogUnitsToPixelsY(item.cy, state.units), dialog,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, nullptr);
    if (!control) return false;
    // Does not allocate, because DialogBoxParamA reserved room for itemCount entries.
    state.controls.push_back(control);
  }
  return true;
}

void DestroyDialog(HWND dialog) {
  if (IsWindow(dialog)) DestroyWindow(dialog);
}

// Walks up the parents, so the dialog itself and controls at any depth count. A message without a
// window gives false.
bool BelongsTo(HWND dialog, HWND hwnd) {
  for (HWND w = hwnd; w; w = GetParent(w)) {
    if (w == dialog) return true;
  }
  return false;
}

// kEnded means state.ended was set, kQuit that WM_QUIT arrived, kLost that the window is gone or
// no message can come.
enum class LoopEnd { kEnded, kQuit, kLost };

// The flag is tested before each message, so after EndDialog the message being handled is finished
// and no further one is taken.
LoopEnd RunModalLoop(HWND dialog, const DialogState& state) {
  while (!state.ended) {
    if (!IsWindow(dialog)) return LoopEnd::kLost;
    MSG msg{};
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Nothing can ever arrive (a headless run with no input script): the dialog cannot go on.
      if (!WaitMessage()) return LoopEnd::kLost;
      continue;
    }
    if (msg.message == WM_QUIT) {
      // PM_REMOVE took the message off the queue, so without posting it again the outer loop would
      // never see the quit.
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the program's own loop
      return LoopEnd::kQuit;
    }
    // A key the dialog consumes is neither translated nor dispatched, so the focused control does
    // not see it as well.
    if (BelongsTo(dialog, msg.hwnd) && HandleDialogKey(dialog, msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return LoopEnd::kEnded;
}

// The procedure may call EndDialog or destroy the window during WM_INITDIALOG. The dialog is then
// never shown and the owner never disabled.
INT_PTR RunDialog(HWND dialog, const DialogTemplate& dialogTemplate, HWND owner, DialogState& state, LPARAM initParam) {
  HWND firstTabStop = GetNextDlgTabItem(dialog, nullptr, FALSE);
  const LRESULT setFocus =
      SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), initParam);
  // A nonzero answer asks for the default focus; zero means the procedure has placed the focus
  // itself.
  if (setFocus && !state.ended && IsWindow(dialog)) {
    firstTabStop = GetNextDlgTabItem(dialog, nullptr, FALSE);  // the procedure may have changed them
    if (firstTabStop) FocusControl(dialog, firstTabStop);
  }
  LoopEnd end = LoopEnd::kEnded;
  if (!state.ended && IsWindow(dialog)) {
    // Remembered so that an owner which was disabled beforehand is not enabled when the dialog
    // closes.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    if (dialogTemplate.style & DS_SETFOREGROUND) SetForegroundWindow(dialog);
    end = RunModalLoop(dialog, state);
    // Comes before the dialog is destroyed, because a disabled owner could not take the activation
    // back.
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
  }
  DestroyDialog(dialog);
  if (end == LoopEnd::kLost && !state.ended) return kFailed;
  return state.result;
}

}  // namespace

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc, LPARAM initParam) {
  const DialogTemplate* dialogTemplate = FindDialogResource(templateName);
  if (!dialogTemplate || !RegisterDialogClasses()) return kFailed;

  // The window holds a raw pointer to this state, so it must be gone before this function returns;
  // each path after its creation ends in DestroyDialog.
  std::unique_ptr<DialogState> state;
  try {
    state = std::make_unique<DialogState>();
    state->controls.reserve(dialogTemplate->itemCount);
    state->font = text::OpenFace(DialogFontRequest(*dialogTemplate));
  } catch (const std::bad_alloc&) {
    return kFailed;
  }
  state->proc = dialogProc;
  // Needed before CreateDialogWindow, which turns the template's dialog units into pixels with
  // them.
  state->units = BaseUnitsOf(state->font.get());

  HWND dialog = CreateDialogWindow(instance, *dialogTemplate, owner, *state);
  if (!dialog) return kFailed;
  if (!CreateControls(dialog, instance, *dialogTemplate, *state)) {
    DestroyDialog(dialog);
    return kFailed;
  }
  return RunDialog(dialog, *dialogTemplate, owner, *state, initParam);
}

// Destroys nothing: it records the result, and RunDialog takes the window down once its loop has
// stopped. Fails for a window without dialog state.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogState* state = StateOf(dialog);
  if (!state) return FALSE;
  state->ended = true;
  state->result = result;
  PostMessageA(dialog, WM_NULL, 0, 0);  // wakes a loop that is waiting
  return TRUE;
}
