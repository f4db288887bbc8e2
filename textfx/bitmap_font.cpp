/*
 * Measures and draws lines of text by copying glyph cells from a sheet at video offset 0 to
 * another place in video memory. Measuring and drawing share one advance rule, so their widths
 * agree. Horizontal positions count bytes, vertical ones rows.
 */
#include "textfx/bitmap_font.h"

#include <algorithm>

#include "pc/dos.h"

namespace {

constexpr uint8_t kCellsPerRow = 20;
constexpr uint8_t kCellBytes = 4;
constexpr uint8_t kCellRows = 16;
constexpr uint16_t kRowBytes = 80;

bool IsNarrow(char c) { return c == 'I' || c == 'f' || c == ' '; }

// DrawGlyph copies four bytes even for a narrow letter, so the next glyph overwrites its right
// half; drawing must therefore run left to right.
uint8_t AdvanceOf(char c) { return IsNarrow(c) ? 2 : 4; }

// A length byte beyond the record's 20 characters would run into the next record.
uint8_t CharactersOf(const TextLine& line) {
  return std::min<uint8_t>(line.length, sizeof line.text);
}

}  // namespace

uint8_t TextWidth(const TextLine& line) {
  // At most 20 characters of 4 bytes make 80, which fits in eight bits.
  uint8_t width = 0;
  for (uint8_t i = 0; i < CharactersOf(line); ++i) {
    width = static_cast<uint8_t>(width + AdvanceOf(line.text[i]));
  }
  return width;
}

void DrawGlyph(uint8_t cell, uint16_t x, uint16_t y) {
  const uint16_t sourceRow = static_cast<uint16_t>(kCellRows * (cell / kCellsPerRow));
  const uint16_t sourceColumn = static_cast<uint16_t>(kCellBytes * (cell % kCellsPerRow));
  for (uint16_t r = 0; r < kCellRows; ++r) {
    const uint16_t from = static_cast<uint16_t>(kRowBytes * (sourceRow + r) + sourceColumn);
    const uint16_t to = static_cast<uint16_t>(kRowBytes * (y + r) + x);
    // Byte by byte: each read loads all four planes into the latches, each write stores them.
    for (uint16_t b = 0; b < kCellBytes; ++b) {
      const uint8_t latched = pc::VideoPeek(static_cast<uint16_t>(from + b));
      pc::VideoPoke(static_cast<uint16_t>(to + b), latched);
    }
  }
}

void DrawText(const TextLine& line, uint16_t x, uint16_t y) {
  uint16_t offset = 0;
  for (uint8_t i = 0; i < CharactersOf(line); ++i) {
    const char c = line.text[i];
    if (c != ' ') {
      // 'A' is cell 0; 'a' gives 97 - 65 = 32, the sheet's second row, column 12.
      DrawGlyph(static_cast<uint8_t>(static_cast<uint8_t>(c) - 65),
                static_cast<uint16_t>(x + offset), y);
    }
    offset = static_cast<uint16_t>(offset + AdvanceOf(c));
  }
}
