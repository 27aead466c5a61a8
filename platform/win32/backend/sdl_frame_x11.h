// Plain X windows that carry the frames our layer draws itself, on a connection of their own.
// Kept apart because the X11 headers define names (Window, None, Bool) that clash with the core's.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace win32::sdl {

class X11FrameWindows {
 public:
  using Id = unsigned long;  // an X window id; 0 is none

  struct Event {
    enum Kind { kExpose, kPress, kRelease, kDrag } kind;
    Id window;
    int x, y, width, height;  // the exposed area, or the pointer position with width and height 0
    int button;               // 1 is the left button; a drag is the pointer moving while it is down
    int rootX, rootY;         // the pointer on the screen
  };

  X11FrameWindows();  // connects to $DISPLAY; not open when that fails
  ~X11FrameWindows();
  X11FrameWindows(const X11FrameWindows&) = delete;
  X11FrameWindows& operator=(const X11FrameWindows&) = delete;

  bool IsOpen() const { return display_ != nullptr; }
  // Whether a window manager announces itself (_NET_SUPPORTING_WM_CHECK naming a live window
  // that names itself). Asked of the server once per process.
  bool WindowManagerRuns();

  // An unmapped window without a name (so that a search by title finds only the client).
  Id Create(int x, int y, int width, int height);
  void Destroy(Id window);
  void Place(Id window, int x, int y, int width, int height);
  // Maps the window and stacks it directly below the client's.
  void ShowBelow(Id window, SDL_Window* client);
  void Hide(Id window);
  // Puts the area (x, y, width, height) of a 0xAARRGGBB picture of `pitchPixels` on the window.
  void Draw(Id window, const uint32_t* argb, int pitchPixels, int x, int y, int width, int height);

  // The next pending event on our windows; false when none is queued. Never blocks. Of a run of
  // drag motions only the latest is reported.
  bool NextEvent(Event* event);

 private:
  void* display_ = nullptr;
};

}  // namespace win32::sdl
