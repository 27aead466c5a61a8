#include "platform/win32/backend/sdl_frame.h"

#include <SDL.h>

#include <algorithm>
#include <new>

#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/sdl_frame_paint.h"
#include "platform/win32/frame_metrics.h"

namespace win32::sdl {

namespace {

// The caption font of the classic look: bold 8 pt.
constexpr const char* kTitleFamilies = "Tahoma,Arial,Liberation Sans";
constexpr int kTitleWeight = 700;
constexpr int kTitlePixelHeight = 11;

bool Inside(const RECT& rect, int x, int y) { return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom; }

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

struct WindowFrames::Frame {
  HWND hwnd = nullptr;
  X11FrameWindows::Id id = 0;
  RECT outer{0, 0, 0, 0};
  FrameInsets insets{0, 0, 0, 0};
  std::string title;
  bool active = false;
  bool closeBox = false;
  bool pressed = false;  // the left button went down on the close box
  bool mapped = false;
  SDL_Window* client = nullptr;
  RECT clientRect{0, 0, 0, 0};  // screen pixels, as last updated
  // A caption drag: where the pointer and the client area were when the button went down.
  bool dragging = false;
  POINT grab{0, 0};
  RECT grabbed{0, 0, 0, 0};
  std::vector<uint32_t> pixels;  // the painted outer rectangle, put on the window when exposed

  int Width() const { return static_cast<int>(outer.right - outer.left); }
  int Height() const { return static_cast<int>(outer.bottom - outer.top); }
  FramePicture Picture() const { return {Width(), Height(), insets, title.c_str(), active, closeBox, pressed}; }
};

WindowFrames::WindowFrames() {
  auto windows = std::make_unique<X11FrameWindows>();
  if (windows->IsOpen() && !windows->WindowManagerRuns()) windows_ = std::move(windows);
}

WindowFrames::~WindowFrames() {
  for (const auto& frame : frames_) windows_->Destroy(frame->id);
}

// Without memory for a frame or its title the window goes without one until the next update.
void WindowFrames::Update(const ClientState& state) try {
  if (!Enabled()) return;
  Frame* frame = Find(state.hwnd);
  const DWORD style = static_cast<DWORD>(GetWindowLongA(state.hwnd, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(state.hwnd, GWL_EXSTYLE));
  const bool captioned = !(style & WS_CHILD) && (style & WS_CAPTION) == WS_CAPTION;
  if (!captioned || !state.shown || state.overScreen) {
    if (frame && frame->mapped) {
      windows_->Hide(frame->id);
      frame->mapped = false;
      frame->dragging = false;
    }
    return;
  }

  const FrameInsets insets = FrameInsetsFor(style, exStyle);
  const RECT outer{state.client.left - insets.left, state.client.top - insets.top, state.client.right + insets.right,
                   state.client.bottom + insets.bottom};
  if (!frame) {
    // Memory first, so that a window is made only for a frame that can be kept.
    auto created = std::make_unique<Frame>();
    frames_.reserve(frames_.size() + 1);
    const X11FrameWindows::Id id = windows_->Create(outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top);
    if (!id) return;
    frames_.push_back(std::move(created));
    frame = frames_.back().get();
    frame->hwnd = state.hwnd;
    frame->id = id;
    frame->outer = outer;
  }
  frame->client = state.window;
  frame->clientRect = state.client;
  const std::string title = state.title ? state.title : "";
  const bool closeBox = (style & WS_SYSMENU) != 0;
  const bool active = GetActiveWindow() == state.hwnd;
  const bool resized = frame->Width() != outer.right - outer.left || frame->Height() != outer.bottom - outer.top;
  const bool stale = frame->pixels.empty() || resized || title != frame->title || closeBox != frame->closeBox ||
                     active != frame->active ||
                     insets.left != frame->insets.left || insets.top != frame->insets.top;
  if (!SameRect(frame->outer, outer)) {
    windows_->Place(frame->id, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top);
    frame->outer = outer;
  }
  if (stale) {
    frame->insets = insets;
    frame->title = title;
    frame->closeBox = closeBox;
    frame->active = active;
    Repaint(*frame);
  }
  windows_->ShowBelow(frame->id, state.window);  // its first expose draws it
  frame->mapped = true;
} catch (const std::bad_alloc&) {
}

void WindowFrames::Remove(HWND hwnd) {
  for (auto it = frames_.begin(); it != frames_.end(); ++it) {
    if ((*it)->hwnd != hwnd) continue;
    windows_->Destroy((*it)->id);
    frames_.erase(it);
    return;
  }
}

std::vector<WindowFrames::Moved> WindowFrames::Pump() {
  std::vector<Moved> moved;
  if (!Enabled()) return moved;
  std::vector<HWND> closing;  // asked after the events: closing destroys frames
  // What finds no room in the lists is lost, as input the system has no room for.
  auto note = [](auto& list, const auto& item) {
    try {
      list.push_back(item);
    } catch (const std::bad_alloc&) {
    }
  };
  X11FrameWindows::Event event{};
  while (windows_->NextEvent(&event)) {
    Frame* frame = FindById(event.window);
    if (!frame) continue;
    switch (event.kind) {
      case X11FrameWindows::Event::kExpose: {
        const int right = std::min(event.x + event.width, frame->Width());
        const int bottom = std::min(event.y + event.height, frame->Height());
        if (!frame->pixels.empty() && event.x >= 0 && event.y >= 0 && right > event.x && bottom > event.y) {
          windows_->Draw(frame->id, frame->pixels.data(), frame->Width(), event.x, event.y, right - event.x, bottom - event.y);
        }
        break;
      }
      case X11FrameWindows::Event::kPress:
        if (event.button != 1) break;
        if (Inside(CloseBoxRect(frame->Picture()), event.x, event.y)) {
          frame->pressed = true;
          Repaint(*frame);
        } else if (event.y < frame->insets.top) {  // the caption, or the border above it
          frame->dragging = true;
          frame->grab = {event.rootX, event.rootY};
          frame->grabbed = frame->clientRect;
        }
        break;
      case X11FrameWindows::Event::kDrag:
        if (frame->dragging && Drag(*frame, event.rootX, event.rootY)) note(moved, Moved{frame->hwnd, frame->clientRect});
        break;
      case X11FrameWindows::Event::kRelease:
        if (event.button != 1) break;
        if (frame->dragging) {
          if (Drag(*frame, event.rootX, event.rootY)) note(moved, Moved{frame->hwnd, frame->clientRect});
          frame->dragging = false;
        }
        if (frame->pressed) {
          frame->pressed = false;
          Repaint(*frame);
          if (Inside(CloseBoxRect(frame->Picture()), event.x, event.y)) note(closing, frame->hwnd);
        }
        break;
    }
  }
  // The core activates windows without telling the window system: follow it here.
  const HWND activeWindow = GetActiveWindow();
  for (const auto& frame : frames_) {
    if (frame->mapped && frame->active != (frame->hwnd == activeWindow)) {
      frame->active = !frame->active;
      Repaint(*frame);
    }
  }
  for (HWND hwnd : closing) input::CloseRequest(hwnd);
  return moved;
}

WindowFrames::Frame* WindowFrames::Find(HWND hwnd) {
  for (const auto& frame : frames_) {
    if (frame->hwnd == hwnd) return frame.get();
  }
  return nullptr;
}

WindowFrames::Frame* WindowFrames::FindById(X11FrameWindows::Id id) {
  for (const auto& frame : frames_) {
    if (frame->id == id) return frame.get();
  }
  return nullptr;
}

// The client window goes where the pointer took the caption, and the frame with it; false when
// it stays where it is.
bool WindowFrames::Drag(Frame& frame, int rootX, int rootY) {
  const LONG dx = rootX - frame.grab.x, dy = rootY - frame.grab.y;
  const RECT client{frame.grabbed.left + dx, frame.grabbed.top + dy, frame.grabbed.right + dx, frame.grabbed.bottom + dy};
  if (SameRect(client, frame.clientRect)) return false;
  SDL_SetWindowPosition(frame.client, client.left, client.top);
  frame.clientRect = client;
  frame.outer = {client.left - frame.insets.left, client.top - frame.insets.top, client.right + frame.insets.right,
                 client.bottom + frame.insets.bottom};
  windows_->Place(frame.id, frame.outer.left, frame.outer.top, frame.Width(), frame.Height());
  return true;
}

// Paints the picture anew and, when the window shows, puts all of it on screen. Without memory
// for the picture the frame has none, and the next update paints it.
void WindowFrames::Repaint(Frame& frame) try {
  if (!faceOpened_) {
    text::FaceRequest request;
    request.families = kTitleFamilies;
    request.weight = kTitleWeight;
    request.pixelHeight = kTitlePixelHeight;
    titleFace_ = text::OpenFace(request);
    faceOpened_ = true;  // a face that is missing is not asked for again
  }
  const int width = std::max(frame.Width(), 1);
  const int height = std::max(frame.Height(), 1);
  frame.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  FramePicture picture = frame.Picture();
  picture.width = width;
  picture.height = height;
  PaintFrame(picture, titleFace_.get(), frame.pixels.data(), width);
  if (frame.mapped) windows_->Draw(frame.id, frame.pixels.data(), width, 0, 0, width, height);
} catch (const std::bad_alloc&) {
  frame.pixels.clear();
  frame.title.clear();
}

}  // namespace win32::sdl
