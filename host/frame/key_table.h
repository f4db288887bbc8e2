#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/keyboard.h"

namespace host {

// A key of the PC keyboard by its position: its make code in scan code set 1, and whether it is
// one of the grey keys of the enhanced keyboard that send an E0h prefix (the separate cursor
// block, keypad Enter and keypad slash).
struct PcKey {
  uint8_t scan = 0;
  bool grey = false;
};

// The shift keys held and the lock states when the key goes down.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool capsLock = false;
  bool numLock = false;
};

// What the BIOS keyboard interrupt puts into its buffer for a key press, with the US layout, as
// the services of interrupt 16h functions 00h and 01h report it: the scan code and the
// character, 0 for an extended key. Grey keys read as their keypad twins. Nothing for a
// modifier or lock key on its own, and nothing for the combinations those services do not
// report (F11, F12, Alt with the cursor keys, ...).
std::optional<pc::KeyStroke> BiosKeystroke(PcKey key, KeyModifiers modifiers);

// The keys of the PC keyboard by their place on a US keyboard, in the two names the hosts get
// them by: the USB HID usage of the keyboard page (which SDL's scan codes are) and the
// KeyboardEvent.code of the web. One table, so the window and the page agree key for key.
struct KeyPosition {
  uint16_t usage;
  std::string_view code;
  PcKey pc;
};
extern const KeyPosition kKeyPositions[];
extern const size_t kKeyPositionCount;

// The PC key at a USB usage or a KeyboardEvent.code; nothing for keys a PC keyboard lacks.
std::optional<PcKey> PcKeyAtUsage(int usage);
std::optional<PcKey> PcKeyAtCode(std::string_view code);

// The key stroke that types a printable character (32 to 126) on the US layout, as the key of
// the main block that gives it, with Shift where it needs it: how a phone's keyboard, which
// names characters rather than keys, types on the PC.
std::optional<pc::KeyStroke> KeystrokeTyping(char character);

// A key stroke by the name a user gives it (the capture program's --key, the page's key=): the
// machine's key names in any case, and "esc" for escape.
std::optional<pc::KeyStroke> KeyStrokeByName(std::string_view name);
// Those names, as a message lists them.
extern const std::string_view kKeyNames;

}  // namespace host
