#include "platform/win32/backend/sdl_x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>

namespace win32::sdl {

namespace {

// Touched only from inside Xlib calls, which the backend makes on its one thread.
bool lost = false;
bool reported = false;  // the stderr line, once per loss

int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Called first on any connection's loss; Xlib's own would print its "XIO: fatal IO error".
int ReportLoss(Display* display) {
  if (!reported) {
    reported = true;
    std::fprintf(stderr, "%s: lost the connection to the display %s\n", program_invocation_short_name,
                 DisplayString(display));
  }
  return 0;
}

// Called instead of Xlib's exit(1) on a watched connection's loss.
void SurviveLoss(Display*, void*) { lost = true; }

}  // namespace

void InstallXErrorHandlers() {
  XSetErrorHandler(IgnoreError);
  XSetIOErrorHandler(ReportLoss);
  lost = false;
  reported = false;
}

void SurviveConnectionLoss(void* display) {
  if (display) XSetIOErrorExitHandler(static_cast<Display*>(display), SurviveLoss, nullptr);
}

void SurviveConnectionLoss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    SurviveConnectionLoss(info.info.x11.display);
  }
}

bool XConnectionLost() { return lost; }

unsigned long DestroyedX11Window(const SDL_SysWMmsg* message) {
  if (!message || message->subsystem != SDL_SYSWM_X11) return 0;
  const XEvent& event = message->msg.x11.event;
  return event.type == DestroyNotify ? event.xdestroywindow.window : 0;
}

void PrepareToDestroyVanishedWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XEvent unmap{};
  unmap.xunmap.type = UnmapNotify;
  unmap.xunmap.display = info.info.x11.display;
  unmap.xunmap.event = info.info.x11.window;
  unmap.xunmap.window = info.info.x11.window;
  XPutBackEvent(info.info.x11.display, &unmap);
}

unsigned long X11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

}  // namespace win32::sdl
