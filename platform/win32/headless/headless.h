// The in-memory window system for tests and benchmarks (the program never links it): a screen,
// windows and an input queue that a test drives. Install it before the first window call; nothing
// here needs a display.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/win32/backend/backend.h"
#include "platform/win32/frame_metrics.h"
#include "platform/win32/window_system.h"

namespace win32::headless {

struct ScreenConfig {
  int width = 1280;
  int height = 1024;
  int bitsPerPixel = 32;         // 16 or 32; any other is a layout no device format has
  bool displayAvailable = true;  // false: behaves as "no display"
};

// Makes a new headless window system the active one, which resets the core: no windows, no
// classes, empty queue, keys and buttons up, cursor at (0, 0), show-cursor count 0.
void Install(const ScreenConfig& config = {});
// The window system without installing it, for a test to wrap before it installs the wrapper.
// The functions below drive the one created last.
std::unique_ptr<backend::Backend> Create(const ScreenConfig& config = {});

// Input, delivered the way a real window system would: keys to the focused window (repeat marks an
// auto-repeated key-down), buttons to the window under the cursor, cursor in screen pixels.
void KeyDown(int virtualKey, bool repeat = false);
void KeyUp(int virtualKey);
void MoveCursor(int x, int y);
void ButtonDown(int virtualButton);  // VK_LBUTTON, VK_RBUTTON, VK_MBUTTON
void ButtonUp(int virtualButton);
void Click(int x, int y, int virtualButton = 0x01);  // move, press, release
void RequestClose(HWND window);                       // the close box
// What the window system does on its own: destroys a top-level window (as another program can),
// or goes away altogether, taking every window and reporting no display from then on.
void DestroyByWindowSystem(HWND window);
void LoseDisplay();

// The window system places a top-level window's client area at `client` (screen pixels), as a
// manager placing or moving it does (with the frame it draws around it) or a user dragging our own
// frame (nullopt: no frame of the window system's).
void PlaceWindow(HWND window, const RECT& client, std::optional<FrameInsets> frame);
// The window system takes the window off the screen (a minimise, another workspace) or brings it
// back. Present then paces itself by the window's events, which an idle handler scripts.
void SetWindowHidden(HWND window, bool hidden);

// Called whenever the thread waits on the window system: for a message on an empty queue (a modal
// dialog's loop, for example) or for a hidden window to show again; a test uses it to script input
// and time. Pass an empty function to remove it.
void SetIdleHandler(std::function<void()> handler);

// Freezes timeGetTime at the given tick count (milliseconds since boot, wrapping at 2^32) until
// the next call or Install; without it the headless clock is the real boot clock.
void SetTickCount(DWORD milliseconds);

// What a window last presented, as 0xAARRGGBB; empty when it never presented.
std::vector<uint32_t> WindowPixels(HWND window, int* width, int* height);
int PresentCount(HWND window);
// The top-level windows that exist now, oldest first.
std::vector<HWND> TopLevelWindows();
// Whether the screen saver is currently held off.
bool ScreenSaverInhibited();
// The show-cursor display count (0 at start; the cursor shows while it is >= 0).
int CursorDisplayCount();

}  // namespace win32::headless
