#include "host/window/x11_manager.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace host {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// The window that _NET_SUPPORTING_WM_CHECK on `on` names, or 0.
Window CheckWindow(Display* display, Window on, Atom check) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  Window named = 0;
  if (XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left,
                         &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
    named = *reinterpret_cast<Window*>(data);
  }
  if (data != nullptr) XFree(data);
  return named;
}

}  // namespace

bool HasWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  const Window named = CheckWindow(display, DefaultRootWindow(display), check);
  if (named == 0) return false;
  // A manager that has gone leaves the root's property behind; its own window names itself.
  // Asking a window that is gone is an error, answered here rather than by the usual handler.
  XSync(display, False);
  const XErrorHandler usual = XSetErrorHandler(IgnoreError);
  const bool alive = CheckWindow(display, named, check) == named;
  XSync(display, False);
  XSetErrorHandler(usual);
  return alive;
}

#else

bool HasWindowManager(SDL_Window* /*window*/) { return true; }

#endif

}  // namespace host
