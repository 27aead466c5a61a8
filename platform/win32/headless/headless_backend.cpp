// The in-memory window system: a screen of the configured mode, windows with pixel surfaces in the
// screen's format, presented frames kept as the window's bytes (decoded when read, as a screen
// shows them), and input driven by a test.
#include <algorithm>
#include <optional>
#include <string>

#include "platform/win32/backend/backend.h"
#include "platform/win32/headless/headless.h"
#include "platform/win32/input_state.h"
#include "platform/win32/window_table.h"

namespace win32::backend {

struct NativeWindow {
  HWND hwnd;
  RECT client;  // screen pixels
  std::string title;
  bool shown = false;
  bool iconic = false;  // the window system took it off the screen (headless::SetWindowHidden)
  PixelFormat format{};
  int pitch = 0;
  std::vector<uint8_t> surface;
  // The surface's bytes as last presented: copied whole, like a window system taking a frame.
  // The window may be resized or the screen's depth change afterwards: the frame keeps its own.
  int presentedWidth = 0;
  int presentedHeight = 0;
  int presentedPitch = 0;
  PixelFormat presentedFormat{};
  std::vector<uint8_t> presented;
  int presentCount = 0;

  // Row y of the presented frame as 0xAARRGGBB.
  void PresentedRow(int y, uint32_t* argb) const {
    PixelCodec(presentedFormat).UnpackRow(presented.data() + static_cast<size_t>(y) * presentedPitch, presentedWidth, argb);
  }
};

}  // namespace win32::backend

namespace win32::headless {

namespace {

using backend::NativeWindow;

// How many idle calls in a row may pass with nothing to retrieve before a wait gives up: a script
// that never ends the loop it drives fails instead of hanging the test.
constexpr int kIdleCallLimit = 100000;

PixelFormat FormatFor(int bitsPerPixel) { return bitsPerPixel == 16 ? kRgb565 : kXrgb8888; }

class HeadlessBackend;
HeadlessBackend* current = nullptr;

class HeadlessBackend final : public backend::Backend {
 public:
  explicit HeadlessBackend(const ScreenConfig& config) : config_(config) {
    desktop_ = {config.width, config.height, config.bitsPerPixel, 60};
    current = this;
  }
  ~HeadlessBackend() override {
    if (current == this) current = nullptr;
  }

  bool DesktopMode(DisplayMode* mode) override {
    if (!config_.displayAvailable) return false;
    *mode = desktop_;
    return true;
  }
  // No manager: the core lays the window over the screen itself.
  bool SetFullscreen(NativeWindow*, bool) override { return config_.displayAvailable; }

  NativeWindow* CreateWindow(HWND hwnd, const RECT& client, const char* title) override {
    if (!config_.displayAvailable) return nullptr;
    auto window = std::make_unique<NativeWindow>();
    window->hwnd = hwnd;
    window->title = title ? title : "";
    Resize(*window, client);
    windows_.push_back(std::move(window));
    return windows_.back().get();
  }
  void DestroyWindow(NativeWindow* window) override {
    std::erase_if(windows_, [window](const std::unique_ptr<NativeWindow>& w) { return w.get() == window; });
  }
  void SetTitle(NativeWindow* window, const char* title) override { window->title = title ? title : ""; }
  void SetClientRect(NativeWindow* window, const RECT& client) override { Resize(*window, client); }
  void Show(NativeWindow* window, bool show) override { window->shown = show; }
  void Raise(NativeWindow*) override {}  // stacking is the core's top-level order
  bool Hidden(NativeWindow* window) override { return !window->shown || window->iconic; }

  bool LockPixels(NativeWindow* window, PixelView* view) override {
    const int width = window->client.right - window->client.left;
    const int height = window->client.bottom - window->client.top;
    if (window->surface.empty()) return false;
    *view = {window->surface.data(), window->pitch, width, height, window->format};
    return true;
  }
  bool Present(NativeWindow* window) override {
    const int width = window->client.right - window->client.left;
    const int height = window->client.bottom - window->client.top;
    window->presentedWidth = width;
    window->presentedHeight = height;
    window->presentedPitch = window->pitch;
    window->presentedFormat = window->format;
    window->presented.assign(window->surface.begin(), window->surface.begin() + static_cast<size_t>(height) * window->pitch);
    ++window->presentCount;
    return true;
  }

  // Presented frames of the shown windows, bottom to top, over a black desktop.
  bool ReadScreen(uint32_t* argb, int width, int height, int pitchBytes) override {
    for (int y = 0; y < height; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(argb) + static_cast<size_t>(y) * pitchBytes);
      std::fill(row, row + width, 0xFF000000u);
    }
    for (HWND hwnd : Table().topLevelOrder) {
      const Window* record = FindWindow(hwnd);
      const NativeWindow* window = record ? record->native : nullptr;
      if (!window || !window->shown || window->presented.empty()) continue;
      std::vector<uint32_t> decoded(static_cast<size_t>(window->presentedWidth));
      for (int y = 0; y < window->presentedHeight; ++y) {
        const int sy = window->client.top + y;
        if (sy < 0 || sy >= height) continue;
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(argb) + static_cast<size_t>(sy) * pitchBytes);
        window->PresentedRow(y, decoded.data());
        for (int x = 0; x < window->presentedWidth; ++x) {
          const int sx = window->client.left + x;
          if (sx >= 0 && sx < width) row[sx] = decoded[static_cast<size_t>(x)];
        }
      }
    }
    return true;
  }

  void PumpEvents() override {}
  bool WaitEvents() override {
    if (!idleHandler) return false;
    const std::function<void()> handler = idleHandler;  // the handler may replace itself
    handler();
    if (current != this) return true;  // the handler installed a new window system
    idleCalls = input::MessagesPending() ? 0 : idleCalls + 1;
    return idleCalls <= kIdleCallLimit;
  }

  bool CursorPos(POINT* point) override {
    if (!config_.displayAvailable) return false;
    *point = CursorPosition();
    return true;
  }
  void SetCursorVisible(bool) override {}
  void SetScreenSaverInhibited(bool inhibited) override { screenSaverInhibited = inhibited; }
  DWORD TickCount() override { return frozenTicks ? *frozenTicks : backend::BootClockMilliseconds(); }

  // What the test functions below drive and read.
  std::function<void()> idleHandler;
  std::optional<DWORD> frozenTicks;
  bool screenSaverInhibited = false;
  int idleCalls = 0;

  void LoseDisplay() { config_.displayAvailable = false; }
  NativeWindow* NativeOf(HWND hwnd) {
    for (auto& window : windows_) {
      if (window->hwnd == hwnd) return window.get();
    }
    return nullptr;
  }

 // A new size gives a new, black surface.
  void Resize(NativeWindow& window, const RECT& client) {
    const int width = std::max<int>(client.right - client.left, 0);
    const int height = std::max<int>(client.bottom - client.top, 0);
    const PixelFormat format = FormatFor(desktop_.bitsPerPixel);
    const bool same = width == window.client.right - window.client.left &&
                      height == window.client.bottom - window.client.top &&
                      format.bitsPerPixel == window.format.bitsPerPixel && !window.surface.empty();
    window.client = client;
    if (same) return;
    window.format = format;
    window.pitch = width * (format.bitsPerPixel / 8);
    window.surface.assign(static_cast<size_t>(window.pitch) * height, 0);
  }

 private:
  ScreenConfig config_;
  DisplayMode desktop_{};
  std::vector<std::unique_ptr<NativeWindow>> windows_;
};

// The headless window system, installing it if another one (or none) is active.
HeadlessBackend& Headless() {
  if (!current) Install();
  return *current;
}

void Progress() { Headless().idleCalls = 0; }

}  // namespace

std::unique_ptr<backend::Backend> Create(const ScreenConfig& config) { return std::make_unique<HeadlessBackend>(config); }

void Install(const ScreenConfig& config) { backend::Install(Create(config)); }

void KeyDown(int virtualKey, bool repeat) {
  Progress();
  input::KeyEvent(virtualKey, true, repeat);
}
void KeyUp(int virtualKey) {
  Progress();
  input::KeyEvent(virtualKey, false, false);
}
void MoveCursor(int x, int y) {
  Progress();
  input::CursorEvent({x, y});
}
void ButtonDown(int virtualButton) {
  Progress();
  input::ButtonEvent(virtualButton, true, CursorPosition());
}
void ButtonUp(int virtualButton) {
  Progress();
  input::ButtonEvent(virtualButton, false, CursorPosition());
}
void Click(int x, int y, int virtualButton) {
  MoveCursor(x, y);
  ButtonDown(virtualButton);
  ButtonUp(virtualButton);
}
void RequestClose(HWND window) {
  Progress();
  input::CloseRequest(window);
}
void DestroyByWindowSystem(HWND window) {
  Progress();
  input::WindowDestroyed(window);
}
void LoseDisplay() {
  Progress();
  Headless().LoseDisplay();
  input::DisplayLost();
}

void PlaceWindow(HWND window, const RECT& client, std::optional<FrameInsets> frame) {
  Progress();
  NativeWindow* native = Headless().NativeOf(window);
  if (!native) return;
  Headless().Resize(*native, client);
  input::WindowPlaced(window, client, frame);
}

void SetWindowHidden(HWND window, bool hidden) {
  Progress();
  if (NativeWindow* native = Headless().NativeOf(window)) native->iconic = hidden;
}

void SetIdleHandler(std::function<void()> handler) { Headless().idleHandler = std::move(handler); }
void SetTickCount(DWORD milliseconds) { Headless().frozenTicks = milliseconds; }

std::vector<uint32_t> WindowPixels(HWND window, int* width, int* height) {
  const NativeWindow* native = Headless().NativeOf(window);
  const bool any = native && !native->presented.empty();
  if (width) *width = any ? native->presentedWidth : 0;
  if (height) *height = any ? native->presentedHeight : 0;
  if (!any) return {};
  std::vector<uint32_t> argb(static_cast<size_t>(native->presentedWidth) * native->presentedHeight);
  for (int y = 0; y < native->presentedHeight; ++y) {
    native->PresentedRow(y, argb.data() + static_cast<size_t>(y) * native->presentedWidth);
  }
  return argb;
}

int PresentCount(HWND window) {
  const NativeWindow* native = Headless().NativeOf(window);
  return native ? native->presentCount : 0;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> result;
  for (const auto& [key, window] : Table().windows) {
    if (IsTopLevel(*window)) result.push_back(window->handle);
  }
  return result;
}

bool ScreenSaverInhibited() { return Headless().screenSaverInhibited; }
int CursorDisplayCount() { return Table().cursorCount; }

}  // namespace win32::headless
