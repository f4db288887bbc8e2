/*
 * Checks the emulated BIOS keyboard buffer and the table of key names. Keys go in as pairs of scan
 * code and character and come out through ReadKey one byte at a time, so a key whose character is
 * 0 takes two reads.
 */
#include <gtest/gtest.h>

#include "pc/keyboard.h"

namespace {

TEST(KeyboardBuffer, HoldsFifteenKeysAndDropsTheSixteenth) {
  pc::KeyboardBuffer buffer;
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(buffer.Push({0x1E, static_cast<uint8_t>('a' + i)}));
  EXPECT_FALSE(buffer.Push({0x1E, 'z'}));
  for (int i = 0; i < 15; ++i) EXPECT_EQ(buffer.ReadKey(), 'a' + i);
  EXPECT_FALSE(buffer.KeyPressed());
  // The ring goes round.
  for (int i = 0; i < 40; ++i) {
    EXPECT_TRUE(buffer.Push({0x39, ' '}));
    EXPECT_EQ(buffer.ReadKey(), ' ');
  }
}

TEST(KeyboardBuffer, ExtendedKeyReadsAsZeroThenScanCode) {
  pc::KeyboardBuffer buffer;
  buffer.Push({0x50, 0});
  EXPECT_EQ(buffer.Peek()->scan, 0x50);
  EXPECT_EQ(buffer.ReadKey(), 0);
  // The scan code 0x50 is still to be read, so a key counts as pressed even with the buffer empty.
  EXPECT_TRUE(buffer.KeyPressed());
  EXPECT_TRUE(buffer.Empty());  // the BIOS buffer no longer holds it
  EXPECT_EQ(buffer.ReadKey(), 0x50);
  EXPECT_FALSE(buffer.KeyPressed());
}

TEST(KeyByName, GivesTheBiosCodes) {
  struct Case {
    const char* name;
    uint8_t scan;
    uint8_t character;
  };
  for (const Case c :
       {Case{"space", 0x39, ' '}, Case{"enter", 0x1C, 0x0D}, Case{"escape", 0x01, 0x1B},
        Case{"a", 0x1E, 'a'}, Case{"q", 0x10, 'q'}, Case{"m", 0x32, 'm'}, Case{"1", 0x02, '1'},
        Case{"0", 0x0B, '0'}, Case{"up", 0x48, 0}, Case{"right", 0x4D, 0}, Case{"f1", 0x3B, 0},
        Case{"f10", 0x44, 0}}) {
    const auto key = pc::KeyByName(c.name);
    ASSERT_TRUE(key) << c.name;
    EXPECT_EQ(key->scan, c.scan) << c.name;
    EXPECT_EQ(key->character, c.character) << c.name;
  }
  // Names must match exactly: no capitals, no leading zero, and function keys only from f1 to f10.
  for (const char* bad : {"", "f0", "f11", "f01", "A", "tab", "spacebar"}) {
    EXPECT_FALSE(pc::KeyByName(bad)) << bad;
  }
}

}  // namespace
