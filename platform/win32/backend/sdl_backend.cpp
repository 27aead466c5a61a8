// The SDL2 window system. Each top-level window is an SDL window covering exactly its client area,
// presented through the window surface: with framebuffer acceleration off that is X11 shared
// memory in the screen's own format. The window manager draws the frame around it and decides
// where it goes; where none runs, our own frame windows do (sdl_frame.h). Either way the core
// learns where each window really is from SDL's window events.
#include <SDL.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/sdl.h"
#include "platform/win32/backend/sdl_frame.h"
#include "platform/win32/backend/sdl_keymap.h"
#include "platform/win32/backend/sdl_x11_connection.h"
#include "platform/win32/backend/sdl_x11_screen.h"

namespace win32::backend {

struct NativeWindow {
  HWND hwnd;
  SDL_Window* window;
  Uint32 id;
  unsigned long x11Window;        // 0 off X11
  std::string title;
  RECT client;                    // screen pixels, as the window system last placed it
  SDL_Surface* shadow = nullptr;  // a 32-bit stand-in when the window surface has another depth
  bool fullscreen = false;        // shown over the screen by the manager (SDL's desktop fullscreen)
  bool overScreen = false;        // over the whole screen, by the manager or by us
  bool shown = false;
  bool mapped = false;            // the window system has shown it at least once
  bool vanished = false;          // destroyed by another program
  bool vanishTold = false;        // and the core told so
  // What the core was told or asked for last: a report is due when the window system differs.
  RECT coreClient{};
  std::optional<FrameInsets> coreFrame{};
};

}  // namespace win32::backend

namespace win32::sdl {

namespace {

using backend::NativeWindow;

// Where no rate is known, displays are taken to run at 60 Hz.
constexpr int kAssumedRefreshRate = 60;
// How long one wait blocks at most, so the cursor poll and other threads' posts are seen.
constexpr int kWaitMilliseconds = 10;

// The depth a display is known by: 32 for 8-bit channels in four bytes, 24 in three, 16 for
// 5-6-5. Any other layout keeps its own count of colour bits (0 for a palette, 15 for 5-5-5),
// which names no format the device presents to.
int DepthOf(Uint32 format) {
  int bits = 0;
  Uint32 red = 0, green = 0, blue = 0, alpha = 0;
  if (!SDL_PixelFormatEnumToMasks(format, &bits, &red, &green, &blue, &alpha)) return 0;
  const int colour = std::popcount(red) + std::popcount(green) + std::popcount(blue);
  if (colour == 24) return SDL_BYTESPERPIXEL(format) == 4 ? 32 : 24;
  return colour;
}

DisplayMode ToMode(const SDL_DisplayMode& mode) {
  return {mode.w, mode.h, DepthOf(mode.format), mode.refresh_rate > 0 ? mode.refresh_rate : kAssumedRefreshRate};
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool SameFrame(const std::optional<FrameInsets>& a, const std::optional<FrameInsets>& b) {
  if (!a || !b) return !a && !b;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

int ButtonFromSdl(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return VK_LBUTTON;
    case SDL_BUTTON_RIGHT: return VK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return VK_MBUTTON;
    default: return 0;
  }
}

// A display only counts when SDL runs on the driver the user asked for (SDL_VIDEODRIVER) or on a
// real display server; SDL's silent fallbacks ("offscreen", "dummy") would run invisibly.
bool IsRequestedDriver(const char* driver) {
  if (!driver) return false;
  if (const char* requested = std::getenv("SDL_VIDEODRIVER"); requested && *requested) {
    return SDL_strcasecmp(driver, requested) == 0;
  }
  return std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0;
}

class SdlBackend final : public backend::Backend {
 public:
  SdlBackend() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");  // held off only on request
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");  // the first click on a window counts
    SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
    // SDL would turn SIGINT and SIGTERM into a quit event, which this layer ignores (it also comes
    // when the last window closes); the process start-up code turns them into quit messages.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    InstallXErrorHandlers();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    if (!IsRequestedDriver(SDL_GetCurrentVideoDriver())) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return;
    }
    video_ = true;
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
      // SDL shows its connection only through a window: a hidden one, at once, makes the
      // connection's loss survivable before the program's first window.
      if (SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN)) {
        SurviveConnectionLoss(probe);
        SDL_DestroyWindow(probe);
      }
      SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // for the windows other programs destroy
      screen_ = std::make_unique<X11Screen>();
      frames_ = std::make_unique<WindowFrames>();
    }
  }

  // After a lost connection SDL is left as it is: its teardown would talk to the server, and on
  // a connection it keeps to itself Xlib would end the process. The process's end reclaims it.
  ~SdlBackend() override {
    for (NativeWindow* window : windows_) Free(window);
    frames_.reset();
    screen_.reset();
    // SDL_Quit also closes SDL's D-Bus connection, which quitting the video alone keeps.
    if (!XConnectionLost()) SDL_Quit();
  }

  bool DesktopMode(DisplayMode* mode) override {
    if (!Connected()) return false;
    SDL_DisplayMode current{};
    if (SDL_GetCurrentDisplayMode(0, &current) != 0) return false;
    *mode = ToMode(current);
    return true;
  }

  // A manager is asked for its fullscreen state, which it shows without decoration; without one,
  // the core's placing of the window over the screen is all it takes.
  bool SetFullscreen(NativeWindow* window, bool fullscreen) override {
    if (!Live(window)) return false;
    if (ManagerRuns()) {
      if (SDL_SetWindowFullscreen(window->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
      window->fullscreen = fullscreen;
    }
    window->overScreen = fullscreen;
    if (fullscreen) {
      if (window->shown) SDL_RaiseWindow(window->window);
      Reframe(window);  // our frame goes; coming back, it returns with the window's place
    }
    return true;
  }

  NativeWindow* CreateWindow(HWND hwnd, const RECT& client, const char* title) override {
    if (!Connected()) return nullptr;
    const int width = std::max<int>(client.right - client.left, 1);
    const int height = std::max<int>(client.bottom - client.top, 1);
    SDL_Window* window = SDL_CreateWindow(title ? title : "", client.left, client.top, width, height, SDL_WINDOW_HIDDEN);
    if (!window) return nullptr;
    NativeWindow* native = nullptr;
    try {
      native = new NativeWindow{hwnd, window, SDL_GetWindowID(window), X11WindowOf(window), title ? title : "", client};
      native->coreClient = client;
      windows_.push_back(native);
    } catch (const std::bad_alloc&) {
      delete native;
      SDL_DestroyWindow(window);
      return nullptr;
    }
    return native;
  }

  void DestroyWindow(NativeWindow* window) override {
    std::erase(windows_, window);
    Free(window);
  }

  void SetTitle(NativeWindow* window, const char* title) override {
    window->title = title ? title : "";
    if (!Live(window)) return;
    SDL_SetWindowTitle(window->window, window->title.c_str());
    Reframe(window);
  }

  void SetClientRect(NativeWindow* window, const RECT& client) override {
    window->coreClient = client;
    if (window->fullscreen) return;  // the manager keeps it over the screen
    window->client = client;
    if (!Live(window)) return;
    SDL_SetWindowPosition(window->window, client.left, client.top);
    SDL_SetWindowSize(window->window, std::max<int>(client.right - client.left, 1), std::max<int>(client.bottom - client.top, 1));
    Reframe(window);
  }

  void Show(NativeWindow* window, bool show) override {
    window->shown = show;
    if (!Live(window)) return;
    if (show) {
      SDL_ShowWindow(window->window);
    } else {
      SDL_HideWindow(window->window);
    }
    Reframe(window);
  }

  bool Hidden(NativeWindow* window) override {
    return (SDL_GetWindowFlags(window->window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
  }

  // Without a window manager nobody gives the keyboard to a new window: take it.
  void Raise(NativeWindow* window) override {
    if (!Live(window) || !(SDL_GetWindowFlags(window->window) & SDL_WINDOW_SHOWN)) return;
    SDL_RaiseWindow(window->window);
    SDL_SetWindowInputFocus(window->window);
    Reframe(window);  // back directly below its window
  }

  bool LockPixels(NativeWindow* window, PixelView* view) override {
    if (!Live(window)) return false;
    SDL_Surface* surface = SDL_GetWindowSurface(window->window);
    if (!surface) return false;
    const int bytes = surface->format->BytesPerPixel;
    SDL_Surface* target = surface;
    if (bytes != 2 && bytes != 4) {
      if (!window->shadow || window->shadow->w != surface->w || window->shadow->h != surface->h) {
        SDL_FreeSurface(window->shadow);
        window->shadow = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
        if (!window->shadow) return false;
      }
      target = window->shadow;
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
    const SDL_PixelFormat* format = target->format;
    *view = {static_cast<uint8_t*>(target->pixels), target->pitch, target->w, target->h,
             {format->BytesPerPixel * 8, format->Rmask, format->Gmask, format->Bmask}};
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);  // window surfaces do not move
    return true;
  }

  bool Present(NativeWindow* window) override {
    if (!Live(window)) return false;
    SDL_Surface* surface = SDL_GetWindowSurface(window->window);
    if (!surface) return false;
    if (window->shadow && surface->format->BytesPerPixel != 2 && surface->format->BytesPerPixel != 4 &&
        SDL_BlitSurface(window->shadow, nullptr, surface, nullptr) != 0) {
      return false;
    }
    return SDL_UpdateWindowSurface(window->window) == 0 && Connected();  // not taken by a lost server
  }

  // Only the X11 screen can be read back. Where no client may read it (a Wayland session) the
  // screen reads black, and the device lays its own frame on top; a read that failed or that the
  // connection's loss cut short read nothing.
  bool ReadScreen(uint32_t* argb, int width, int height, int pitchBytes) override {
    if (!Connected()) return false;
    if (!screen_) {
      for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(argb) + static_cast<ptrdiff_t>(y) * pitchBytes);
        std::fill(row, row + width, 0xFF000000u);
      }
      return true;
    }
    return screen_->Read(argb, width, height, pitchBytes) && Connected();
  }

  // Not re-entered: a window procedure that asks for the cursor while an event is being turned
  // into messages (activation on a click) must not slip later events ahead of it. Without memory
  // for what an event becomes, that event is lost, as input the system has no room for; what is
  // left is taken up at the next pump.
  void PumpEvents() override {
    if (!video_ || lossReported_ || pumping_) return;
    pumping_ = true;
    try {
      SDL_Event event;
      while (SDL_PollEvent(&event)) Handle(event);
      if (frames_) {
        for (const WindowFrames::Moved& moved : frames_->Pump()) {
          if (NativeWindow* window = FindByHandle(moved.hwnd)) window->client = moved.client;
        }
      }
      // Reporting sends WM_MOVE and WM_SIZE, whose handlers may destroy windows.
      for (NativeWindow* window : std::vector<NativeWindow*>(windows_)) {
        if (std::find(windows_.begin(), windows_.end(), window) != windows_.end()) ReportPlace(window);
      }
    } catch (const std::bad_alloc&) {
    }
    PollGlobalMouse();
    pumping_ = false;
    // Told after the events, which may still be about the windows these take away. Telling
    // destroys windows, so each is looked for afresh; none takes memory, so none is lost.
    for (NativeWindow* window; (window = NextVanished()) != nullptr;) {
      window->vanishTold = true;
      input::WindowDestroyed(window->hwnd);
    }
    if (XConnectionLost()) {
      lossReported_ = true;
      input::DisplayLost();
    }
  }

  bool WaitEvents() override {
    if (!Connected()) return false;
    SDL_WaitEventTimeout(nullptr, kWaitMilliseconds);
    return true;
  }

  // The latest of the motion events and the global state, both taken now.
  bool CursorPos(POINT* point) override {
    if (!Connected()) return false;
    PumpEvents();
    *point = cursor_;
    return true;
  }

  void SetCursorVisible(bool visible) override {
    if (Connected()) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  }

  void SetScreenSaverInhibited(bool inhibited) override {
    if (!Connected()) return;
    if (inhibited) {
      SDL_DisableScreenSaver();
    } else {
      SDL_EnableScreenSaver();
    }
  }

  DWORD TickCount() override { return backend::BootClockMilliseconds(); }

 private:
  // A display to talk to: SDL's video runs and no connection to the server was lost.
  bool Connected() const { return video_ && !XConnectionLost(); }
  // A window to talk about: connected, and not destroyed by another program. SDL would wait
  // forever for the server to unmap a window that no longer exists.
  bool Live(const NativeWindow* window) const { return Connected() && !window->vanished; }

  // The frame we draw ourselves follows every change of its window.
  void Reframe(NativeWindow* window) {
    if (frames_) {
      frames_->Update({window->hwnd, window->window, window->client, window->title.c_str(), window->shown, window->overScreen});
    }
  }

  void Free(NativeWindow* window) {
    window->shown = false;  // so that leaving fullscreen brings no frame back
    if (window->fullscreen && Live(window)) SDL_SetWindowFullscreen(window->window, 0);
    if (frames_) frames_->Remove(window->hwnd);
    SDL_FreeSurface(window->shadow);
    if (Connected()) {
      if (window->vanished) PrepareToDestroyVanishedWindow(window->window);
      SDL_DestroyWindow(window->window);
    }
    delete window;
  }

  bool ManagerRuns() const { return !frames_ || !frames_->Enabled(); }

  // Tells the core where a window the window system has shown really is, and the frame a manager
  // draws around it (as it announces it through _NET_FRAME_EXTENTS, which SDL follows).
  void ReportPlace(NativeWindow* window) {
    if (!window->mapped || !Live(window)) return;
    std::optional<FrameInsets> frame;
    if (ManagerRuns()) {
      int top = 0, left = 0, bottom = 0, right = 0;
      if (SDL_GetWindowBordersSize(window->window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
      frame = FrameInsets{left, top, right, bottom};
    }
    if (SameRect(window->client, window->coreClient) && SameFrame(frame, window->coreFrame)) return;
    window->coreClient = window->client;
    window->coreFrame = frame;
    input::WindowPlaced(window->hwnd, window->client, frame);
    Reframe(window);
  }

  NativeWindow* FindByHandle(HWND hwnd) {
    for (NativeWindow* window : windows_) {
      if (window->hwnd == hwnd) return window;
    }
    return nullptr;
  }

  NativeWindow* FindById(Uint32 id) {
    for (NativeWindow* window : windows_) {
      if (window->id == id) return window;
    }
    return nullptr;
  }

  NativeWindow* FindByX11Window(unsigned long x11Window) {
    for (NativeWindow* window : windows_) {
      if (x11Window != 0 && window->x11Window == x11Window) return window;
    }
    return nullptr;
  }

  // A window another program destroyed that the core has not heard of yet.
  NativeWindow* NextVanished() {
    for (NativeWindow* window : windows_) {
      if (window->vanished && !window->vanishTold) return window;
    }
    return nullptr;
  }

  // A window-relative SDL position in screen pixels, by where the window was when the event came.
  POINT ToScreen(Uint32 windowId, int x, int y) {
    POINT point{x, y};
    if (const NativeWindow* window = FindById(windowId)) {
      point.x += window->client.left;
      point.y += window->client.top;
    }
    return point;
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (const int vk = VirtualKeyFromScancode(event.key.keysym.scancode)) {
          input::KeyEvent(vk, event.type == SDL_KEYDOWN, event.key.repeat != 0);
        }
        break;
      case SDL_MOUSEMOTION:
        cursor_ = ToScreen(event.motion.windowID, event.motion.x, event.motion.y);
        input::CursorEvent(cursor_);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (const int button = ButtonFromSdl(event.button.button)) {
          const bool down = event.type == SDL_MOUSEBUTTONDOWN;
          cursor_ = ToScreen(event.button.windowID, event.button.x, event.button.y);
          SetButton(button, down);
          input::ButtonEvent(button, down, cursor_);
        }
        break;
      case SDL_WINDOWEVENT:
        if (NativeWindow* window = FindById(event.window.windowID)) HandleWindowEvent(window, event.window);
        break;
      case SDL_SYSWMEVENT:
        // Our own destructions have taken the window out of the list before their notice comes.
        if (NativeWindow* window = FindByX11Window(DestroyedX11Window(event.syswm.msg))) window->vanished = true;
        break;
      default:
        break;  // SDL_QUIT after the last window closes is no request to end the program
    }
  }

  void HandleWindowEvent(NativeWindow* window, const SDL_WindowEvent& event) {
    RECT& client = window->client;
    switch (event.event) {
      case SDL_WINDOWEVENT_CLOSE:
        input::CloseRequest(window->hwnd);
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        InvalidateRect(window->hwnd, nullptr, FALSE);
        break;
      case SDL_WINDOWEVENT_SHOWN:
        window->mapped = true;
        break;
      case SDL_WINDOWEVENT_MOVED:
        client = {event.data1, event.data2, event.data1 + (client.right - client.left),
                  event.data2 + (client.bottom - client.top)};
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        client.right = client.left + event.data1;
        client.bottom = client.top + event.data2;
        break;
      default:
        break;
    }
  }

  // Motion, presses and releases outside every window reach SDL only through the global state,
  // which on the other hand misses pointer warps that the motion events report. So the global
  // state is taken only where it changed since the last poll.
  void PollGlobalMouse() {
    // Each poll is a round trip to the display server: once a millisecond is enough.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPoll_ < std::chrono::milliseconds(1)) return;
    lastPoll_ = now;
    int x = 0, y = 0;
    const Uint32 buttons = SDL_GetGlobalMouseState(&x, &y);
    if (x != lastGlobal_.x || y != lastGlobal_.y) {
      lastGlobal_ = {x, y};
      cursor_ = lastGlobal_;
      input::CursorEvent(cursor_);
    }
    const struct {
      Uint32 mask;
      int vk;
    } kButtons[] = {{SDL_BUTTON_LMASK, VK_LBUTTON}, {SDL_BUTTON_RMASK, VK_RBUTTON}, {SDL_BUTTON_MMASK, VK_MBUTTON}};
    for (const auto& button : kButtons) {
      const bool down = (buttons & button.mask) != 0;
      const bool changed = ((buttons ^ lastGlobalButtons_) & button.mask) != 0;
      if (!changed || down == ButtonDown(button.vk)) continue;
      // A change that no button event reported happened outside our windows (or its event is
      // still queued, and will post the message itself): only the key state follows.
      SetButton(button.vk, down);
      input::ButtonStateEvent(button.vk, down);
    }
    lastGlobalButtons_ = buttons;
  }

  bool ButtonDown(int vk) const { return (buttons_ >> vk) & 1; }
  void SetButton(int vk, bool down) { buttons_ = down ? buttons_ | (1u << vk) : buttons_ & ~(1u << vk); }

  bool video_ = false;
  bool pumping_ = false;
  bool lossReported_ = false;  // to the core, which then has no windows left here
  std::unique_ptr<X11Screen> screen_;
  std::unique_ptr<WindowFrames> frames_;  // only on X11
  std::vector<NativeWindow*> windows_;
  POINT cursor_{0, 0};      // as last reported to the core
  POINT lastGlobal_{-1, -1};  // the global state at the last poll
  Uint32 lastGlobalButtons_ = 0;
  std::chrono::steady_clock::time_point lastPoll_{};
  unsigned buttons_ = 0;  // bit per virtual button code, as last reported
};

}  // namespace

void Install() { backend::Install(std::make_unique<SdlBackend>()); }

}  // namespace win32::sdl
