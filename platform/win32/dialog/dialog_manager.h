// The dialog manager's internals, shared by the dialog*.cpp and button*.cpp files of this folder:
// the state a modal dialog keeps, its window classes, the button control's state bits, and the
// steps that build, drive and draw a dialog.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/text/text.h"
#include "platform/win32/dialog/dialog_template.h"
#include "platform/win32/win32.h"

namespace win32::dialog {

constexpr char kDialogClassName[] = "#32770";
constexpr char kButtonClassName[] = "Button";

// The dialog window's extra bytes, as the platform lays them out, plus our own state pointer.
constexpr int kMsgResultOffset = DWLP_MSGRESULT;
constexpr int kDialogProcOffset = static_cast<int>(DWLP_DLGPROC);
constexpr int kUserOffset = static_cast<int>(DWLP_USER);
constexpr int kStateOffset = kUserOffset + static_cast<int>(sizeof(LONG_PTR));
constexpr int kDialogExtraBytes = 4 * static_cast<int>(sizeof(LONG_PTR));

// The button control's extra bytes: its BST_ state (check state, BST_PUSHED, BST_FOCUS).
constexpr int kButtonStateOffset = 0;
constexpr int kButtonExtraBytes = static_cast<int>(sizeof(LONG_PTR));

// Dialog base units: the pixel size of 4 horizontal and 8 vertical dialog units.
struct BaseUnits {
  int x;
  int y;
};

struct DialogState {
  DLGPROC proc = nullptr;
  std::unique_ptr<text::Face> font;  // null when no face exists: text is then not drawn
  BaseUnits units{};
  std::vector<HWND> controls;  // template order: the tab order and the groups
  HWND lastFocus = nullptr;    // the control that had the focus, given back on activation
  bool ended = false;
  INT_PTR result = 0;
};

// Registers the dialog and button classes when they do not exist yet (installing a window system
// drops them). False when a class is missing and cannot be registered.
bool RegisterDialogClasses();

// The state of a dialog window of ours, or null for any other window.
DialogState* StateOf(HWND dialog);
// The dialog a control belongs to, or null.
HWND DialogOf(HWND control);
// Whether the window is one of the dialog's (existing) controls.
bool IsControlOf(const DialogState& state, HWND control);

LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ButtonWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Dialog units to pixels, rounded as the platform's MulDiv rounds.
BaseUnits BaseUnitsOf(const text::Face* font);
int DialogUnitsToPixelsX(int units, const BaseUnits& base);
int DialogUnitsToPixelsY(int units, const BaseUnits& base);
// The dialog font a template asks for, in pixels at 96 dots per inch.
text::FaceRequest DialogFontRequest(const DialogTemplate& dialogTemplate);
// The typefaces of the registered dialog templates that no installed font can stand in for, not
// even through their fallbacks: a dialog would show without a word. Empty when all have a face.
std::vector<std::string> MissingDialogFonts();

// The standard dialog keyboard (Tab, Shift+Tab, arrows, Enter, Escape). True when it used the
// message, which must then not be dispatched.
bool HandleDialogKey(HWND dialog, const MSG& msg);
// Gives the control the focus and remembers it as the dialog's focused control.
void FocusControl(HWND dialog, HWND control);

// The button's BS_ type (BS_TYPEMASK bits of its style).
DWORD ButtonType(HWND button);
bool IsRadioType(DWORD type);

// Draws the whole dialog, its controls included, into its window and presents it.
void PaintDialog(HWND dialog, const DialogState& state);
// A control's rectangle in the dialog's client coordinates.
RECT ControlRect(HWND dialog, HWND control);
// Asks for the dialog to be repainted (a control's look changed).
void InvalidateDialogOf(HWND control);

}  // namespace win32::dialog
