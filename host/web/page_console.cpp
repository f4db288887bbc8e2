#include "host/web/page_console.h"

#include <emscripten.h>

namespace host {

PageConsole::PageConsole() = default;

PageConsole::ScreenBuffer::int_type PageConsole::ScreenBuffer::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    const char ch = traits_type::to_char_type(c);
    screen_->Write(std::string_view(&ch, 1));
  }
  return traits_type::not_eof(c);
}

std::streamsize PageConsole::ScreenBuffer::xsputn(const char* s, std::streamsize n) {
  screen_->Write(std::string_view(s, static_cast<size_t>(n)));
  return n;
}

PageConsole::LineBuffer::int_type PageConsole::LineBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  line_ = console_->NextLine() + '\n';
  setg(line_.data(), line_.data(), line_.data() + line_.size());
  return traits_type::to_int_type(*gptr());
}

std::string PageConsole::NextLine() {
  if (ready_.empty()) {
    reading_ = true;
    screen_.ShowCursor(true);
    while (ready_.empty()) emscripten_sleep(16);
    screen_.ShowCursor(false);
    reading_ = false;
    std::string line = std::move(ready_.front());
    ready_.pop_front();
    return line;
  }
  // Typed in advance: it appears as if typed now.
  std::string line = std::move(ready_.front());
  ready_.pop_front();
  screen_.Write(line + '\n');
  return line;
}

bool PageConsole::EditKey(std::string_view code, int character) {
  if (code == "Enter" || code == "NumpadEnter") {
    screen_.Write("\n");
    ready_.push_back(std::move(editing_));
    editing_.clear();
    return true;
  }
  if (code == "Backspace") {
    if (!editing_.empty()) {
      editing_.pop_back();
      screen_.Write("\b");
    }
    return true;
  }
  if (character >= 32 && character <= 126) {
    const char c = static_cast<char>(character);
    editing_ += c;
    screen_.Write(std::string_view(&c, 1));
    return true;
  }
  return false;
}

}  // namespace host
