// Frames for top-level windows on an X desktop without a window manager, where nobody else would
// draw a caption, border or close box. Each captioned window gets a plain X window at its outer
// rectangle, stacked just below the client window; it is painted only when exposed. Dragging the
// caption moves the window, as a manager would; the window system then reports the new place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/text/text.h"
#include "platform/win32/backend/sdl_frame_x11.h"
#include "platform/win32/win32.h"

struct SDL_Window;

namespace win32::sdl {

// How the client window stands, as the SDL2 backend knows it.
struct ClientState {
  HWND hwnd;
  SDL_Window* window;
  RECT client;        // screen pixels
  const char* title;
  bool shown;
  bool overScreen;    // switched to a display mode or laid over the whole screen
};

class WindowFrames {
 public:
  // Decides once whether frames are needed: an X display and no window manager.
  WindowFrames();
  ~WindowFrames();
  WindowFrames(const WindowFrames&) = delete;
  WindowFrames& operator=(const WindowFrames&) = delete;

  bool Enabled() const { return windows_ != nullptr; }
  // Makes the window's frame follow it: created, placed, repainted, shown or hidden as needed.
  // Called after every change to the client window.
  void Update(const ClientState& state);
  void Remove(HWND hwnd);
  // Exposes, close box clicks (a click becomes the window's close request) and caption drags,
  // which move client windows: where each moved one is now. (SDL reports no move it made itself.)
  struct Moved {
    HWND hwnd;
    RECT client;
  };
  std::vector<Moved> Pump();

 private:
  struct Frame;
  Frame* Find(HWND hwnd);
  Frame* FindById(X11FrameWindows::Id id);
  void Repaint(Frame& frame);
  bool Drag(Frame& frame, int rootX, int rootY);

  std::unique_ptr<X11FrameWindows> windows_;  // null: frames are not drawn by us
  std::unique_ptr<text::Face> titleFace_;
  bool faceOpened_ = false;
  std::vector<std::unique_ptr<Frame>> frames_;
};

}  // namespace win32::sdl
