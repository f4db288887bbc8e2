#pragma once

#include <deque>
#include <istream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "host/web/text_screen.h"
#include "pc/keyboard.h"

namespace host {

// The console of the page: what the show writes goes to the text screen, and a line it reads is
// typed on that screen with Backspace and Enter, the way DOS reads a line: from the keys in the
// BIOS keyboard buffer, typed ahead or while it waits. Reading yields to the browser until a
// line is there; answers given in the address are typed in advance.
class PageConsole {
 public:
  PageConsole();

  std::istream& In() { return in_; }
  std::ostream& Out() { return out_; }
  TextScreen& Screen() { return screen_; }

  // A line typed in advance; it shows when the show reads it.
  void TypeAhead(std::string line) { ready_.push_back(std::move(line)); }
  // The keyboard whose keys a read line is typed with. Without one, the input ends after the
  // lines typed in advance.
  void SetKeyboard(pc::KeyboardBuffer* keyboard) { keyboard_ = keyboard; }

  // True while the show waits for a line to be typed.
  bool Reading() const { return reading_; }
  // Answers the line being read, as if what was typed of it were rubbed out and `line` typed
  // and Enter pressed. False when no line is being read.
  bool Answer(const std::string& line);

 private:
  class ScreenBuffer : public std::streambuf {
   public:
    explicit ScreenBuffer(TextScreen& screen) : screen_(&screen) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

   private:
    TextScreen* screen_;
  };

  class LineBuffer : public std::streambuf {
   public:
    explicit LineBuffer(PageConsole& console) : console_(&console) {}

   protected:
    int_type underflow() override;

   private:
    PageConsole* console_;
    std::string line_;
  };

  // The next line, or nothing at the end of the input.
  std::optional<std::string> NextLine();
  // A key of the line being typed: a character (32 to 126), Backspace or Enter; others are
  // passed over.
  void EditKey(pc::KeyStroke key);

  TextScreen screen_;
  ScreenBuffer screenBuffer_{screen_};
  LineBuffer lineBuffer_{*this};
  std::istream in_{&lineBuffer_};
  std::ostream out_{&screenBuffer_};
  std::deque<std::string> ready_;
  std::string editing_;
  pc::KeyboardBuffer* keyboard_ = nullptr;
  bool reading_ = false;
};

}  // namespace host
