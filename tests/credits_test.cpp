/*
 * Runs the credits part to its end on a test machine, then checks the frame count, video memory,
 * registers and palette it leaves behind. CreditsPart takes no arguments, so each test builds its
 * own machine first, sets up keys before the call and reads the results from that machine
 * afterwards. Nothing is sampled during the scroll: the final frame number and start address tell
 * how far it went.
 */
#include <gtest/gtest.h>

#include "pc/dos.h"
#include "tests/text_sheet_fixture.h"
#include "textfx/credits.h"
#include "vga/palette.h"

namespace {

// Looks at all four planes, since ink in a single plane is enough to show. Offset 0xFFFF is left
// out, so row 819, which starts at 65520, is judged by its first 15 bytes only.
bool RowIsBlank(test::TextPartMachine& m, int row) {
  for (int p = 0; p < 4; ++p) {
    for (int b = 0; b < 80; ++b) {
      const int offset = row * 80 + b;
      if (offset < 0xFFFF && m.Plane(p, offset) != 0) return false;
    }
  }
  return true;
}

TEST(Credits, ScrollsFourteenThirtyThreeFramesThenBlacksThePaletteWithTheLatchesStillOn) {
  test::TextPartMachine m;
  // A key already waiting when the part begins must not cut the scroll short; all 1433 frames are
  // still expected.
  m.machine.keyboard.Push({0x39, ' '});
  CreditsPart();
  EXPECT_EQ(m.machine.Frame(), 1433u);
  // The row advances every second frame from 48: (1433 - 1) / 2 + 48 = 764.
  EXPECT_EQ(m.machine.vga.StartAddress(), 764 * 80);
  for (const uint8_t v : m.machine.vga.DacData()) ASSERT_EQ(v, 0);
  // Write mode 1, in which a write stores the latches, with all four planes enabled.
  EXPECT_EQ(m.machine.vga.Graphics(5) & 3, 1);
  EXPECT_EQ(m.machine.vga.Sequencer(2), 0x0F);
  EXPECT_EQ(m.machine.vga.Crtc(0x09), 1);
}

TEST(Credits, TheClearInLatchModeLeavesColourZeroWhereTheSheetWas) {
  test::TextPartMachine m;
  CreditsPart();
  for (int row = 0; row < 248; ++row) ASSERT_TRUE(RowIsBlank(m, row)) << row;
  // The 35 lines of 16 rows end just before row 248 + 16 * 35 = 808.
  for (int row = 808; row <= 819; ++row) ASSERT_TRUE(RowIsBlank(m, row)) << row;
}

struct PlacedLine {
  int index;
  int first;  // byte columns of the line's ink
  int last;
  char firstCharacter;
};

TEST(Credits, DrawsEveryLineCentredAtRowTwoFortyEightPlusSixteenTimesItsIndex) {
  test::TextPartMachine m;
  CreditsPart();
  // "CREDITSe" and "GRAPHICS" are 30 bytes wide, "CODE" 16; line 1's trailing space moves it one
  // byte left of where it would stand without it.
  const std::vector<PlacedLine> lines = {{0, 17, 62, 'T'}, {1, 18, 59, 'A'},  {7, 25, 54, 'C'},
                                         {9, 32, 47, 'C'}, {15, 25, 54, 'G'}, {24, 21, 58, 'T'},
                                         {29, 17, 62, 'P'}};
  for (const PlacedLine& line : lines) {
    const int row = 248 + 16 * line.index;
    for (int r = 0; r < 16; ++r) {
      int first = -1;
      int last = -1;
      for (int b = 0; b < 80; ++b) {
        if (m.Plane(0, (row + r) * 80 + b) != 0) {
          if (first < 0) first = b;
          last = b;
        }
      }
      // Letters fill 14 of the 16 rows; the last two separate the lines.
      if (r >= 14) {
        EXPECT_EQ(first, -1) << line.index;
        continue;
      }
      EXPECT_EQ(first, line.first) << line.index << " row " << r;
      EXPECT_EQ(last, line.last) << line.index << " row " << r;
      // The ink differs by letter, counted from 'A' as 0, so this checks which glyph was drawn as
      // well as where.
      EXPECT_EQ(m.Plane(3, (row + r) * 80 + line.first),
                test::FixtureInk(line.firstCharacter - 65));
    }
  }
  for (const int blank : {3, 4, 5, 6, 8, 11, 14, 17, 23, 30, 34}) {
    for (int r = 0; r < 16; ++r) EXPECT_TRUE(RowIsBlank(m, 248 + 16 * blank + r)) << blank;
  }
}

TEST(Credits, AKeyStopsTheScrollWhereItIsAtFullBrightnessAndStaysWaiting) {
  for (const uint64_t keyFrame : {1u, 2u, 500u, 1432u}) {
    test::TextPartMachine m;
    m.host.keyFrame = keyFrame;
    CreditsPart();
    EXPECT_EQ(m.machine.Frame(), keyFrame);
    // Integer division makes frames 1 and 2 both give row 48, while frame 500 gives 249 + 48 =
    // 297.
    EXPECT_EQ(m.machine.vga.StartAddress(), ((keyFrame - 1) / 2 + 48) * 80) << keyFrame;
    EXPECT_TRUE(pc::KeyPressed());
    for (int i = 0; i < 768; ++i) {
      ASSERT_EQ(m.machine.vga.DacData()[static_cast<size_t>(i)], PaletteBuffer[i]) << keyFrame;
    }
  }
  // On the last frame the palette goes black and no key is looked at.
  test::TextPartMachine m;
  m.host.keyFrame = 1433;
  CreditsPart();
  EXPECT_EQ(m.machine.Frame(), 1433u);
  for (const uint8_t v : m.machine.vga.DacData()) ASSERT_EQ(v, 0);
}

}  // namespace
