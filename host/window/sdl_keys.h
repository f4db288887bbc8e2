#pragma once

#include <SDL.h>

#include <optional>

#include "host/frame/key_table.h"

namespace host {

// The window's own keys, which never reach the show: Alt+Enter and F11 toggle full screen.
bool IsFullScreenKey(const SDL_Keysym& key);

// The PC keyboard key at the position of an SDL key; nothing for keys a PC keyboard lacks.
std::optional<PcKey> PcKeyAt(SDL_Scancode scancode);

// What the BIOS puts into its buffer for a key going down in the window (a repeat included, as
// the keyboard's typematic repeat would).
std::optional<pc::KeyStroke> KeystrokeOf(const SDL_Keysym& key);

}  // namespace host
