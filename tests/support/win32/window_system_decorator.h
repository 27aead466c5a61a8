// A test's decorator of the window-system table: it forwards every call to the window system it
// wraps (the headless one, as a rule), logs the calls that make or change something, and fails the
// calls a test names, as a window system that refuses them would. The core sees only a window
// system that said no, so the Win32 call above it fails the way it does on a real one. Logging
// takes memory: tests that count allocations use the bare headless window system.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/backend/backend.h"
#include "platform/win32/headless/headless.h"

namespace win32test {

class WindowSystemDecorator final : public win32::backend::Backend {
 public:
  explicit WindowSystemDecorator(std::unique_ptr<win32::backend::Backend> inner);

  // Every later call of `call` fails until ClearFailures; with a `title`, only the calls about the
  // window of that title. The calls that can fail, and the Win32 calls that fail with them:
  // "DesktopMode" (GetDesktopMode, and so the adapter's display mode), "SetFullscreen"
  // (EnterFullscreen), "CreateWindow" (a top-level CreateWindowExA, and so DialogBoxParamA, whose
  // window is titled with the template's caption), "LockPixels" (LockWindowPixels), "Present"
  // (PresentWindowPixels), "ReadScreen" (ReadScreenPixels). Any other name throws
  // std::invalid_argument: the other calls report no failure.
  void Fail(const std::string& call, const std::string& title = {});
  void ClearFailures();

  // One line per call, in order, the window named by its title: "CreateWindow(Cel Shading)",
  // "Show(Cel Shading,1)", "Present(Cel Shading)", "ReadScreen(640x480)". The polling calls
  // (PumpEvents, WaitEvents, CursorPos, Hidden, TickCount) are not logged: how often they come is
  // the pump's business, not an outcome.
  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  bool DesktopMode(win32::DisplayMode* mode) override;
  bool SetFullscreen(win32::backend::NativeWindow* window, bool fullscreen) override;
  win32::backend::NativeWindow* CreateWindow(HWND hwnd, const RECT& client, const char* title) override;
  void DestroyWindow(win32::backend::NativeWindow* window) override;
  void SetTitle(win32::backend::NativeWindow* window, const char* title) override;
  void SetClientRect(win32::backend::NativeWindow* window, const RECT& client) override;
  void Show(win32::backend::NativeWindow* window, bool show) override;
  void Raise(win32::backend::NativeWindow* window) override;
  bool Hidden(win32::backend::NativeWindow* window) override;
  bool LockPixels(win32::backend::NativeWindow* window, win32::PixelView* view) override;
  bool Present(win32::backend::NativeWindow* window) override;
  bool ReadScreen(uint32_t* argb, int width, int height, int pitchBytes) override;
  void PumpEvents() override;
  bool WaitEvents() override;
  bool CursorPos(POINT* point) override;
  void SetCursorVisible(bool visible) override;
  void SetScreenSaverInhibited(bool inhibited) override;
  DWORD TickCount() override;

 private:
  struct Failure {
    std::string call;
    std::string title;  // empty: any window, or none
  };
  // Logs the call as "call(arguments())" and says whether it is to fail. Without memory for the
  // line the call goes unlogged: a decorator never throws into the core.
  template <typename Arguments>
  bool Called(const char* call, const std::string& title, Arguments arguments);
  const std::string& TitleOf(win32::backend::NativeWindow* window) const;

  std::unique_ptr<win32::backend::Backend> inner_;
  std::vector<Failure> failures_;
  std::vector<std::string> calls_;
  // The title each native window was created or last retitled with, to name it in the log.
  std::vector<std::pair<win32::backend::NativeWindow*, std::string>> titles_;
};

// Installs the headless window system wrapped in a decorator and returns the decorator, which
// the core owns: the reference holds until the next install.
WindowSystemDecorator& InstallDecoratedHeadless(const win32::headless::ScreenConfig& config = {});

}  // namespace win32test
