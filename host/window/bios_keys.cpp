#include "host/window/bios_keys.h"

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

constexpr pc::KeyStroke Extended(int scan) { return {static_cast<uint8_t>(scan), 0}; }
constexpr pc::KeyStroke Plain(uint8_t scan, int character) {
  return {scan, static_cast<uint8_t>(character)};
}

bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

std::optional<pc::KeyStroke> CtrlOfMainKey(uint8_t scan) {
  const char c = kNormal[scan];
  if (IsLetter(c)) return Plain(scan, c - 'a' + 1);
  switch (scan) {
    case 0x01: return Plain(scan, 0x1B);
    case 0x03: return Extended(scan);  // Ctrl+2 is the NUL character
    case 0x07: return Plain(scan, 0x1E);
    case 0x0C: return Plain(scan, 0x1F);
    case 0x0E: return Plain(scan, 0x7F);
    case 0x1A: return Plain(scan, 0x1B);
    case 0x1B: return Plain(scan, 0x1D);
    case kEnter: return Plain(scan, 0x0A);
    case 0x2B: return Plain(scan, 0x1C);
    case kSpace: return Plain(scan, ' ');
    default: return std::nullopt;
  }
}

std::optional<pc::KeyStroke> AltOfMainKey(uint8_t scan) {
  if (IsLetter(kNormal[scan])) return Extended(scan);
  if (scan >= 0x02 && scan <= 0x0D) return Extended(scan + 0x76);  // Alt+1 is 78h
  if (scan == kSpace) return Plain(scan, ' ');
  return std::nullopt;
}

std::optional<pc::KeyStroke> MainKey(uint8_t scan, const KeyModifiers& m) {
  if (m.alt) return AltOfMainKey(scan);
  if (m.ctrl) return CtrlOfMainKey(scan);
  const char normal = kNormal[scan];
  if (normal == 0) return std::nullopt;
  bool shifted = m.shift;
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

std::optional<pc::KeyStroke> KeypadKey(PcKey key, const KeyModifiers& m) {
  static constexpr std::string_view kDigits = "789-456+1230.";  // 47h to 53h
  const uint8_t scan = key.scan;
  const char digit = kDigits[static_cast<size_t>(scan - kKeypad7)];
  if (scan == kKeypadMinus || scan == kKeypadPlus) {
    if (m.alt || m.ctrl) return std::nullopt;
    return Plain(scan, digit);
  }
  if (m.alt) return std::nullopt;  // Alt with keypad digits composes a character code; not kept
  if (m.ctrl) return CtrlOfCursorKey(scan);
  const bool numeric = !key.grey && (m.numLock != m.shift);
  if (numeric) return Plain(scan, digit);
  if (scan == kKeypad5) return std::nullopt;
  return Extended(scan);
}

}  // namespace

std::optional<pc::KeyStroke> BiosKeystroke(PcKey key, KeyModifiers modifiers) {
  const uint8_t scan = key.scan;
  if (key.grey) {
    // The grey keys read as their twins; the rest of the E0h keys give nothing here.
    if (scan == kEnter) return MainKey(scan, modifiers);
    if (scan == kSlash) {
      if (modifiers.alt || modifiers.ctrl) return std::nullopt;
      return Plain(scan, '/');
    }
    if (scan >= kKeypad7 && scan <= kKeypadPeriod && scan != kKeypadMinus &&
        scan != kKeypad5 && scan != kKeypadPlus) {
      return KeypadKey(key, modifiers);
    }
    return std::nullopt;
  }
  if (scan >= 0x01 && scan < kNormal.size()) return MainKey(scan, modifiers);
  if (scan >= kF1 && scan <= kF10) {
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
  return std::nullopt;
}

}  // namespace host
