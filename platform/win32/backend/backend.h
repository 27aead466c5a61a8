// The seam between the Win32 core and a window system, in the manner of a driver table: the core
// makes every call to the system through one Backend, installed once at start-up (SDL2 by the
// program's entry point; the headless one, or a test's decorator of it, by a test). The core owns
// every Win32 rule (messages, focus, frame metrics, key state); a backend only provides native
// windows with pixel surfaces, display modes, the screen, the clock and raw input, which it reports
// through the input sink below.
#pragma once

#include <memory>
#include <optional>

#include "platform/win32/frame_metrics.h"
#include "platform/win32/window_system.h"

namespace win32::backend {

// A backend's own record of a top-level window; children have none.
struct NativeWindow;

class Backend {
 public:
  virtual ~Backend() = default;

  virtual bool DesktopMode(DisplayMode* mode) = 0;  // false: there is no display
  // Shows the window over the whole screen without a frame, through the desktop's fullscreen
  // protocol where a manager runs, or back as it was; the display's mode never changes. The core
  // then places the window over the screen (or back), as where no manager runs.
  virtual bool SetFullscreen(NativeWindow* window, bool fullscreen) = 0;

  // A hidden window whose client area covers `client` (screen pixels). Null without a display.
  virtual NativeWindow* CreateWindow(HWND hwnd, const RECT& client, const char* title) = 0;
  virtual void DestroyWindow(NativeWindow* window) = 0;
  virtual void SetTitle(NativeWindow* window, const char* title) = 0;
  virtual void SetClientRect(NativeWindow* window, const RECT& client) = 0;
  virtual void Show(NativeWindow* window, bool show) = 0;
  virtual void Raise(NativeWindow* window) = 0;
  // Whether the window system shows none of the window: unmapped (hidden, on another workspace)
  // or iconic, as it last reported.
  virtual bool Hidden(NativeWindow* window) = 0;
  virtual bool LockPixels(NativeWindow* window, PixelView* view) = 0;
  // False when the pixels could not be handed to the window system.
  virtual bool Present(NativeWindow* window) = 0;
  // False when the screen cannot be read (see ReadScreenPixels).
  virtual bool ReadScreen(uint32_t* argb, int width, int height, int pitchBytes) = 0;

  // Reports pending raw input through the input sink; never blocks.
  virtual void PumpEvents() = 0;
  // Blocks until input may have arrived. False when nothing can ever arrive (a headless test
  // without an idle handler), so that a modal loop ends instead of hanging.
  virtual bool WaitEvents() = 0;

  virtual bool CursorPos(POINT* point) = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  virtual void SetScreenSaverInhibited(bool inhibited) = 0;
  virtual DWORD TickCount() = 0;
};

// Makes the backend the active one and resets the core: no windows, classes or queued messages,
// keys up, cursor count 0. The previous backend is destroyed.
void Install(std::unique_ptr<Backend> backend);
// The active backend. Before one is installed (or after Install(nullptr)) it is a window system
// without a display: no desktop mode, no native windows, no screen, the boot clock.
Backend& Active();

// The boot clock in milliseconds (CLOCK_BOOTTIME: counts suspended time), wrapping at 2^32.
DWORD BootClockMilliseconds();

}  // namespace win32::backend

// Raw input as the window system reports it; the core turns it into messages and key state.
namespace win32::input {

// A key went down or up. `virtualKey` may name a side (VK_LSHIFT, VK_RCONTROL, ...); messages carry
// the side-less code (VK_SHIFT) as the platform does. `repeat` marks an auto-repeated key-down.
void KeyEvent(int virtualKey, bool down, bool repeat);
// A mouse button (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON) went down or up at a screen position.
void ButtonEvent(int virtualButton, bool down, POINT screen);
// A button changed state where none of our windows could see it (pressed or released over
// another window or the desktop): the key state follows, but no window gets a message, since
// button messages are only for presses over the window.
void ButtonStateEvent(int virtualButton, bool down);
// The cursor moved to a screen position.
void CursorEvent(POINT screen);
// The window system asked the window to close (its close box).
void CloseRequest(HWND hwnd);
// The window system placed a top-level window: its client area covers `client` (screen pixels),
// inside the frame it draws (a manager's decoration; all zero over the whole screen), or inside our
// own frame where it draws none (nullopt). WM_MOVE and WM_SIZE follow what changed.
void WindowPlaced(HWND hwnd, const RECT& client, std::optional<FrameInsets> frame);
// The window system destroyed a top-level window itself (another program did): the window goes
// as DestroyWindow takes it, its procedure getting WM_DESTROY and WM_NCDESTROY.
void WindowDestroyed(HWND hwnd);
// The connection to the window system is gone for good: every window goes as above, and the
// thread's loop, whichever runs (a modal dialog's included), gets a quit message with exit code 1.
// The backend reports no display from then on.
void DisplayLost();
// The end of the run asked from outside the program (SIGINT, SIGTERM): the thread's next look at
// its queue finds a quit message with exit code 0. Async-signal-safe: it only sets a flag.
void QuitRequest();

// Whether the calling thread's queue holds anything to retrieve (posted, quit or paint), so a
// backend's wait can tell a script that makes progress from one that never will.
bool MessagesPending();

}  // namespace win32::input
