#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/text_lines.h"
#include "tests/support/test_machine.h"
#include "textfx/bitmap_font.h"
#include "vga/modex.h"

namespace {

TextLine Line(const std::string& text) {
  TextLine line{};
  line.length = static_cast<uint8_t>(text.size());
  std::memcpy(line.text, text.data(), text.size());
  return line;
}

struct WidthCase {
  std::string text;
  int width;
};

class TextWidthOf : public ::testing::TestWithParam<WidthCase> {};

TEST_P(TextWidthOf, AddsTwoForINarrowPeriodAndSpaceAndFourForTheRest) {
  EXPECT_EQ(TextWidth(Line(GetParam().text)), GetParam().width) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Texts, TextWidthOf,
                         ::testing::Values(WidthCase{" ", 2}, WidthCase{"CREDITSe", 30},
                                           WidthCase{"CODE", 16}, WidthCase{"GRAPHICS", 30},
                                           WidthCase{"ABCDEFGHJKLMNOPQRSTU", 80}, WidthCase{"f", 2},
                                           WidthCase{"e", 4}, WidthCase{"g", 4},
                                           WidthCase{"\\dda", 16},
                                           WidthCase{"IIIIIIIIIIIIIIIIIIII", 40}, WidthCase{"", 0}),
                         [](const auto& p) {
                           std::string name = p.param.text.empty() ? "NoText" : "";
                           for (const char c : p.param.text) {
                             name += c == ' '    ? "Space"
                                     : c == '\\' ? "Backslash"
                                                 : std::string(1, c);
                           }
                           return name;
                         });

TEST(TextWidthOf, TheTrailingSpaceOfCreditLineOneMovesItOneByteLeft) {
  EXPECT_EQ(CreditLines[1].length, 12);
  EXPECT_EQ(TextWidth(CreditLines[1]), 44);
  EXPECT_EQ((80 - TextWidth(CreditLines[1])) / 2, 18);
  EXPECT_EQ((80 - TextWidth(Line("A MOONQUAKE"))) / 2, 19);
}

// The sheet's rows 0 to 31 filled so that every pixel of every cell tells where it came from:
// plane p of byte b of row r holds a different value for each (p, b, r), never 0.
class GlyphCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    SetModeX();
    for (int p = 0; p < 4; ++p) {
      for (int offset = 0; offset < 32 * 80; ++offset) {
        m.vga().PlaneData(p)[static_cast<size_t>(offset)] = SheetByte(p, offset);
      }
    }
  }

  static uint8_t SheetByte(int plane, int offset) {
    return static_cast<uint8_t>(1 + (offset * 7 + plane * 61) % 251);
  }

  // Fills rows from..to (inclusive) of every plane with value, as ink below the sheet.
  void FillRows(int from, int to, uint8_t value) {
    for (int p = 0; p < 4; ++p) {
      for (int offset = from * 80; offset < (to + 1) * 80; ++offset) {
        m.vga().PlaneData(p)[static_cast<size_t>(offset)] = value;
      }
    }
  }

  test::TestMachine m;
};

struct GlyphCase {
  uint8_t cell;
  uint16_t x;
  uint16_t y;
};

class GlyphCopyCase : public GlyphCopy, public ::testing::WithParamInterface<GlyphCase> {};

TEST_P(GlyphCopyCase, MovesExactlyItsSixteenBySixteenCellInAllFourPlanes) {
  const GlyphCase c = GetParam();
  FillRows(c.y - 1, c.y + 16, 0xEE);
  BeginLatchCopy();
  DrawGlyph(c.cell, c.x, c.y);
  const int sourceRow = 16 * (c.cell / 20);
  const int sourceByte = 4 * (c.cell % 20);
  for (int p = 0; p < 4; ++p) {
    for (int r = -1; r <= 16; ++r) {
      for (int b = -1; b <= 4; ++b) {
        const int column = c.x + b;
        if (column < 0 || column >= 80) continue;
        const auto at = static_cast<uint16_t>((c.y + r) * 80 + column);
        const bool inside = r >= 0 && r < 16 && b >= 0 && b < 4;
        const uint8_t expected =
            inside ? SheetByte(p, (sourceRow + r) * 80 + sourceByte + b) : uint8_t{0xEE};
        ASSERT_EQ(m.Plane(p, at), expected) << "plane " << p << " row " << r << " byte " << b;
      }
    }
  }
  // The sheet itself is left as it was.
  for (int p = 0; p < 4; ++p) {
    for (int offset = 0; offset < 32 * 80; ++offset) {
      ASSERT_EQ(m.Plane(p, static_cast<uint16_t>(offset)), SheetByte(p, offset));
    }
  }
}

// First and last cells of both rows of cells, to the left edge, the right edge and the bottom
// of what the credits use.
INSTANTIATE_TEST_SUITE_P(Cells, GlyphCopyCase,
                         ::testing::Values(GlyphCase{0, 0, 140}, GlyphCase{19, 76, 140},
                                           GlyphCase{20, 33, 248}, GlyphCase{39, 39, 792},
                                           GlyphCase{25, 1, 500}),
                         [](const auto& p) {
                           return "Cell" + std::to_string(p.param.cell) + "ToByte" +
                                  std::to_string(p.param.x) + "OfRow" + std::to_string(p.param.y);
                         });

// Each byte column of row `row` as the cell it was copied from (-1 for untouched 0xEE).
std::vector<int> CellsAlongRow(test::TestMachine& m, int row, int fromByte, int count) {
  std::vector<int> cells;
  for (int b = fromByte; b < fromByte + count; ++b) {
    const uint8_t v = m.Plane(0, static_cast<uint16_t>(row * 80 + b));
    cells.push_back(v == 0xEE ? -1 : v - 1);
  }
  return cells;
}

// Every byte of cell c holds c + 1 in every plane, so a row of the destination reads as the
// cells it was copied from.
class TextDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    SetModeX();
    for (int p = 0; p < 4; ++p) {
      for (int offset = 0; offset < 32 * 80; ++offset) {
        const int cell = (offset / 80 / 16) * 20 + (offset % 80) / 4;
        m.vga().PlaneData(p)[static_cast<size_t>(offset)] = static_cast<uint8_t>(cell + 1);
      }
      for (int offset = 100 * 80; offset < 116 * 80; ++offset) {
        m.vga().PlaneData(p)[static_cast<size_t>(offset)] = 0xEE;
      }
    }
    BeginLatchCopy();
  }

  test::TestMachine m;
};

TEST_F(TextDrawing, CodesSelectCellsAndNarrowCharactersAdvanceTwoBytes) {
  DrawText(Line("AZ[dehIfgB"), 10, 100);
  // A Z 0 9 : - I . , B: the colon and the comma take 4 bytes, I and the period 2.
  const std::vector<int> expected = {0,  0,  0,  0,  25, 25, 25, 25, 26, 26, 26, 26, 35,
                                     35, 35, 35, 36, 36, 36, 36, 39, 39, 39, 39, 8,  8,
                                     37, 37, 38, 38, 38, 38, 1,  1,  1,  1,  -1};
  for (const int row : {100, 115}) {
    EXPECT_EQ(CellsAlongRow(m, row, 10, static_cast<int>(expected.size())), expected) << row;
  }
  // A narrow glyph's cell is covered by the next one from its third byte on.
  EXPECT_EQ(CellsAlongRow(m, 100, 9, 1), std::vector<int>{-1});
}

TEST_F(TextDrawing, ALaterTextKeepsTheEarlierPixelsUnderItsSpaces) {
  DrawText(Line("ABC"), 20, 100);
  DrawText(Line(" D  E"), 20, 100);
  // The space keeps A's left half, D covers A's right half and B's left, two spaces keep the
  // rest of B and C's left half, E covers C's right half and 2 bytes beyond.
  const std::vector<int> expected = {0, 0, 3, 3, 3, 3, 1, 1, 2, 2, 4, 4, 4, 4, -1};
  EXPECT_EQ(CellsAlongRow(m, 108, 20, static_cast<int>(expected.size())), expected);
}

TEST_F(TextDrawing, ASingleSpaceDrawsNothing) {
  DrawText(Line(" "), 39, 100);
  for (int p = 0; p < 4; ++p) {
    for (int offset = 100 * 80; offset < 116 * 80; ++offset) {
      ASSERT_EQ(m.Plane(p, static_cast<uint16_t>(offset)), 0xEE);
    }
  }
}

TEST_F(TextDrawing, ATwentyCharacterLineFillsTheRowFromTheLeftToTheRightEdge) {
  DrawText(Line("ABCDEFGHJKLMNOPQRSTU"), 0, 100);
  const std::vector<int> cells = CellsAlongRow(m, 100, 0, 80);
  for (int b = 0; b < 80; ++b) {
    const int cell = (b / 4 < 8) ? b / 4 : b / 4 + 1;  // I is left out
    ASSERT_EQ(cells[static_cast<size_t>(b)], cell) << b;
  }
  EXPECT_EQ(m.Plane(0, 101 * 80 + 79), 21);
  EXPECT_EQ(m.Plane(3, 116 * 80), 0);  // nothing below the row's 16 lines
}

}  // namespace
