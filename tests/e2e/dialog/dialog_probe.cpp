// Shows the program's "Select Screen Mode" dialog (resource 101 with its own procedure) in a real
// window and prints what happens to it, one line per event, for the end-to-end test:
//   DIALOG <outer left top right bottom> CLIENT <left top width height>
//   CONTROL <id> <left top right bottom>        (screen pixels, once at start)
//   FOCUS <id>                                  (whenever the focused control changes)
//   PAINT                                       (the dialog is about to draw itself)
//   COMMAND <id> <code> / STATE fullscreen=<0|1> multisample=<n>
//   RESULT <result> <width> <height> fullscreen=<0|1> multisample=<n>
// With DIALOG_PROBE_EVERY_LEVEL set, every level works in both modes.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "framework/framework.h"
#include "platform/win32/win32.h"

namespace {

// OK, Fullscreen, the resolutions and the levels "None" to "16x".
constexpr int kControlIds[] = {1,    1000, 1001, 1002, 1003, 1005, 1006, 1007, 1008, 1009, 1010,
                               1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020};

void Line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void ReportLayout(HWND dialog) {
  RECT outer{};
  GetWindowRect(dialog, &outer);
  RECT client{};
  GetClientRect(dialog, &client);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  Line("DIALOG %ld %ld %ld %ld CLIENT %ld %ld %ld %ld", static_cast<long>(outer.left), static_cast<long>(outer.top),
       static_cast<long>(outer.right), static_cast<long>(outer.bottom), static_cast<long>(origin.x),
       static_cast<long>(origin.y), static_cast<long>(client.right), static_cast<long>(client.bottom));
  for (int id : kControlIds) {
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    Line("CONTROL %d %ld %ld %ld %ld", id, static_cast<long>(rect.left), static_cast<long>(rect.top),
         static_cast<long>(rect.right), static_cast<long>(rect.bottom));
  }
}

// The dialog's Framework, which it is handed as its initialisation value.
Framework* shown = nullptr;

INT_PTR CALLBACK ProbeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static HWND reportedFocus = nullptr;
  if (message == WM_PAINT) Line("PAINT");
  const INT_PTR result = ScreenModeDialogProc(dialog, message, wParam, lParam);
  const Framework& framework = *shown;
  if (message == WM_INITDIALOG) ReportLayout(dialog);
  if (message == WM_COMMAND) {
    Line("COMMAND %d %d", LOWORD(wParam), HIWORD(wParam));
    Line("STATE fullscreen=%d multisample=%d", framework.fullscreen ? 1 : 0, static_cast<int>(framework.multisampleType));
  }
  HWND focus = GetFocus();
  if (focus != reportedFocus && IsWindow(dialog)) {
    reportedFocus = focus;
    Line("FOCUS %d", focus ? GetDlgCtrlID(focus) : 0);
  }
  return result;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  ErrorLog log;
  Framework framework(log);
  shown = &framework;
  framework.hInstance = instance;
  framework.width = 640;
  framework.height = 480;
  // 2 and 4 samples work windowed, only 2 fullscreen.
  framework.windowedMultisample[2] = true;
  framework.windowedMultisample[4] = true;
  framework.fullscreenMultisample[2] = true;
  if (std::getenv("DIALOG_PROBE_EVERY_LEVEL")) {
    for (int level = 2; level <= 16; ++level) framework.windowedMultisample[level] = framework.fullscreenMultisample[level] = true;
  }
  const INT_PTR result =
      DialogBoxParamA(instance, MAKEINTRESOURCEA(101), nullptr, ProbeProc, reinterpret_cast<LPARAM>(&framework));
  Line("RESULT %ld %d %d fullscreen=%d multisample=%d", static_cast<long>(result), framework.width, framework.height,
       framework.fullscreen ? 1 : 0, static_cast<int>(framework.multisampleType));
  return result == -1 ? 1 : 0;
}
