/*
 * Translates SDL key events by scan code, that is by the key's position, so the desktop's keyboard
 * layout plays no part in choosing the key. KeystrokeOf does not filter out the full-screen keys,
 * so a caller has to test IsFullScreenKey first.
 */
#include "host/window/sdl_keys.h"

namespace host {

bool IsFullScreenKey(const SDL_Keysym& key) {
  if (key.scancode == SDL_SCANCODE_F11) return true;
  const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  return enter && (key.mod & KMOD_ALT) != 0;
}

std::optional<PcKey> PcKeyAt(SDL_Scancode scancode) {
  // SDL's scan codes are the USB usages of the keyboard page.
  return PcKeyAtUsage(static_cast<int>(scancode));
}

std::optional<pc::KeyStroke> KeystrokeOf(const SDL_Keysym& key) {
  const auto position = PcKeyAt(key.scancode);
  if (!position) return std::nullopt;
  KeyModifiers modifiers;
  // Each mask covers both the left and the right key.
  modifiers.shift = (key.mod & KMOD_SHIFT) != 0;
  modifiers.ctrl = (key.mod & KMOD_CTRL) != 0;
  modifiers.alt = (key.mod & KMOD_ALT) != 0;
  modifiers.capsLock = (key.mod & KMOD_CAPS) != 0;
  modifiers.numLock = (key.mod & KMOD_NUM) != 0;
  return BiosKeystroke(*position, modifiers);
}

}  // namespace host
