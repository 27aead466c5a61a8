/*
 * Holds the message log and the override that a test shares with the procedure of its "Recorder"
 * windows. A message reaching such a window is logged by RecordingProc, offered to the override,
 * and passed to DefWindowProcA if that declines. Either reset has to run before windows are
 * created, as it installs the window system and registers their class.
 */
#include "message_log.h"

namespace win32_test {

namespace {
Override& CurrentOverride() {
  static Override handler;
  return handler;
}
}  // namespace

std::vector<Received>& Log() {
  static std::vector<Received> log;
  return log;
}

std::vector<Received> Only(UINT message) {
  std::vector<Received> result;
  for (const Received& r : Log()) {
    if (r.message == message) result.push_back(r);
  }
  return result;
}

void SetOverride(Override handler) { CurrentOverride() = std::move(handler); }

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logged before it is handled, so messages sent during the handling come after the one that
  // caused them.
  Log().push_back({hwnd, message, wParam, lParam});
  LRESULT result = 0;
  if (CurrentOverride() && CurrentOverride()(hwnd, message, wParam, lParam, &result)) return result;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

namespace {
void RegisterRecorder() {
  // The log and override are statics that outlive a window system; without this, one test's would
  // reach the next.
  Log().clear();
  SetOverride({});
  WNDCLASSA cls{};
  cls.lpfnWndProc = RecordingProc;
  cls.cbWndExtra = 16;
  cls.lpszClassName = "Recorder";
  RegisterClassA(&cls);
}
}  // namespace

void Reset(const win32::headless::ScreenConfig& config) {
  win32::headless::Install(config);
  RegisterRecorder();
}

win32test::WindowSystemDecorator& ResetDecorated(const win32::headless::ScreenConfig& config) {
  win32test::WindowSystemDecorator& system = win32test::InstallDecoratedHeadless(config);
  RegisterRecorder();
  return system;
}

HWND CreateTopLevel(DWORD style, int x, int y, int width, int height, const char* title) {
  return CreateWindowExA(0, "Recorder", title, style, x, y, width, height, nullptr, nullptr, nullptr, nullptr);
}

HWND CreateChild(HWND parent, int id, int x, int y, int width, int height, DWORD style) {
  return CreateWindowExA(0, "Recorder", "child", WS_CHILD | style, x, y, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

}  // namespace win32_test
