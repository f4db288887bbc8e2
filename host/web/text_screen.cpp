/*
 * Holds a grid of characters with a write position and draws it as RGBA pixels. Both writers move
 * the same position and scroll through NewLine, and changes raise the generation count, by which a
 * caller can tell that a new drawing is due.
 */
#include "host/web/text_screen.h"

#include <cstring>

#include "pc/rom_font.h"

namespace host {

namespace {

constexpr uint8_t kGrey = 0xAA;  // the light grey of colour 7

}  // namespace

void TextScreen::Clear() {
  for (auto& row : cells_) row.fill(' ');
  row_ = column_ = 0;
  ++generation_;
}

void TextScreen::NewLine() {
  column_ = 0;
  // Past the last row the rows move up by one, the top one is lost, and writing goes on in an
  // empty bottom row.
  if (++row_ < kRows) return;
  for (int r = 1; r < kRows; ++r) cells_[r - 1] = cells_[r];
  cells_[kRows - 1].fill(' ');
  row_ = kRows - 1;
}

void TextScreen::Write(std::string_view text) {
  for (const char c : text) {
    if (c == '\n') {
      NewLine();
    } else if (c == '\r') {
      column_ = 0;
    } else if (c == '\b') {
      // Backspace stops at the start of the row; it does not go back to the row above.
      if (column_ > 0) cells_[row_][--column_] = ' ';
    } else if (static_cast<unsigned char>(c) >= 32) {
      // The break waits for the next character: after 80 characters column_ rests at 80, so a line
      // end there moves down one row, not two.
      if (column_ == kColumns) NewLine();
      cells_[row_][column_++] = c;
    }
  }
  ++generation_;
}

void TextScreen::WriteWords(std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find_first_of(" \n");
    const std::string_view word = text.substr(0, end);
    // A word that does not fit the rest of the row begins the next one, unless no row holds it.
    if (column_ > 0 && column_ + word.size() > kColumns && word.size() <= kColumns) NewLine();
    Write(word);
    if (end == std::string_view::npos) break;
    if (text[end] == '\n') {
      NewLine();
    } else if (column_ < kColumns) {
      cells_[row_][column_++] = ' ';
    } else {
      NewLine();  // the space at the end of a full row is the break
    }
    text = text.substr(end + 1);
  }
  ++generation_;
}

std::string TextScreen::Row(int row) const {
  std::string text(cells_[row].begin(), cells_[row].end());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void TextScreen::Render(uint8_t* rgba, bool blinkOn) const {
  std::memset(rgba, 0, static_cast<size_t>(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y) {
    const int row = y / 16;
    const int line = (y % 16) / 2;
    uint8_t* out = rgba + static_cast<size_t>(y) * kWidth * 4;
    const bool cursorLine = cursor_ && blinkOn && row == row_ && y % 16 >= 13 && y % 16 <= 14;
    for (int column = 0; column < kColumns; ++column) {
      const auto code = static_cast<unsigned char>(cells_[row][column]);
      // Codes from 128 up are drawn blank, which keeps the index within the font's first 128
      // characters.
      uint8_t bits = code < 128 ? pc::kRomFont[code * 8u + line] : 0;
      if (cursorLine && column == column_) bits = 0xFF;
      for (int x = 0; x < 8; ++x, out += 4) {
        // The font's highest bit is the leftmost pixel.
        const uint8_t level = (bits & (0x80 >> x)) != 0 ? kGrey : 0;
        out[0] = out[1] = out[2] = level;
        out[3] = 0xFF;
      }
    }
  }
}

}  // namespace host
