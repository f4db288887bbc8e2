/*
 * Joins standard streams to a text screen and a keyboard. Output goes straight to the screen,
 * while input is fetched a line at a time by NextLine, which takes a queued line or builds one
 * from keys through EditKey. Finished lines from both ways pass through ready_. The wait sleeps
 * between polls, and Answer works only during that wait.
 */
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
  auto line = console_->NextLine();
  if (!line) return traits_type::eof();
  // The get area points into line_, so the text must stay in the member until the next underflow.
  // The added '\n' gives even an empty line one character to return.
  line_ = *line + '\n';
  setg(line_.data(), line_.data(), line_.data() + line_.size());
  return traits_type::to_int_type(*gptr());
}

std::optional<std::string> PageConsole::NextLine() {
  if (ready_.empty() && keyboard_ == nullptr) return std::nullopt;
  if (ready_.empty()) {
    reading_ = true;
    screen_.ShowCursor(true);
    while (ready_.empty()) {
      // Stops at the first finished line, so keys typed after Enter stay in the keyboard buffer
      // for the next read.
      while (keyboard_ != nullptr && ready_.empty()) {
        const auto key = keyboard_->Pop();
        if (!key) break;
        EditKey(*key);
      }
      if (ready_.empty()) emscripten_sleep(16);
    }
    reading_ = false;
    screen_.ShowCursor(false);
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

bool PageConsole::Answer(const std::string& line) {
  // A line already finished but not yet collected also refuses the answer, so one read never gets
  // two.
  if (!reading_ || !ready_.empty()) return false;
  while (!editing_.empty()) EditKey({0x0E, '\b'});
  for (const char c : line) EditKey({0, static_cast<uint8_t>(c)});
  EditKey({0x1C, '\r'});
  return true;
}

void PageConsole::EditKey(pc::KeyStroke key) {
  const uint8_t c = key.character;
  if (c == '\r') {
    screen_.Write("\n");
    ready_.push_back(std::move(editing_));
    editing_.clear();
  } else if (c == '\b') {
    // With nothing typed the screen is left alone, which keeps Backspace from rubbing out the
    // prompt.
    if (!editing_.empty()) {
      editing_.pop_back();
      screen_.Write("\b");
    }
  } else if (c >= 32 && c <= 126) {
    const char ch = static_cast<char>(c);
    editing_ += ch;
    screen_.Write(std::string_view(&ch, 1));
  }
}

}  // namespace host
