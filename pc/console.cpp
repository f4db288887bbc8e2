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
  if (!std::getline(*in_, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace pc
