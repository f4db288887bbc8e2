#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/frame/key_table.h"

namespace {

// The page names keys by KeyboardEvent.code; they reach the same PC keys as the window's USB
// usages, and every name is the key at one place.
TEST(KeyTable, WebCodesNameThePcKeys) {
  struct Case {
    const char* code;
    int scan;  // -1: no PC key
    bool grey;
  };
  const Case cases[] = {
      {"KeyQ", 0x10, false},      {"KeyA", 0x1E, false},          {"KeyZ", 0x2C, false},
      {"Digit0", 0x0B, false},    {"Space", 0x39, false},         {"Enter", 0x1C, false},
      {"Escape", 0x01, false},    {"Backslash", 0x2B, false},     {"IntlBackslash", 0x56, false},
      {"F1", 0x3B, false},        {"F10", 0x44, false},           {"Numpad2", 0x50, false},
      {"ArrowUp", 0x48, true},    {"ArrowDown", 0x50, true},      {"ArrowLeft", 0x4B, true},
      {"ArrowRight", 0x4D, true}, {"NumpadEnter", 0x1C, true},    {"ControlRight", 0x1D, true},
      {"MetaLeft", -1, false},    {"AudioVolumeMute", -1, false}, {"", -1, false},
  };
  for (const Case& c : cases) {
    const auto key = host::PcKeyAtCode(c.code);
    if (c.scan < 0) {
      EXPECT_FALSE(key) << c.code;
      continue;
    }
    ASSERT_TRUE(key) << c.code;
    EXPECT_EQ(key->scan, c.scan) << c.code;
    EXPECT_EQ(key->grey, c.grey) << c.code;
  }
}

TEST(KeyTable, EachPlaceHasOneNameOfEachKind) {
  std::set<std::string> codes;
  std::set<int> usages;
  for (size_t i = 0; i < host::kKeyPositionCount; ++i) {
    const auto& p = host::kKeyPositions[i];
    EXPECT_TRUE(usages.insert(p.usage).second) << "usage " << p.usage;
    if (!p.code.empty()) {
      EXPECT_TRUE(codes.insert(std::string(p.code)).second) << p.code;
      const auto byCode = host::PcKeyAtCode(p.code);
      const auto byUsage = host::PcKeyAtUsage(p.usage);
      ASSERT_TRUE(byCode && byUsage) << p.code;
      EXPECT_EQ(byCode->scan, byUsage->scan) << p.code;
      EXPECT_EQ(byCode->grey, byUsage->grey) << p.code;
    }
  }
}

// Users name keys in any case; the machine's names are the lower-case ones.
TEST(KeyTable, KeyNamesInAnyCase) {
  struct Case {
    const char* name;
    int scan;  // -1: no such key
  };
  const Case cases[] = {
      {"space", 0x39}, {"Space", 0x39}, {"SPACE", 0x39}, {"Escape", 0x01}, {"esc", 0x01},
      {"ESC", 0x01},   {"Enter", 0x1C}, {"F10", 0x44},   {"A", 0x1E},      {"Up", 0x48},
      {"tab", -1},     {"F11", -1},     {"", -1},        {"escape ", -1},
  };
  for (const Case& c : cases) {
    const auto key = host::KeyStrokeByName(c.name);
    if (c.scan < 0) {
      EXPECT_FALSE(key) << c.name;
      continue;
    }
    ASSERT_TRUE(key) << c.name;
    EXPECT_EQ(key->scan, c.scan) << c.name;
  }
}

// A character a phone's keyboard types is the key of the US layout that gives it, shifted where
// it must be, and reads back as that character.
TEST(KeyTable, CharactersAreTypedByTheirKeys) {
  struct Case {
    char character;
    int scan;
  };
  const Case cases[] = {{'2', 0x03}, {'0', 0x0B}, {'a', 0x1E}, {'A', 0x1E}, {' ', 0x39},
                        {'@', 0x03}, {'?', 0x35}, {'~', 0x29}, {'|', 0x2B}};
  for (const Case& c : cases) {
    const auto key = host::KeystrokeTyping(c.character);
    ASSERT_TRUE(key) << c.character;
    EXPECT_EQ(key->scan, c.scan) << c.character;
    EXPECT_EQ(key->character, static_cast<uint8_t>(c.character)) << c.character;
  }
  for (int c = 32; c <= 126; ++c) {
    const auto key = host::KeystrokeTyping(static_cast<char>(c));
    ASSERT_TRUE(key) << c;
    EXPECT_EQ(key->character, c);
  }
  EXPECT_FALSE(host::KeystrokeTyping('\n'));
  EXPECT_FALSE(host::KeystrokeTyping('\x7f'));
}

}  // namespace
