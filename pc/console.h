#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace pc {

// The text console: the program's standard input and output. Line editing is the terminal's.
class Console {
 public:
  // The most characters a line holds, as the line editor of a PC holds a bounded line: what
  // follows is read as the next line.
  static constexpr size_t kLineLength = 255;

  Console(std::istream& in, std::ostream& out) : in_(&in), out_(&out) {}

  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  // One typed line without its line end: it ends at a carriage return (the Enter key), a line
  // feed or both in turn, at the end of the input, or after kLineLength characters. False at
  // the end of the input.
  bool ReadLine(std::string& line);
  // Every character read so far, line ends included: the same input for a host that runs the
  // program again with the same answers.
  const std::string& Consumed() const { return consumed_; }
  // The line ReadLine gave last, for the host's account of an answer that was no number.
  const std::string& LastLine() const { return lastLine_; }

 private:
  bool TakeLine(std::string& line);

  std::istream* in_;
  std::ostream* out_;
  // The last line ended with a carriage return: a line feed right after it belongs to it. It is
  // looked for when the next line is read, so that an answer ended by Enter is taken at once.
  bool afterReturn_ = false;
  std::string consumed_;
  std::string lastLine_;
};

}  // namespace pc
