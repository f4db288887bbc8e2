#include <gtest/gtest.h>

#include "pc/dos.h"
#include "tests/text_sheet_fixture.h"
#include "textfx/title_texts.h"
#include "vga/palette.h"

namespace {

// Byte columns of video row `row` that hold something other than colour 0, in any plane.
std::vector<int> InkColumns(test::TextPartMachine& m, int row) {
  std::vector<int> columns;
  for (int b = 0; b < 80; ++b) {
    for (int p = 0; p < 4; ++p) {
      if (m.Plane(p, row * 80 + b) != 0) {
        columns.push_back(b);
        break;
      }
    }
  }
  return columns;
}

std::vector<int> Span(int from, int to) {
  std::vector<int> columns;
  for (int b = from; b <= to; ++b) columns.push_back(b);
  return columns;
}

TEST(TitleTexts, ShowsThreeLinesOfTwoHundredTwentyNineFramesAndEndsBlack) {
  test::TextPartMachine m;
  // A key waiting before the part is thrown away at its start.
  m.machine.keyboard.Push({0x1C, '\r'});
  TitleTextsPart();
  EXPECT_EQ(m.machine.Frame(), 687u);
  EXPECT_FALSE(pc::KeyPressed());
  EXPECT_EQ(m.machine.vga.StartAddress(), 3840);
  EXPECT_EQ(m.machine.vga.Crtc(0x09), 1);
  EXPECT_EQ(m.machine.vga.Graphics(5) & 3, 0);  // ordinary writes again
  for (const uint8_t v : m.machine.vga.DacData()) ASSERT_EQ(v, 0);
}

TEST(TitleTexts, TurnsTheSheetsInkIntoAGreyRampAndKeepsItsOtherColours) {
  test::TextPartMachine m;
  TitleTextsPart();
  const uint8_t ramp[7] = {63, 55, 47, 39, 31, 23, 15};
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      const uint8_t expected = (i >= 16 && i <= 22)
                                   ? ramp[i - 16]
                                   : static_cast<uint8_t>(test::FixturePaletteByte(3 * i + c) >> 2);
      ASSERT_EQ(PaletteBuffer[3 * i + c], expected) << "colour " << i;
    }
  }
}

TEST(TitleTexts, ClearsTheEarlierLineSoOnlyTheLastStandsCentredInRowsOneFortyOn) {
  test::TextPartMachine m;
  TitleTextsPart();
  // "OUT OF ORBIT" is 42 bytes wide from column 19; its last T ends at 60. The wider line before
  // it reached from 12 to 67.
  std::vector<int> expected = Span(19, 30);                // OUT
  for (const int b : Span(33, 40)) expected.push_back(b);  // OF
  for (const int b : Span(43, 60)) expected.push_back(b);  // ORBIT, I two bytes
  for (int row = 140; row < 154; ++row) EXPECT_EQ(InkColumns(m, row), expected) << row;
  for (const int row : {139, 154, 155, 156}) EXPECT_TRUE(InkColumns(m, row).empty()) << row;
  EXPECT_EQ(m.Plane(2, 140 * 80 + 19), test::FixtureInk('O' - 65));
  // The sheet stays in rows 0 to 31.
  EXPECT_EQ(m.Plane(1, 16 * 80 + 4 * 6), test::FixtureInk(26));
}

TEST(TitleTexts, AKeyDuringALineEndsThePartWhenThatLineHasFadedOutAndStaysWaiting) {
  for (const auto& [keyFrame, frames] :
       std::vector<std::pair<uint64_t, uint64_t>>{{1, 229}, {229, 229}, {230, 458}, {500, 687}}) {
    test::TextPartMachine m;
    m.host.keyFrame = keyFrame;
    TitleTextsPart();
    EXPECT_EQ(m.machine.Frame(), frames) << "key in frame " << keyFrame;
    EXPECT_TRUE(pc::KeyPressed());
  }
}

}  // namespace
