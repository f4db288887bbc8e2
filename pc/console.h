#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace pc {

// The text console: the program's standard input and output. Line editing is the terminal's.
class Console {
 public:
  Console(std::istream& in, std::ostream& out) : in_(&in), out_(&out) {}

  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  // One typed line without its line end; false at the end of the input.
  bool ReadLine(std::string& line);

 private:
  std::istream* in_;
  std::ostream* out_;
};

}  // namespace pc
