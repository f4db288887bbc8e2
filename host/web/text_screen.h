#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The PC's text screen as the page shows it: 80 x 25 characters, grey on black, with the
// machine's own 8 x 8 font doubled in height, so the 640 x 400 picture keeps the proportions of
// text mode on a 4:3 screen. Text written past the last line scrolls the screen up.
class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kWidth = kColumns * 8;
  static constexpr int kHeight = kRows * 16;

  TextScreen() { Clear(); }

  void Clear();
  // Characters and line ends; CR returns to the start of the line, BS moves back and
  // rubs out; other control characters are not shown.
  void Write(std::string_view text);
  // The page's own lines: as Write, but a line too long for the row breaks between words (at a
  // space, which the break takes); a word longer than a row goes on where it is.
  void WriteWords(std::string_view text);
  std::string Row(int row) const;

  void ShowCursor(bool on) {
    cursor_ = on;
    ++generation_;
  }
  // The screen in RGBA, the cursor drawn when it is shown and `blinkOn`.
  void Render(uint8_t* rgba, bool blinkOn) const;
  uint64_t Generation() const { return generation_; }

 private:
  void NewLine();

  std::array<std::array<char, kColumns>, kRows> cells_{};
  int row_ = 0;
  int column_ = 0;
  bool cursor_ = false;
  uint64_t generation_ = 0;
};

}  // namespace host
