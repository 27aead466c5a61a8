// The window layer's process-wide state: the active backend and the core's window records.
#include "platform/win32/backend/backend.h"
#include "platform/win32/window_table.h"

namespace win32 {

namespace {

// What the core talks to before a window system is installed: a system without a display, so
// that every Win32 call fails as it does where there is none. No native window ever exists here,
// so the calls about one are never made.
class NoDisplay final : public backend::Backend {
 public:
  bool DesktopMode(DisplayMode*) override { return false; }
  bool SetFullscreen(backend::NativeWindow*, bool) override { return false; }
  backend::NativeWindow* CreateWindow(HWND, const RECT&, const char*) override { return nullptr; }
  void DestroyWindow(backend::NativeWindow*) override {}
  void SetTitle(backend::NativeWindow*, const char*) override {}
  void SetClientRect(backend::NativeWindow*, const RECT&) override {}
  void Show(backend::NativeWindow*, bool) override {}
  void Raise(backend::NativeWindow*) override {}
  bool Hidden(backend::NativeWindow*) override { return true; }
  bool LockPixels(backend::NativeWindow*, PixelView*) override { return false; }
  bool Present(backend::NativeWindow*) override { return false; }
  bool ReadScreen(uint32_t*, int, int, int) override { return false; }
  void PumpEvents() override {}
  bool WaitEvents() override { return false; }
  bool CursorPos(POINT*) override { return false; }
  void SetCursorVisible(bool) override {}
  void SetScreenSaverInhibited(bool) override {}
  DWORD TickCount() override { return backend::BootClockMilliseconds(); }
};

// Owned in this one place and torn down in one order: the backend first (closing its native
// windows may still look up their records), then the records. Never by static destruction: an
// exit() from anywhere (a library's fatal error path) must not run window-system teardown behind
// the program's back, with records or connections already gone. The process start-up code ends
// it explicitly (backend::Install(nullptr)); what is left at exit is reclaimed with the process.
struct WindowLayer {
  WindowTable table;
  std::unique_ptr<backend::Backend> backend;
  NoDisplay noDisplay;  // active while no backend is installed
};

WindowLayer& Layer() {
  static WindowLayer* const layer = new WindowLayer;
  return *layer;
}

}  // namespace

WindowTable& Table() { return Layer().table; }

void ResetWindowTable() { Layer().table = WindowTable{}; }

}  // namespace win32

namespace win32::backend {

void Install(std::unique_ptr<Backend> backend) {
  // The old backend takes its native windows with it; the core then forgets their records.
  Layer().backend.reset();
  Layer().backend = std::move(backend);
  ResetWindowTable();
  ResetMessageQueue();
  ResetInputState();
}

Backend& Active() { return Layer().backend ? *Layer().backend : Layer().noDisplay; }

}  // namespace win32::backend
