// The X connections of the SDL2 backend (SDL's own and the ones of our screen reader and frames):
// their errors, their loss, and the windows other programs destroy. Kept apart because the X11
// headers define names (Window, None, Bool) that clash with the core's.
#pragma once

struct SDL_Window;
struct SDL_SysWMmsg;

namespace win32::sdl {

// Installs the process's X error handlers, before SDL starts its video so that SDL's own protocol
// handler chains to ours and keeps it after quitting. Xlib's defaults end the process: on any
// protocol error (including the asynchronous ones about a window the server has already destroyed
// while SDL tears its windows down), and on the loss of a connection. Ours ignore protocol errors
// and write one line on stderr for a lost connection. Clears the lost state.
void InstallXErrorHandlers();

// Makes the loss of this connection (the server gone, the connection killed) something the
// program survives: Xlib then marks the connection dead, every later call on it returns at once,
// and XConnectionLost turns true, instead of the process ending inside Xlib.
void SurviveConnectionLoss(void* display);
// The connection of an SDL window (all SDL windows share one).
void SurviveConnectionLoss(SDL_Window* window);
// Whether a connection made survivable was lost since InstallXErrorHandlers.
bool XConnectionLost();

// The X window an SDL_SYSWMEVENT reports destroyed (DestroyNotify); 0 for any other event.
unsigned long DestroyedX11Window(const SDL_SysWMmsg* message);
// Before SDL_DestroyWindow for a window another program destroyed: SDL hides a window first and
// waits for the server's UnmapNotify, which never comes for a window that no longer exists; this
// puts one in SDL's queue.
void PrepareToDestroyVanishedWindow(SDL_Window* window);
// The X window behind an SDL window; 0 when there is none.
unsigned long X11WindowOf(SDL_Window* window);

}  // namespace win32::sdl
