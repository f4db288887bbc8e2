/*
 * Writes text with a flush after each call, and cuts the input into lines of bounded length.
 * TakeLine reads the stream buffer directly, so it sets eofbit itself, and it carries afterReturn_
 * from one call to the next.
 */
#include "pc/console.h"

#include <istream>
#include <ostream>

namespace pc {

void Console::Write(std::string_view text) {
  *out_ << text;
  out_->flush();
}

void Console::WriteLine(std::string_view text) {
  *out_ << text << '\n';
  out_->flush();
}

bool Console::ReadLine(std::string& line) {
  const bool read = TakeLine(line);
  lastLine_ = line;
  return read;
}

bool Console::TakeLine(std::string& line) {
  using Traits = std::istream::traits_type;
  line.clear();
  std::streambuf* in = in_->rdbuf();
  if (in == nullptr || !in_->good()) return false;
  if (afterReturn_) {
    afterReturn_ = false;
    if (in->sgetc() == '\n') consumed_.push_back(Traits::to_char_type(in->sbumpc()));
  }
  while (line.size() < kLineLength) {
    const auto c = in->sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) {
      in_->setstate(std::ios::eofbit);
      // Characters before the end of the input still count as a line; with eofbit set, the next
      // call returns false.
      return !line.empty();
    }
    consumed_.push_back(Traits::to_char_type(c));
    if (c == '\n') return true;
    if (c == '\r') {
      afterReturn_ = true;
      return true;
    }
    line.push_back(Traits::to_char_type(c));
  }
  return true;
}

}  // namespace pc
