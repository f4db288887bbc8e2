#include "tests/support/virtual_display.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/capture_run.h"
#include "tests/support/wait_for.h"

namespace test {

bool VirtualDisplay::Start(std::string& why, const std::string& screen) {
  int fds[2];
  if (pipe(fds) != 0) {
    why = "no pipe";
    return false;
  }
  const auto temp = std::filesystem::temp_directory_path();
  const auto log = temp / ("korvid-xvfb-" + std::to_string(getpid()));
  // -noreset: a client that connects as the last one leaves (the window manager after a show)
  // would otherwise find the server in the middle of its reset, and fail. -displayfd: the server
  // takes a free display number and writes it there once it accepts clients.
  server_.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                 "tcp", "-noreset"},
                {}, temp, {}, log, fds[1]);
  close(fds[1]);
  pollfd p{fds[0], POLLIN, 0};
  std::string number;
  char c = 0;
  while (poll(&p, 1, static_cast<int>(kStartBound.count())) > 0 && read(fds[0], &c, 1) == 1 &&
         c != '\n') {
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    why = "Xvfb did not start: " + ReadFileText(log);
    return false;
  }
  name_ = ":" + number;
  return true;
}

std::string VirtualDisplay::Run(const std::string& command) const {
  const std::string line = "DISPLAY=" + name_ + " timeout 10 " + command + " 2>/dev/null";
  std::string out;
  if (FILE* p = popen(line.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    pclose(p);
  }
  return out;
}

}  // namespace test
