/*
 * Checks how key presses become BIOS keyboard buffer words, in two layers. BiosKeystroke is given
 * PC scan codes with modifier flags, and KeystrokeOf is given SDL keysyms and has to arrive at
 * words of the same form. Word and WordOf flatten either result to one integer, so a table row can
 * state scan code, character or absence in a single number. The last test covers the keys that
 * IsFullScreenKey picks out for the window itself. The keysyms are built by hand, so no window is
 * opened.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <optional>

#include "host/frame/key_table.h"
#include "host/window/sdl_keys.h"

namespace {

using host::KeyModifiers;
using host::PcKey;

// The flags stand in the order Shift, Ctrl, Alt, Caps Lock, Num Lock. They are set by position, so
// a reordering would change what the cases test without a compile error.
constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{true, false, false, false, false};
constexpr KeyModifiers kCtrl{false, true, false, false, false};
constexpr KeyModifiers kAlt{false, false, true, false, false};
constexpr KeyModifiers kCaps{false, false, false, true, false};
constexpr KeyModifiers kCapsShift{true, false, false, true, false};
constexpr KeyModifiers kNum{false, false, false, false, true};
constexpr KeyModifiers kNumShift{true, false, false, false, true};
constexpr KeyModifiers kNumCtrl{false, true, false, false, true};

// The buffer word as the BIOS stores it: scan code high, character low; -1 for nothing.
int Word(PcKey key, KeyModifiers modifiers) {
  const auto stroke = host::BiosKeystroke(key, modifiers);
  // Scan 0x1E with character 0x61 gives 0x1E00 | 0x61 = 0x1E61. A character of 0 is still a
  // keystroke, as in F1's 0x3B00, so absence needs a value no word can have.
  return stroke ? (stroke->scan << 8) | stroke->character : -1;
}

TEST(WindowKeys, GivesTheBiosBufferWords) {
  struct Case {
    const char* what;
    PcKey key;
    KeyModifiers modifiers;
    int word;
  };
  const PcKey a{0x1E};
  const PcKey one{0x02};
  const PcKey keypad8{0x48};
  // Shares scan code 0x48 with keypad 8; only the grey flag tells them apart, and with it Num Lock
  // and Shift must stop mattering.
  const PcKey up{0x48, true};
  // The high byte is not always the key's own scan code: Alt+1 turns 0x02 into 0x78, and F1's 0x3B
  // becomes 0x54 with Shift and 0x68 with Alt. Ctrl keeps a letter's low five bits, so 'z', 0x7A,
  // gives 0x1A.
  const Case cases[] = {
      {"a", a, kNone, 0x1E61},
      {"Shift+a", a, kShift, 0x1E41},
      {"Caps Lock a", a, kCaps, 0x1E41},
      {"Caps Lock Shift+a", a, kCapsShift, 0x1E61},
      {"Caps Lock leaves digits", one, kCaps, 0x0231},
      {"Shift+1", one, kShift, 0x0221},
      {"Shift+'", {0x28}, kShift, 0x2822},
      {"Ctrl+a", a, kCtrl, 0x1E01},
      {"Ctrl+z", {0x2C}, kCtrl, 0x2C1A},
      {"Ctrl+2 is NUL", {0x03}, kCtrl, 0x0300},
      {"Ctrl+Enter", {0x1C}, kCtrl, 0x1C0A},
      {"Ctrl+Backspace", {0x0E}, kCtrl, 0x0E7F},
      {"Ctrl+[", {0x1A}, kCtrl, 0x1A1B},
      {"Ctrl+; gives nothing", {0x27}, kCtrl, -1},
      {"Alt+x", {0x2D}, kAlt, 0x2D00},
      {"Alt+1", one, kAlt, 0x7800},
      {"Alt+=", {0x0D}, kAlt, 0x8300},
      {"Alt+; gives nothing", {0x27}, kAlt, -1},
      {"Alt beats Ctrl", a, {false, true, true, false, false}, 0x1E00},
      {"Escape", {0x01}, kNone, 0x011B},
      {"Enter", {0x1C}, kNone, 0x1C0D},
      {"Space", {0x39}, kNone, 0x3920},
      {"Tab", {0x0F}, kNone, 0x0F09},
      {"Shift+Tab", {0x0F}, kShift, 0x0F00},
      {"Backspace", {0x0E}, kNone, 0x0E08},
      {"102nd key", {0x56}, kNone, 0x565C},
      {"F1", {0x3B}, kNone, 0x3B00},
      {"F10", {0x44}, kNone, 0x4400},
      {"Shift+F1", {0x3B}, kShift, 0x5400},
      {"Ctrl+F10", {0x44}, kCtrl, 0x6700},
      {"Alt+F1", {0x3B}, kAlt, 0x6800},
      {"F11 is for the enhanced services only", {0x57}, kNone, -1},
      {"F12 likewise", {0x58}, kNone, -1},
      {"keypad 8 without Num Lock", keypad8, kNone, 0x4800},
      {"keypad 8 with Num Lock", keypad8, kNum, 0x4838},
      {"keypad 8 with Num Lock and Shift", keypad8, kNumShift, 0x4800},
      {"keypad 8 with Shift", keypad8, kShift, 0x4838},
      {"grey Up", up, kNone, 0x4800},
      {"grey Up ignores Num Lock", up, kNum, 0x4800},
      {"grey Up ignores Shift", up, kShift, 0x4800},
      {"Ctrl+grey Left", {0x4B, true}, kCtrl, 0x7300},
      {"Ctrl+keypad Home with Num Lock", {0x47}, kNumCtrl, 0x7700},
      {"Ctrl+grey PgUp", {0x49, true}, kCtrl, 0x8400},
      {"Ctrl+Up is for the enhanced services only", up, kCtrl, -1},
      {"grey Delete", {0x53, true}, kNone, 0x5300},
      {"keypad . with Num Lock", {0x53}, kNum, 0x532E},
      {"keypad 5 without Num Lock", {0x4C}, kNone, -1},
      {"keypad 5 with Num Lock", {0x4C}, kNum, 0x4C35},
      {"keypad -", {0x4A}, kNone, 0x4A2D},
      {"keypad +", {0x4E}, kNum, 0x4E2B},
      {"keypad *", {0x37}, kNone, 0x372A},
      {"keypad Enter", {0x1C, true}, kNone, 0x1C0D},
      {"keypad /", {0x35, true}, kNone, 0x352F},
      {"Alt+keypad 8 composes, not kept", keypad8, kAlt, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(Word(c.key, c.modifiers), c.word) << c.what;
}

TEST(WindowKeys, ModifierAndLockKeysAloneGiveNothing) {
  // Code 0x37 is listed only as a grey key, because the plain one is the keypad's *, which does
  // give a word.
  const PcKey keys[] = {{0x1D}, {0x2A},       {0x36},       {0x38},       {0x3A},      {0x45},
                        {0x46}, {0x1D, true}, {0x38, true}, {0x37, true}, {0x5B, true}};
  for (const PcKey key : keys) {
    // A held modifier usually arrives with its own flag set, so the keys are tried with flags as
    // well as without.
    for (const KeyModifiers m : {kNone, kShift, kCtrl, kAlt, kNum}) {
      EXPECT_EQ(Word(key, m), -1) << std::hex << int{key.scan} << (key.grey ? " grey" : "");
    }
  }
}

// The layout-dependent sym field stays 0, so a translation that read it instead of the scancode
// would fail the cases.
SDL_Keysym Sym(SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
  SDL_Keysym key{};
  key.scancode = scancode;
  key.mod = mod;
  return key;
}

int WordOf(const SDL_Keysym& key) {
  const auto stroke = host::KeystrokeOf(key);
  return stroke ? (stroke->scan << 8) | stroke->character : -1;
}

// The window's keys by position: the scan codes of a US keyboard, whatever the layout.
TEST(WindowKeys, SdlKeysByPosition) {
  struct Case {
    SDL_Scancode sdl;
    Uint16 mod;
    int word;
  };
  // Num Lock matters to the keypad alone: KP_2 gives 0x5032 with it and 0x5000 without, while Down
  // gives 0x5000 even with it on. The one-sided bits KMOD_RCTRL and KMOD_LALT must count as plain
  // Ctrl and Alt.
  const Case cases[] = {
      {SDL_SCANCODE_Q, KMOD_NONE, 0x1071},      {SDL_SCANCODE_P, KMOD_NONE, 0x1970},
      {SDL_SCANCODE_A, KMOD_LSHIFT, 0x1E41},    {SDL_SCANCODE_L, KMOD_NONE, 0x266C},
      {SDL_SCANCODE_Z, KMOD_NONE, 0x2C7A},      {SDL_SCANCODE_M, KMOD_CAPS, 0x324D},
      {SDL_SCANCODE_0, KMOD_NONE, 0x0B30},      {SDL_SCANCODE_SPACE, KMOD_NONE, 0x3920},
      {SDL_SCANCODE_RETURN, KMOD_NONE, 0x1C0D}, {SDL_SCANCODE_ESCAPE, KMOD_NONE, 0x011B},
      {SDL_SCANCODE_C, KMOD_RCTRL, 0x2E03},     {SDL_SCANCODE_X, KMOD_LALT, 0x2D00},
      {SDL_SCANCODE_F5, KMOD_NONE, 0x3F00},     {SDL_SCANCODE_UP, KMOD_NONE, 0x4800},
      {SDL_SCANCODE_DOWN, KMOD_NUM, 0x5000},    {SDL_SCANCODE_KP_2, KMOD_NUM, 0x5032},
      {SDL_SCANCODE_KP_2, KMOD_NONE, 0x5000},   {SDL_SCANCODE_KP_ENTER, KMOD_NONE, 0x1C0D},
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, -1},   {SDL_SCANCODE_LGUI, KMOD_NONE, -1},
      {SDL_SCANCODE_MUTE, KMOD_NONE, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WordOf(Sym(c.sdl, c.mod)), c.word) << SDL_GetScancodeName(c.sdl);
  }
}

// Alt and Enter match only together, with either Alt and either Enter key; Enter alone or Alt with
// another key must not match.
TEST(WindowKeys, FullScreenKeysAreTheWindows) {
  EXPECT_TRUE(host::IsFullScreenKey(Sym(SDL_SCANCODE_F11)));
  EXPECT_TRUE(host::IsFullScreenKey(Sym(SDL_SCANCODE_RETURN, KMOD_LALT)));
  EXPECT_TRUE(host::IsFullScreenKey(Sym(SDL_SCANCODE_KP_ENTER, KMOD_RALT)));
  EXPECT_FALSE(host::IsFullScreenKey(Sym(SDL_SCANCODE_RETURN)));
  EXPECT_FALSE(host::IsFullScreenKey(Sym(SDL_SCANCODE_F10)));
  EXPECT_FALSE(host::IsFullScreenKey(Sym(SDL_SCANCODE_X, KMOD_LALT)));
}

}  // namespace
