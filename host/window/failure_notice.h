#pragma once

#include <string>

namespace host {

// Whether a failure is shown in a message box as well: where the program has no terminal
// (neither standard input nor standard output is one, as when the desktop's menu starts it) a
// line on standard error is seen by nobody. A box needs a display.
bool WantsMessageBox(bool inputIsTerminal, bool outputIsTerminal, bool haveDisplay);

// A failure of the window program: one line on standard error, "PROGRAM: LINE"; where
// WantsMessageBox says so, the same line in SDL's message box, which waits for its OK and
// ends with the program, whatever ends it.
//
// For tests, the environment variable KORVID_MESSAGE_BOX_LOG=FILE takes the box's place: what
// it would show is added to FILE as one line, "TITLE: TEXT", and nothing waits.
class FailureNotice {
 public:
  explicit FailureNotice(std::string program);

  void Tell(const std::string& line) const;

 private:
  std::string program_;
  bool box_;
};

}  // namespace host
