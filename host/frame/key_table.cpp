/*
 * Translates keys into the pairs of scan code and character that a PC BIOS gives programs, and
 * finds keys by USB usage, web code, typed character or name. BiosKeystroke sorts a key by its
 * scan code into the main block, the function keys, the keypad or the extra backslash, and each
 * group applies the modifiers in its own way, Alt before Ctrl before Shift. An empty result means
 * that the key gives no keystroke. KeystrokeTyping searches the same character tables backwards
 * and passes what it finds through BiosKeystroke, so the two directions agree.
 */
#include "host/frame/key_table.h"

#include <array>
#include <string>
#include <string_view>

namespace host {

namespace {

using namespace std::string_view_literals;

// Characters of the main block by scan code, unshifted and shifted; 0 where the key gives no
// character (modifiers, and Shift+Tab, which is extended).
constexpr std::string_view kNormal =
    "\0\x1b"
    "1234567890-=\x08\x09"
    "qwertyuiop[]\x0d\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 "sv;
constexpr std::string_view kShifted =
    "\0\x1b"
    "!@#$%^&*()_+\x08\0"
    "QWERTYUIOP{}\x0d\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 "sv;
// One character too many or too few would shift the keys after it, which this check catches. The
// sv suffix keeps the embedded NULs in the length, and the literals are cut after \x1b because a
// hex escape would swallow the digits that follow.
static_assert(kNormal.size() == 0x3A && kShifted.size() == 0x3A);

constexpr uint8_t kTab = 0x0F;
constexpr uint8_t kEnter = 0x1C;
constexpr uint8_t kSlash = 0x35;
constexpr uint8_t kSpace = 0x39;
constexpr uint8_t kF1 = 0x3B;
constexpr uint8_t kF10 = 0x44;
constexpr uint8_t kKeypad7 = 0x47;
constexpr uint8_t kKeypadMinus = 0x4A;
constexpr uint8_t kKeypad5 = 0x4C;
constexpr uint8_t kKeypadPlus = 0x4E;
constexpr uint8_t kKeypadPeriod = 0x53;
constexpr uint8_t kExtraBackslash = 0x56;  // the 102nd key, beside the left Shift

// Character 0 tells the program to go by the scan code. The parameter is an int so that callers
// can pass sums such as scan + 0x76.
constexpr pc::KeyStroke Extended(int scan) { return {static_cast<uint8_t>(scan), 0}; }
constexpr pc::KeyStroke Plain(uint8_t scan, int character) {
  return {scan, static_cast<uint8_t>(character)};
}

// Lower case is enough, as it is asked only about characters of kNormal.
bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

// A letter gives its place in the alphabet, so Ctrl+C is 'c' - 'a' + 1 = 3, whatever Shift and
// Caps Lock say. The switch holds the other keys that have a control character; the rest give
// nothing.
std::optional<pc::KeyStroke> CtrlOfMainKey(uint8_t scan) {
  const char c = kNormal[scan];
  if (IsLetter(c)) return Plain(scan, c - 'a' + 1);
  switch (scan) {
    case 0x01: return Plain(scan, 0x1B);
    case 0x03: return Extended(scan);  // Ctrl+2 is the NUL character
    // The key of 6 and ^: the low five bits of ^ (5Eh) are 1Eh. The key of - and _ below gives 1Fh
    // from 5Fh in the same way.
    case 0x07: return Plain(scan, 0x1E);
    case 0x0C: return Plain(scan, 0x1F);
    case 0x0E: return Plain(scan, 0x7F);
    case 0x1A: return Plain(scan, 0x1B);
    case 0x1B: return Plain(scan, 0x1D);
    // Ctrl+Enter is a line feed, where Enter alone is a carriage return.
    case kEnter: return Plain(scan, 0x0A);
    case 0x2B: return Plain(scan, 0x1C);
    case kSpace: return Plain(scan, ' ');
    default: return std::nullopt;
  }
}

std::optional<pc::KeyStroke> AltOfMainKey(uint8_t scan) {
  if (IsLetter(kNormal[scan])) return Extended(scan);
  // The top row ends with = (0Dh), which gives 83h, just below the 84h of Ctrl+PgUp.
  if (scan >= 0x02 && scan <= 0x0D) return Extended(scan + 0x76);  // Alt+1 is 78h
  if (scan == kSpace) return Plain(scan, ' ');
  return std::nullopt;
}

// The scan code must be below 3Ah, the size of the tables, since they are indexed here and in the
// two helpers without a check; BiosKeystroke sees to that.
std::optional<pc::KeyStroke> MainKey(uint8_t scan, const KeyModifiers& m) {
  if (m.alt) return AltOfMainKey(scan);
  if (m.ctrl) return CtrlOfMainKey(scan);
  const char normal = kNormal[scan];
  if (normal == 0) return std::nullopt;
  bool shifted = m.shift;
  // Caps Lock reverses Shift for letters alone: with both on, the A key types a, but the 1 key
  // still types !.
  if (IsLetter(normal) && m.capsLock) shifted = !shifted;
  if (scan == kTab && shifted) return Extended(scan);
  return Plain(scan, shifted ? kShifted[scan] : normal);
}

// Ctrl with the cursor keys; the others of the block give nothing without the enhanced services.
std::optional<pc::KeyStroke> CtrlOfCursorKey(uint8_t scan) {
  switch (scan) {
    case 0x47: return Extended(0x77);  // Home
    case 0x49: return Extended(0x84);  // PgUp
    case 0x4B: return Extended(0x73);  // Left
    case 0x4D: return Extended(0x74);  // Right
    case 0x4F: return Extended(0x75);  // End
    case 0x51: return Extended(0x76);  // PgDn
    default: return std::nullopt;
  }
}

// Takes only scan codes 47h to 53h: the index into kDigits is not checked, and both calls in
// BiosKeystroke test the range first.
std::optional<pc::KeyStroke> KeypadKey(PcKey key, const KeyModifiers& m) {
  static constexpr std::string_view kDigits = "789-456+1230.";  // 47h to 53h
  const uint8_t scan = key.scan;
  const char digit = kDigits[static_cast<size_t>(scan - kKeypad7)];
  // The signs have no cursor meaning, so Num Lock and Shift do not matter to them.
  if (scan == kKeypadMinus || scan == kKeypadPlus) {
    if (m.alt || m.ctrl) return std::nullopt;
    return Plain(scan, digit);
  }
  if (m.alt) return std::nullopt;  // Alt with keypad digits composes a character code; not kept
  if (m.ctrl) return CtrlOfCursorKey(scan);
  // Shift reverses Num Lock. Scan code 47h types 7 when exactly one of the two is on, and is Home,
  // 47h with character 0, when both or neither are. The grey cursor keys never type digits.
  const bool numeric = !key.grey && (m.numLock != m.shift);
  if (numeric) return Plain(scan, digit);
  // Without Num Lock the 5 in the middle has no cursor movement to give.
  if (scan == kKeypad5) return std::nullopt;
  return Extended(scan);
}

}  // namespace

std::optional<pc::KeyStroke> BiosKeystroke(PcKey key, KeyModifiers modifiers) {
  const uint8_t scan = key.scan;
  if (key.grey) {
    // The grey keys read as their twins; the rest of the E0h keys give nothing here.
    if (scan == kEnter) return MainKey(scan, modifiers);
    // Kept out of MainKey because Shift would make it a question mark there; the grey slash types
    // / with Shift as well.
    if (scan == kSlash) {
      if (modifiers.alt || modifiers.ctrl) return std::nullopt;
      return Plain(scan, '/');
    }
    // The codes of minus, 5 and plus lie inside the keypad's range but have no grey twin, so they
    // are left out.
    if (scan >= kKeypad7 && scan <= kKeypadPeriod && scan != kKeypadMinus && scan != kKeypad5 &&
        scan != kKeypadPlus) {
      return KeypadKey(key, modifiers);
    }
    return std::nullopt;
  }
  if (scan >= 0x01 && scan < kNormal.size()) return MainKey(scan, modifiers);
  if (scan >= kF1 && scan <= kF10) {
    // Each modifier has its own run of ten codes: F1 to F10 are 68h to 71h with Alt, 5Eh to 67h
    // with Ctrl and 54h to 5Dh with Shift.
    if (modifiers.alt) return Extended(scan + 0x2D);
    if (modifiers.ctrl) return Extended(scan + 0x23);
    if (modifiers.shift) return Extended(scan + 0x19);
    return Extended(scan);
  }
  if (scan >= kKeypad7 && scan <= kKeypadPeriod) return KeypadKey(key, modifiers);
  if (scan == kExtraBackslash) {
    if (modifiers.alt || modifiers.ctrl) return std::nullopt;
    return Plain(scan, modifiers.shift ? '|' : '\\');
  }
  // Caps Lock, Num Lock, Scroll Lock, F11 and F12 are among the keys that end up here.
  return std::nullopt;
}

// USB usage, KeyboardEvent.code, scan code (grey: sent with E0h).
const KeyPosition kKeyPositions[] = {
    {0x29, "Escape", {0x01}},
    {0x1E, "Digit1", {0x02}},
    {0x1F, "Digit2", {0x03}},
    {0x20, "Digit3", {0x04}},
    {0x21, "Digit4", {0x05}},
    {0x22, "Digit5", {0x06}},
    {0x23, "Digit6", {0x07}},
    {0x24, "Digit7", {0x08}},
    {0x25, "Digit8", {0x09}},
    {0x26, "Digit9", {0x0A}},
    {0x27, "Digit0", {0x0B}},
    {0x2D, "Minus", {0x0C}},
    {0x2E, "Equal", {0x0D}},
    {0x2A, "Backspace", {0x0E}},
    {0x2B, "Tab", {0x0F}},
    {0x14, "KeyQ", {0x10}},
    {0x1A, "KeyW", {0x11}},
    {0x08, "KeyE", {0x12}},
    {0x15, "KeyR", {0x13}},
    {0x17, "KeyT", {0x14}},
    {0x1C, "KeyY", {0x15}},
    {0x18, "KeyU", {0x16}},
    {0x0C, "KeyI", {0x17}},
    {0x12, "KeyO", {0x18}},
    {0x13, "KeyP", {0x19}},
    {0x2F, "BracketLeft", {0x1A}},
    {0x30, "BracketRight", {0x1B}},
    {0x28, "Enter", {0x1C}},
    {0xE0, "ControlLeft", {0x1D}},
    {0x04, "KeyA", {0x1E}},
    {0x16, "KeyS", {0x1F}},
    {0x07, "KeyD", {0x20}},
    {0x09, "KeyF", {0x21}},
    {0x0A, "KeyG", {0x22}},
    {0x0B, "KeyH", {0x23}},
    {0x0D, "KeyJ", {0x24}},
    {0x0E, "KeyK", {0x25}},
    {0x0F, "KeyL", {0x26}},
    {0x33, "Semicolon", {0x27}},
    {0x34, "Quote", {0x28}},
    {0x35, "Backquote", {0x29}},
    {0xE1, "ShiftLeft", {0x2A}},
    {0x31, "Backslash", {0x2B}},
    {0x32, "", {0x2B}},  // the key left of Enter on ISO keyboards; the web names it Backslash
    {0x1D, "KeyZ", {0x2C}},
    {0x1B, "KeyX", {0x2D}},
    {0x06, "KeyC", {0x2E}},
    {0x19, "KeyV", {0x2F}},
    {0x05, "KeyB", {0x30}},
    {0x11, "KeyN", {0x31}},
    {0x10, "KeyM", {0x32}},
    {0x36, "Comma", {0x33}},
    {0x37, "Period", {0x34}},
    {0x38, "Slash", {0x35}},
    {0xE5, "ShiftRight", {0x36}},
    {0x55, "NumpadMultiply", {0x37}},
    {0xE2, "AltLeft", {0x38}},
    {0x2C, "Space", {0x39}},
    {0x39, "CapsLock", {0x3A}},
    {0x3A, "F1", {0x3B}},
    {0x3B, "F2", {0x3C}},
    {0x3C, "F3", {0x3D}},
    {0x3D, "F4", {0x3E}},
    {0x3E, "F5", {0x3F}},
    {0x3F, "F6", {0x40}},
    {0x40, "F7", {0x41}},
    {0x41, "F8", {0x42}},
    {0x42, "F9", {0x43}},
    {0x43, "F10", {0x44}},
    {0x53, "NumLock", {0x45}},
    {0x47, "ScrollLock", {0x46}},
    {0x5F, "Numpad7", {0x47}},
    {0x60, "Numpad8", {0x48}},
    {0x61, "Numpad9", {0x49}},
    {0x56, "NumpadSubtract", {0x4A}},
    {0x5C, "Numpad4", {0x4B}},
    {0x5D, "Numpad5", {0x4C}},
    {0x5E, "Numpad6", {0x4D}},
    {0x57, "NumpadAdd", {0x4E}},
    {0x59, "Numpad1", {0x4F}},
    {0x5A, "Numpad2", {0x50}},
    {0x5B, "Numpad3", {0x51}},
    {0x62, "Numpad0", {0x52}},
    {0x63, "NumpadDecimal", {0x53}},
    {0x64, "IntlBackslash", {0x56}},
    {0x44, "F11", {0x57}},
    {0x45, "F12", {0x58}},
    {0x58, "NumpadEnter", {0x1C, true}},
    {0xE4, "ControlRight", {0x1D, true}},
    {0x54, "NumpadDivide", {0x35, true}},
    {0xE6, "AltRight", {0x38, true}},
    {0x4A, "Home", {0x47, true}},
    {0x52, "ArrowUp", {0x48, true}},
    {0x4B, "PageUp", {0x49, true}},
    {0x50, "ArrowLeft", {0x4B, true}},
    {0x4F, "ArrowRight", {0x4D, true}},
    {0x4D, "End", {0x4F, true}},
    {0x51, "ArrowDown", {0x50, true}},
    {0x4E, "PageDown", {0x51, true}},
    {0x49, "Insert", {0x52, true}},
    {0x4C, "Delete", {0x53, true}},
};
const size_t kKeyPositionCount = std::size(kKeyPositions);

// The first call spreads the list into an array indexed by usage, so later calls need no search.
// Usages without a row stay empty, and if a usage were listed twice the later row would win.
std::optional<PcKey> PcKeyAtUsage(int usage) {
  static const auto table = [] {
    std::array<std::optional<PcKey>, 256> t{};
    for (const auto& p : kKeyPositions) t[p.usage] = p.pc;
    return t;
  }();
  if (usage < 0 || usage >= static_cast<int>(table.size())) return std::nullopt;
  return table[static_cast<size_t>(usage)];
}

// The match is exact, case included: KeyA is found, keya is not.
std::optional<PcKey> PcKeyAtCode(std::string_view code) {
  if (code.empty()) return std::nullopt;
  for (const auto& p : kKeyPositions) {
    if (p.code == code) return p.pc;
  }
  return std::nullopt;
}

std::optional<pc::KeyStroke> KeystrokeTyping(char character) {
  // The tables also hold Escape, Backspace, Tab, Enter and the 0 of empty places; this limit keeps
  // them from matching.
  if (character < 32 || character > 126) return std::nullopt;
  // The unshifted table is searched first, so a character on two keys takes the one without Shift:
  // * is found at 37h, not as Shift+8 at 09h.
  for (const bool shift : {false, true}) {
    for (uint8_t scan = 0x01; scan < kNormal.size(); ++scan) {
      if ((shift ? kShifted : kNormal)[scan] == character) {
        return BiosKeystroke(PcKey{scan}, KeyModifiers{.shift = shift});
      }
    }
  }
  return std::nullopt;
}

std::optional<pc::KeyStroke> KeyStrokeByName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    // Folding only A to Z by hand keeps the result independent of the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return pc::KeyByName(lower == "esc" ? "escape" : lower);
}

// Written by hand: nothing ties this text to the names KeyStrokeByName accepts, so a change to
// them must be repeated here.
const std::string_view kKeyNames =
    "space, enter, escape (esc), a to z, 0 to 9, up, down, left, right, f1 to f10";

}  // namespace host
