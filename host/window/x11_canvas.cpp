/*
 * Draws a surface's pixels into an SDL window with Xlib calls, over the X connection SDL already
 * holds. The constructor takes the connection, window, visual and depth from SDL and makes the
 * graphics context last, once its checks have passed; Clear and Put return at once while that
 * context is null. X11WindowSize needs no canvas and asks the server directly. Built without SDL's
 * X11 driver, the same functions are stubs.
 */
#include "host/window/x11_canvas.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace host {

#if defined(SDL_VIDEO_DRIVER_X11)

X11Canvas::X11Canvas(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads the version from the struct to know its layout, so it has to be filled in before the
  // query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  auto* display = info.info.x11.display;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) return;
  const Visual* visual = attributes.visual;
  // Only words of 0x00RRGGBB, as the scaler writes them.
  if ((attributes.depth != 24 && attributes.depth != 32) || visual == nullptr ||
      visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff) {
    return;
  }
  display_ = display;
  window_ = info.info.x11.window;
  visual_ = attributes.visual;
  depth_ = attributes.depth;
  gc_ = XCreateGC(display, window_, 0, nullptr);
}

X11Canvas::~X11Canvas() {
  if (gc_ != nullptr) XFreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
}

void X11Canvas::Clear() {
  if (gc_ == nullptr) return;
  auto* display = static_cast<Display*>(display_);
  // XClearWindow paints with the window's background, so that is made black first.
  XSetWindowBackground(display, window_, BlackPixel(display, DefaultScreen(display)));
  XClearWindow(display, window_);
  XFlush(display);
}

void X11Canvas::Put(const SDL_Surface* surface, int x, int y, const SDL_Rect* rects, int count) {
  if (gc_ == nullptr || surface == nullptr || surface->format->BytesPerPixel != 4) return;
  auto* display = static_cast<Display*>(display_);
  // The image only wraps the surface's memory, and the pitch tells Xlib where each row starts.
  XImage* image =
      XCreateImage(display, static_cast<Visual*>(visual_), static_cast<unsigned>(depth_), ZPixmap,
                   0, static_cast<char*>(surface->pixels), static_cast<unsigned>(surface->w),
                   static_cast<unsigned>(surface->h), 32, surface->pitch);
  if (image == nullptr) return;
  const SDL_Rect whole{0, 0, surface->w, surface->h};
  // With a count of 0, `rects` is never read and may be null.
  if (count == 0) {
    rects = &whole;
    count = 1;
  }
  for (int i = 0; i < count; ++i) {
    // The offset moves only the destination: with x = 100, y = 50, a rectangle at (16, 8) lands at
    // (116, 58).
    const SDL_Rect& r = rects[i];
    // Xlib cuts an image too large for one request into several.
    XPutImage(display, window_, static_cast<GC>(gc_), image, r.x, r.y, x + r.x, y + r.y,
              static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
  }
  // XDestroyImage would free the data along with the image.
  image->data = nullptr;  // the surface's own pixels
  XDestroyImage(image);
  XFlush(display);
}

// Width and height are written only on success; after false they hold what the caller put there.
bool X11WindowSize(SDL_Window* window, int& width, int& height) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  ::Window root = 0;
  int x = 0;
  int y = 0;
  unsigned int w = 0;
  unsigned int h = 0;
  unsigned int border = 0;
  unsigned int depth = 0;
  if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border,
                   &depth) == 0) {
    return false;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

#else

bool X11WindowSize(SDL_Window*, int&, int&) { return false; }
X11Canvas::X11Canvas(SDL_Window*) {}
X11Canvas::~X11Canvas() = default;
void X11Canvas::Clear() {}
void X11Canvas::Put(const SDL_Surface*, int, int, const SDL_Rect*, int) {}

#endif

}  // namespace host
