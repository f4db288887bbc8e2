#pragma once

// A virtual X server (Xvfb) on a display number of its own, for as long as the object lives, and
// the X tools (xdotool, ImageMagick's import, xwininfo) run against it.

#include <string>

#include "tests/support/child_process.h"

namespace test {

class VirtualDisplay {
 public:
  // screen: WIDTHxHEIGHTxDEPTH. False, with the reason in `why`, when no server has started
  // within kStartBound.
  bool Start(std::string& why, const std::string& screen = "1024x768x24");
  // ":N"; empty before a start.
  const std::string& Name() const { return name_; }

  // Runs a shell command line with DISPLAY set to this display, for at most 10 s; gives its
  // standard output and leaves out its standard error.
  std::string Run(const std::string& command) const;

 private:
  ChildProcess server_;
  std::string name_;
};

}  // namespace test
