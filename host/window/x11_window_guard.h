#pragma once

#include <SDL.h>

namespace host {

// On X11 another program can destroy the window under us (xkill, xdotool windowclose), and
// Xlib's default answer to the errors that follow is to end the process with code 1. The guard
// reports the window's destruction as a close of the window and keeps those errors from ending
// the program. Elsewhere (Wayland) it does nothing: there a window is only ever asked to close.
class X11WindowGuard {
 public:
  // Before SDL's video starts: SDL keeps the error handler it finds and puts it back before it
  // closes its connections, whose last errors must come to this one too.
  static void InstallErrorHandler();

  explicit X11WindowGuard(SDL_Window* window);
  ~X11WindowGuard();
  X11WindowGuard(const X11WindowGuard&) = delete;
  X11WindowGuard& operator=(const X11WindowGuard&) = delete;

  // The event tells that the window was destroyed by someone else.
  bool Destroyed(const SDL_Event& event) const;
  // The window was destroyed, or an error about it came back from the server.
  bool Lost() const;
  // The X connection's file descriptor, to sleep on; -1 elsewhere.
  int ConnectionFd() const;
  // Whether events have come in that no one has taken yet (after sending what was waiting to be
  // sent): the connection's descriptor tells only of those not yet read.
  bool EventsWaiting() const;

 private:
  void* display_ = nullptr;  // the X connection, kept opaque here to keep Xlib's macros out
  unsigned long window_ = 0;
  bool active_ = false;
};

}  // namespace host
