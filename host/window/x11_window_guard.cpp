#include "host/window/x11_window_guard.h"

#include <SDL_syswm.h>

#include <atomic>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace host {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// Xlib's error handler is a plain function without a context pointer: its state has to be
// file-wide. Only one guard exists at a time (one window); the last window's errors stay
// excused after its guard is gone.
std::atomic<unsigned long> guardedWindow{0};
std::atomic<bool> windowLost{false};
XErrorHandler previousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  const unsigned long window = guardedWindow.load();
  const bool aboutWindow = error->error_code == BadWindow || error->error_code == BadDrawable ||
                           error->error_code == BadMatch;
  if (window != 0 && (windowLost.load() || (aboutWindow && error->resourceid == window))) {
    windowLost = true;
    return 0;
  }
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

void X11WindowGuard::InstallErrorHandler() {
  if (previousHandler == nullptr) previousHandler = XSetErrorHandler(OnXError);
}

X11WindowGuard::X11WindowGuard(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  display_ = info.info.x11.display;
  window_ = info.info.x11.window;
  active_ = true;
  windowLost = false;
  guardedWindow = window_;
  InstallErrorHandler();
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

X11WindowGuard::~X11WindowGuard() {
  if (!active_) return;
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  // The answers to the window's last requests come back now, while the window is still known.
  XSync(static_cast<Display*>(display_), False);
}

bool X11WindowGuard::Destroyed(const SDL_Event& event) const {
  if (!active_ || event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return false;
  }
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != DestroyNotify || x.xdestroywindow.window != window_) return false;
  windowLost = true;
  return true;
}

bool X11WindowGuard::Lost() const { return active_ && windowLost.load(); }

int X11WindowGuard::ConnectionFd() const {
  return active_ ? ConnectionNumber(static_cast<Display*>(display_)) : -1;
}

bool X11WindowGuard::EventsWaiting() const {
  return active_ && XEventsQueued(static_cast<Display*>(display_), QueuedAfterFlush) > 0;
}

#else

void X11WindowGuard::InstallErrorHandler() {}
X11WindowGuard::X11WindowGuard(SDL_Window* /*window*/) {}
X11WindowGuard::~X11WindowGuard() = default;
bool X11WindowGuard::Destroyed(const SDL_Event& /*event*/) const { return false; }
bool X11WindowGuard::Lost() const { return false; }
int X11WindowGuard::ConnectionFd() const { return -1; }
bool X11WindowGuard::EventsWaiting() const { return false; }

#endif

}  // namespace host
