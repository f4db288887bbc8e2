#include "host/window/failure_notice.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "host/files/standard_streams.h"

namespace host {

namespace {

constexpr const char* kLogVariable = "KORVID_MESSAGE_BOX_LOG";

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool WantsMessageBox(bool inputIsTerminal, bool outputIsTerminal, bool haveDisplay) {
  return !inputIsTerminal && !outputIsTerminal && haveDisplay;
}

FailureNotice::FailureNotice(std::string program)
    : program_(std::move(program)),
      box_(WantsMessageBox(::isatty(STDIN_FILENO) != 0, ::isatty(STDOUT_FILENO) != 0,
                           Set("DISPLAY") || Set("WAYLAND_DISPLAY"))) {}

void FailureNotice::Tell(const std::string& line) const {
  // One line, whatever a name in it holds.
  const std::string said = program_ + ": " + Printable(line);
  std::cerr << said << std::endl;
  if (!box_) return;
  if (Set(kLogVariable)) {
    std::ofstream(std::getenv(kLogVariable), std::ios::app) << program_ << ": " << said << '\n';
    return;
  }
  // Shown without SDL's video started, or with it; it fails where no display will have it.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, program_.c_str(), said.c_str(), nullptr);
}

}  // namespace host
