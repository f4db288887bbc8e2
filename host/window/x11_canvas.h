#pragma once

#include <SDL.h>

namespace host {

// Puts 32-bit pixels straight into an X window: for a window larger than SDL can make its own
// surface for, where only a part of it is drawn. Elsewhere (Wayland), and where the window's
// pixels are not 32-bit RGB words, it puts nothing.
class X11Canvas {
 public:
  explicit X11Canvas(SDL_Window* window);
  ~X11Canvas();
  X11Canvas(const X11Canvas&) = delete;
  X11Canvas& operator=(const X11Canvas&) = delete;

  bool Usable() const { return gc_ != nullptr; }
  // The whole window black.
  void Clear();
  // The rectangles of the surface (ARGB8888), at (x, y) in the window; all of it without any.
  void Put(const SDL_Surface* surface, int x, int y, const SDL_Rect* rects, int count);

 private:
  void* display_ = nullptr;  // Xlib's types kept out of the header, as for the guard
  unsigned long window_ = 0;
  void* visual_ = nullptr;
  int depth_ = 0;
  void* gc_ = nullptr;
};

// The window's size as the X server has it now, which may be ahead of the size SDL knows from
// its events (and is the size an OpenGL driver draws at); false elsewhere.
bool X11WindowSize(SDL_Window* window, int& width, int& height);

}  // namespace host
