/*
 * Reads the character art line by line into a table of 40 glyphs, then checks each one and shades
 * it into its own 16 x 16 cell. CellOf and NameOf are inverses of each other and have to change
 * together. Shading looks only at a glyph's own rows, so neighbouring cells never affect each
 * other. The first fault throws, so a caller gets a whole sheet or none.
 */
#include "tools/art/glyph_sheet.h"

#include <array>
#include <sstream>

namespace art {

namespace {

constexpr int kCell = 16;
constexpr int kCellsPerRow = 20;
constexpr int kCells = 40;
// The order fixes cells 36 to 39, which the text routines reach as "e" to "h".
constexpr char kPunctuation[] = ":.,-";

struct Glyph {
  // Rows may be fewer than 16 and of uneven length; what is absent counts as background.
  std::vector<std::string> rows;
  int line = 0;  // where its "glyph" line is, for messages
  bool defined = false;
};

int CellOf(char name) {
  if (name >= 'A' && name <= 'Z') return name - 'A';
  if (name >= '0' && name <= '9') return 26 + (name - '0');
  for (int i = 0; i < 4; ++i) {
    if (kPunctuation[i] == name) return 36 + i;
  }
  return -1;
}

char NameOf(int cell) {
  if (cell < 26) return static_cast<char>('A' + cell);
  if (cell < 36) return static_cast<char>('0' + cell - 26);
  return kPunctuation[cell - 36];
}

// The columns and rows a glyph's ink may use: the advance widths and the text rows leave no
// more. I, colon and period advance 8 pixels; the comma sits in a 16-pixel advance but is kept
// as narrow as the period.
struct Room {
  int lastColumn;
  int lastRow;
};

// Both limits are inclusive. No glyph may go below row 13, so the bottom row of each cell stays 0,
// and CreditsPart needs that when it clears the sheet through the latches.
Room RoomOf(char name) {
  if (name == 'I' || name == ':' || name == '.') return {4, 12};
  if (name == ',') return {3, 12};
  if (name == 'Q') return {12, 13};
  if (name == '-') return {15, 12};
  return {12, 12};
}

// The order of the tests settles the corners: a bottom left pixel gets 21, not 16, and a bar one
// row thick is 16 throughout.
uint8_t ShadeOf(const Glyph& glyph, int x, int y) {
  const auto ink = [&glyph](int cx, int cy) {
    if (cy < 0 || cy >= static_cast<int>(glyph.rows.size())) return false;
    const std::string& row = glyph.rows[static_cast<size_t>(cy)];
    return cx >= 0 && cx < static_cast<int>(row.size()) && row[static_cast<size_t>(cx)] == '#';
  };
  if (!ink(x, y - 1)) return 16;
  if (!ink(x, y + 1)) return 21;
  if (!ink(x - 1, y)) return 16;
  if (!ink(x + 1, y)) return 20;
  // y counts from the top of the cell, not of the ink: face rows up to 4 get 17, 5 to 8 get 18,
  // the rest 19.
  if (y <= 4) return 17;
  if (y <= 8) return 18;
  return 19;
}

void SetSheetPalette(Image& sheet) {
  // Blue-greys from the brightest edge to the deepest shadow; everything else black.
  constexpr std::array<std::array<uint8_t, 3>, 6> kShades = {
      {{53, 53, 63}, {47, 47, 63}, {41, 41, 63}, {36, 36, 63}, {26, 26, 47}, {17, 17, 31}}};
  for (size_t i = 0; i < kShades.size(); ++i) {
    for (size_t c = 0; c < 3; ++c) sheet.palette[3 * (16 + i) + c] = kShades[i][c];
  }
}

}  // namespace

Image BuildGlyphSheet(const std::string& source) {
  std::array<Glyph, kCells> glyphs{};
  std::istringstream in(source);
  std::string line;
  int lineNumber = 0;
  Glyph* current = nullptr;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = "glyph sheet line " + std::to_string(lineNumber) + ": ";
    // A blank line or a comment ("#" alone or "# " and text; rows hold no spaces) ends the glyph.
    if (line.empty() || line == "#" || line.rfind("# ", 0) == 0) {
      // So an empty row inside a glyph needs at least one '.', and a row with ink in column 0
      // alone is written "#.".
      current = nullptr;
      continue;
    }
    if (line.rfind("glyph ", 0) == 0) {
      if (line.size() != 7 || CellOf(line[6]) < 0) throw ArtError(where + "no such glyph");
      current = &glyphs[static_cast<size_t>(CellOf(line[6]))];
      if (current->defined) throw ArtError(where + "glyph " + line[6] + " is drawn twice");
      current->defined = true;
      current->line = lineNumber;
      continue;
    }
    if (current == nullptr) throw ArtError(where + "a row outside any glyph");
    if (line.find_first_not_of("#.") != std::string::npos || line.size() > kCell) {
      throw ArtError(where + "a row holds '#' and '.' only, at most 16 of them");
    }
    if (current->rows.size() == kCell) throw ArtError(where + "more than 16 rows");
    current->rows.push_back(line);
  }

  Image sheet(kCell * kCellsPerRow, 2 * kCell);
  for (int cell = 0; cell < kCells; ++cell) {
    const Glyph& glyph = glyphs[static_cast<size_t>(cell)];
    const char name = NameOf(cell);
    // A "glyph" line without rows passes and leaves its cell blank.
    if (!glyph.defined) throw ArtError(std::string("glyph sheet: glyph ") + name + " is missing");
    const Room room = RoomOf(name);
    // Cell 33, the digit 7, lands at column 13 of the second row of cells: left 208, top 16.
    const int left = kCell * (cell % kCellsPerRow);
    const int top = kCell * (cell / kCellsPerRow);
    for (int y = 0; y < static_cast<int>(glyph.rows.size()); ++y) {
      const std::string& row = glyph.rows[static_cast<size_t>(y)];
      for (int x = 0; x < static_cast<int>(row.size()); ++x) {
        if (row[static_cast<size_t>(x)] != '#') continue;
        // Only ink is held to the room; dots may run on to column 15.
        if (x > room.lastColumn || y > room.lastRow) {
          // The sum finds the source line because a glyph's rows follow its "glyph" line without a
          // gap.
          throw ArtError("glyph sheet line " + std::to_string(glyph.line + 1 + y) + ": glyph " +
                         name + " has ink at column " + std::to_string(x) + ", row " +
                         std::to_string(y) + "; its ink must stay within columns 0 to " +
                         std::to_string(room.lastColumn) + " and rows 0 to " +
                         std::to_string(room.lastRow));
        }
        sheet.At(left + x, top + y) = ShadeOf(glyph, x, y);
      }
    }
  }
  SetSheetPalette(sheet);
  return sheet;
}

}  // namespace art
