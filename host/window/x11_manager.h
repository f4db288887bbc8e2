#pragma once

#include <SDL.h>

namespace host {

// Whether the window's X display has a window manager (one that says so, as the EWMH ask).
// Without one nobody carries out a request for full screen; the window then covers the screen
// itself. True on every other kind of display.
bool HasWindowManager(SDL_Window* window);

}  // namespace host
