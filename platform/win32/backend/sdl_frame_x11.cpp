/*
 * Keeps the frames' X windows on a separate connection, so their events never mix with SDL's
 * queue. A window is created unmapped, placed, then shown below its client; its picture is sent by
 * Draw, typically in answer to an expose that NextEvent reports. The methods that change a window
 * flush at the end, because Xlib would otherwise hold the requests in its buffer. If the
 * connection could not be opened, the methods do nothing and return 0 or false.
 */
#include "platform/win32/backend/sdl_frame_x11.h"

#include "platform/win32/backend/pixel_format.h"
#include "platform/win32/backend/sdl_x11_connection.h"
#include "platform/win32/system_colours.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace win32::sdl {

namespace {

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

// The window a _NET_SUPPORTING_WM_CHECK property names, or 0.
::Window CheckWindow(Display* display, ::Window on) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window named = 0;
  // A dead window gives BadWindow, which the process-wide handler ignores: the call then fails.
  if (XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    // Xlib returns format 32 data as an array of longs, even where a long has 64 bits, so reading
    // it as a window id is right. The data is freed below even if its type is not the wanted one.
    if (type == XA_WINDOW && format == 32 && count == 1) named = *reinterpret_cast<::Window*>(data);
    XFree(data);
  }
  return named;
}

// The pixel layout of a visual's colours; packing needs the masks alone.
PixelCodec CodecOf(const Visual* visual, int bitsPerPixel) {
  return PixelCodec(PixelFormat{bitsPerPixel, static_cast<uint32_t>(visual->red_mask),
                                static_cast<uint32_t>(visual->green_mask), static_cast<uint32_t>(visual->blue_mask)});
}

}  // namespace

X11FrameWindows::X11FrameWindows() {
  display_ = XOpenDisplay(nullptr);
  // Set before any method uses the connection; a null display is ignored there.
  SurviveConnectionLoss(display_);
}

X11FrameWindows::~X11FrameWindows() {
  if (display_) XCloseDisplay(AsDisplay(display_));
}

bool X11FrameWindows::WindowManagerRuns() {
  static std::optional<bool> runs;
  if (runs) return *runs;
  Display* display = AsDisplay(display_);
  // Not remembered in `runs`, so a later object with an open connection can still ask. Once
  // stored, the answer holds for all objects, even if a manager starts or quits afterwards.
  if (!display) return false;
  const ::Window named = CheckWindow(display, DefaultRootWindow(display));
  // A manager that died can leave its property on the root window. The second read catches that:
  // if the root names window W, W must still exist and name W itself.
  runs = named != 0 && CheckWindow(display, named) == named;
  return *runs;
}

X11FrameWindows::Id X11FrameWindows::Create(int x, int y, int width, int height) {
  Display* display = AsDisplay(display_);
  if (!display) return 0;
  const int screen = DefaultScreen(display);
  // Cleared to the face colour of the classic look, so that an expose shows no flash before the
  // picture is put on it.
  const Visual* visual = DefaultVisual(display, screen);
  const unsigned long face = CodecOf(visual, DefaultDepth(display, screen)).Pack(system_colour::kFace);
  // X rejects a width or height of 0, so both are raised to 1. The border is 0, which makes the
  // given rectangle the window's whole outer size.
  const ::Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y,
                                              static_cast<unsigned>(std::max(width, 1)),
                                              static_cast<unsigned>(std::max(height, 1)), 0, 0, face);
  if (!window) return 0;
  // Motion is asked for only while the left button is down. The press grabs the pointer, so
  // motions and the release still arrive after it leaves the window, with positions that may be
  // negative or beyond its size.
  XSelectInput(display, window, ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask);
  XFlush(display);
  return window;
}

void X11FrameWindows::Destroy(Id window) {
  if (!display_ || !window) return;
  XDestroyWindow(AsDisplay(display_), window);
  XFlush(AsDisplay(display_));
}

void X11FrameWindows::Place(Id window, int x, int y, int width, int height) {
  if (!display_ || !window) return;
  XMoveResizeWindow(AsDisplay(display_), window, x, y, static_cast<unsigned>(std::max(width, 1)),
                    static_cast<unsigned>(std::max(height, 1)));
  XFlush(AsDisplay(display_));
}

void X11FrameWindows::ShowBelow(Id window, SDL_Window* client) {
  if (!display_ || !window) return;
  Display* display = AsDisplay(display_);
  SDL_SysWMinfo info;
  // SDL fills `info` only if it is told the version of the caller's structure first.
  SDL_VERSION(&info.version);
  if (client && SDL_GetWindowWMInfo(client, &info) && info.subsystem == SDL_SYSWM_X11) {
    XWindowChanges changes{};
    // Window ids hold across the whole server, so SDL's window can be named on this connection. X
    // demands that both windows have the same parent, which is the root when no manager reparents
    // the client.
    changes.sibling = info.info.x11.window;
    changes.stack_mode = Below;
    XConfigureWindow(display, window, CWSibling | CWStackMode, &changes);
  }
  XMapWindow(display, window);  // after the restack, so that it never covers the client
  XFlush(display);
}

void X11FrameWindows::Hide(Id window) {
  if (!display_ || !window) return;
  XUnmapWindow(AsDisplay(display_), window);
  XFlush(AsDisplay(display_));
}

// The area has the same coordinates in the picture and on the window and is not clipped, so it
// must lie within the picture. With a pitch of 200, the area at (10, 5) starts at pixel 5 * 200 +
// 10 = 1010.
void X11FrameWindows::Draw(Id window, const uint32_t* argb, int pitchPixels, int x, int y, int width, int height) {
  Display* display = AsDisplay(display_);
  if (!display || !window || width <= 0 || height <= 0) return;
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (!image) return;
  // Xlib worked out bytes_per_line from the width and the 32-bit padding, so the size is known
  // only now. The memory must come from malloc, because XDestroyImage releases it with free.
  image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height)));
  if (!image->data) {
    XDestroyImage(image);
    return;
  }
  const PixelCodec codec = CodecOf(visual, image->bits_per_pixel);
  for (int row = 0; row < height; ++row) {
    const uint32_t* source = argb + static_cast<size_t>(y + row) * static_cast<size_t>(pitchPixels) + x;
    // XPutPixel stores by the image's own pixel size and byte order, so the packed value needs no
    // swapping here.
    for (int column = 0; column < width; ++column) XPutPixel(image, column, row, codec.Pack(source[column]));
  }
  GC gc = DefaultGC(display, screen);
  XPutImage(display, window, gc, image, 0, 0, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XDestroyImage(image);  // frees the pixels too
  XFlush(display);
}

bool X11FrameWindows::NextEvent(Event* event) {
  Display* display = AsDisplay(display_);
  if (!display) return false;
  // XPending does not wait, and XNextEvent cannot block while something is queued.
  while (XPending(display) > 0) {
    XEvent x{};
    XNextEvent(display, &x);
    switch (x.type) {
      case Expose:
        *event = {Event::kExpose, x.xexpose.window, x.xexpose.x, x.xexpose.y, x.xexpose.width, x.xexpose.height, 0, 0, 0};
        return true;
      case ButtonPress:
      case ButtonRelease:
        *event = {x.type == ButtonPress ? Event::kPress : Event::kRelease, x.xbutton.window, x.xbutton.x,
                  x.xbutton.y, 0, 0, static_cast<int>(x.xbutton.button), x.xbutton.x_root, x.xbutton.y_root};
        return true;
      case MotionNotify:
        // Each call takes the next queued motion of this window into `x`, so the last one stays:
        // of motions at 10, 14 and 19, only 19 is reported.
        while (XCheckTypedWindowEvent(display, x.xmotion.window, MotionNotify, &x)) {
        }
        *event = {Event::kDrag, x.xmotion.window, x.xmotion.x, x.xmotion.y, 0, 0, 1, x.xmotion.x_root, x.xmotion.y_root};
        return true;
      // Some events, such as MappingNotify, arrive without being selected. They are dropped and
      // the loop goes on, so that false means an empty queue.
      default:
        break;
    }
  }
  return false;
}

}  // namespace win32::sdl
