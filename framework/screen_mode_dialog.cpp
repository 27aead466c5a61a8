// The "Select Screen Mode" dialog: its template (resource 101) and its procedure, which works on
// the Framework that Framework::Create hands it. Both live in this file so that linking
// Framework::Create, which names the procedure, also links the template's registration.
#include "framework/framework.h"
#include "framework/screen_mode_dialog.h"
#include "platform/win32/dialog/dialog_template.h"

namespace {

constexpr WORD kLanguageEnglishUK = 2057;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
constexpr DWORD kLevel = kRadio;
constexpr WORD kNoId = static_cast<WORD>(-1);

using win32::DialogItemTemplate;
using win32::kButtonClassAtom;

// style, exStyle, x, y, cx, cy, id, class, caption. The order is the tab order, and WS_GROUP
// starts each radio group: resolutions 1001-1003, levels 1005-1020.
const DialogItemTemplate kScreenModeItems[] = {
    {kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, 134, 17, 50, 14, IDOK, kButtonClassAtom, "OK"},
    {kRadio | WS_GROUP, 0, 46, 17, 56, 16, kIdResolution640, kButtonClassAtom, "640 x 480"},
    {kRadio, 0, 46, 38, 56, 16, kIdResolution800, kButtonClassAtom, "800 x 600"},
    {kRadio, 0, 46, 59, 56, 16, kIdResolution1024, kButtonClassAtom, "1024 x 768"},
    {kChild | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 0, 134, 38, 50, 14, kIdFullscreen, kButtonClassAtom,
     "Fullscreen"},
    {kChild | BS_GROUPBOX, 0, 21, 92, 193, 80, kNoId, kButtonClassAtom, "Antialiasing"},
    {kLevel | WS_GROUP, 0, 25, 107, 35, 11, kIdLevelNone, kButtonClassAtom, "None"},
    {kLevel, 0, 25, 123, 35, 11, 1006, kButtonClassAtom, "2x"},
    {kLevel, 0, 25, 139, 35, 11, 1007, kButtonClassAtom, "3x"},
    {kLevel, 0, 25, 155, 35, 11, 1008, kButtonClassAtom, "4x"},
    {kLevel, 0, 75, 107, 35, 11, 1009, kButtonClassAtom, "5x"},
    {kLevel, 0, 75, 123, 35, 11, 1010, kButtonClassAtom, "6x"},
    {kLevel, 0, 75, 139, 35, 11, 1011, kButtonClassAtom, "7x"},
    {kLevel, 0, 75, 155, 35, 11, 1012, kButtonClassAtom, "8x"},
    {kLevel, 0, 125, 107, 35, 11, 1013, kButtonClassAtom, "9x"},
    {kLevel, 0, 125, 123, 35, 11, 1014, kButtonClassAtom, "10x"},
    {kLevel, 0, 125, 139, 35, 11, 1015, kButtonClassAtom, "11x"},
    {kLevel, 0, 125, 155, 35, 11, 1016, kButtonClassAtom, "12x"},
    {kLevel, 0, 175, 107, 35, 11, 1017, kButtonClassAtom, "13x"},
    {kLevel, 0, 175, 123, 35, 11, 1018, kButtonClassAtom, "14x"},
    {kLevel, 0, 175, 139, 35, 11, 1019, kButtonClassAtom, "15x"},
    {kLevel, 0, 175, 155, 35, 11, kIdLevelLast, kButtonClassAtom, "16x"},
};

const win32::DialogTemplate kScreenModeTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK | DS_CENTER | DS_SETFOREGROUND,
    0,
    0,
    0,
    231,
    186,
    "Select Screen Mode",
    8,
    "MS Sans Serif",
    kScreenModeItems,
    sizeof kScreenModeItems / sizeof kScreenModeItems[0],
};

const win32::DialogResource kScreenModeResource(kScreenModeDialogId, kLanguageEnglishUK, &kScreenModeTemplate);

// The multisample table of the mode the dialog shows now.
const bool* CurrentTable(const Framework& framework) {
  return framework.fullscreen ? framework.fullscreenMultisample : framework.windowedMultisample;
}

// Level n's button is enabled exactly when n samples work in the current mode.
void EnableLevelButtons(HWND dialog, const Framework& framework) {
  const bool* table = CurrentTable(framework);
  for (int level = 2; level <= 16; ++level) {
    EnableWindow(GetDlgItem(dialog, kIdLevelNone - 1 + level), table[level] ? TRUE : FALSE);
  }
}

void SelectNoMultisampling(HWND dialog) { CheckRadioButton(dialog, kIdLevelNone, kIdLevelLast, kIdLevelNone); }

void InitialiseControls(HWND dialog, const Framework& framework) {
  EnableLevelButtons(dialog, framework);
  // By width alone: any other width selects no resolution, and OK then keeps the requested size.
  switch (framework.width) {
    case 640:
      CheckRadioButton(dialog, kIdResolution640, kIdResolution1024, kIdResolution640);
      break;
    case 800:
      CheckRadioButton(dialog, kIdResolution640, kIdResolution1024, kIdResolution800);
      break;
    case 1024:
      CheckRadioButton(dialog, kIdResolution640, kIdResolution1024, kIdResolution1024);
      break;
    default:
      break;
  }
  if (framework.fullscreen) CheckDlgButton(dialog, kIdFullscreen, BST_CHECKED);
  SelectNoMultisampling(dialog);
}

void TakeResolution(HWND dialog, Framework& framework) {
  if (IsDlgButtonChecked(dialog, kIdResolution640) == BST_CHECKED) {
    framework.width = 640;
    framework.height = 480;
  }
  if (IsDlgButtonChecked(dialog, kIdResolution800) == BST_CHECKED) {
    framework.width = 800;
    framework.height = 600;
  }
  if (IsDlgButtonChecked(dialog, kIdResolution1024) == BST_CHECKED) {
    framework.width = 1024;
    framework.height = 768;
  }
}

void ToggleFullscreen(HWND dialog, Framework& framework) {
  framework.fullscreen = !framework.fullscreen;
  // A level that does not work in the new mode falls back to none; one that works stays.
  if (!CurrentTable(framework)[framework.multisampleType]) {
    SelectNoMultisampling(dialog);
    framework.multisampleType = D3DMULTISAMPLE_NONE;
  }
  EnableLevelButtons(dialog, framework);
}

}  // namespace

INT_PTR CALLBACK ScreenModeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    InitialiseControls(dialog, *reinterpret_cast<Framework*>(lParam));
    return TRUE;  // focus to the first tab stop, OK
  }
  // Messages before WM_INITDIALOG find no Framework yet and get the default handling.
  Framework* const kept = reinterpret_cast<Framework*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (!kept) return FALSE;
  Framework& framework = *kept;
  switch (message) {
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id == IDOK) {
        TakeResolution(dialog, framework);
        EndDialog(dialog, static_cast<INT_PTR>(wParam));
        return TRUE;
      }
      // Other notifications do not arise from these controls; they are ignored.
      if (HIWORD(wParam) != BN_CLICKED) return TRUE;
      if (id == kIdFullscreen) {
        ToggleFullscreen(dialog, framework);
      } else if (id == kIdLevelNone) {
        framework.multisampleType = D3DMULTISAMPLE_NONE;
      } else if (id > kIdLevelNone && id <= kIdLevelLast) {
        framework.multisampleType = static_cast<D3DMULTISAMPLE_TYPE>(id - (kIdLevelNone - 1));
      }
      // Resolution buttons move their own selection, read at OK; Cancel (Escape, the close box)
      // changes nothing and the dialog stays.
      return TRUE;
    }

    default:
      return FALSE;
  }
}
