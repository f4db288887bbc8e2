#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/key_table.h"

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
      {"KeyQ", 0x10, false},       {"KeyA", 0x1E, false},         {"KeyZ", 0x2C, false},
      {"Digit0", 0x0B, false},     {"Space", 0x39, false},        {"Enter", 0x1C, false},
      {"Escape", 0x01, false},     {"Backslash", 0x2B, false},    {"IntlBackslash", 0x56, false},
      {"F1", 0x3B, false},         {"F10", 0x44, false},          {"Numpad2", 0x50, false},
      {"ArrowUp", 0x48, true},     {"ArrowDown", 0x50, true},     {"ArrowLeft", 0x4B, true},
      {"ArrowRight", 0x4D, true},  {"NumpadEnter", 0x1C, true},   {"ControlRight", 0x1D, true},
      {"MetaLeft", -1, false},     {"AudioVolumeMute", -1, false}, {"", -1, false},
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

}  // namespace
