#pragma once

#include <deque>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "host/web/text_screen.h"

namespace host {

// The console of the page: what the show writes goes to the text screen, and a line it reads is
// typed on that screen with Backspace and Enter, the way DOS reads a line. Reading yields to the
// browser until a line is there; answers given in the address are typed in advance.
class PageConsole {
 public:
  PageConsole();

  std::istream& In() { return in_; }
  std::ostream& Out() { return out_; }
  TextScreen& Screen() { return screen_; }

  // A line typed in advance; it shows when the show reads it.
  void TypeAhead(std::string line) { ready_.push_back(std::move(line)); }
  bool Reading() const { return reading_; }
  // A key while a line is read: a character (32 to 126), Backspace or Enter. False when the key
  // is none of those.
  bool EditKey(std::string_view code, int character);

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

  std::string NextLine();

  TextScreen screen_;
  ScreenBuffer screenBuffer_{screen_};
  LineBuffer lineBuffer_{*this};
  std::istream in_{&lineBuffer_};
  std::ostream out_{&screenBuffer_};
  std::deque<std::string> ready_;
  std::string editing_;
  bool reading_ = false;
};

}  // namespace host
