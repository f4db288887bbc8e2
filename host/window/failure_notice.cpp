#include "host/window/failure_notice.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>

#include "host/files/standard_streams.h"

namespace host {

namespace {

constexpr const char* kLogVariable = "KORVID_MESSAGE_BOX_LOG";

// While a box is shown, the process that shows it; 0 otherwise. fork's handlers are the
// process's, so this is too.
std::atomic<pid_t> boxOwner{0};

// In a child forked while the box is shown (SDL shows its box in a child of its own, or starts
// a program for it): the box ends with the program however that ends, and the ending signals,
// which the window program leaves blocked for its watcher, reach it as any program's would.
void BoxChild() {
  const pid_t owner = boxOwner.load();
  if (owner == 0) return;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != owner) ::_exit(1);  // the program ended before the line above
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal);
  pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
}

// The box as SDL shows it; it ends with the program.
void ShowBox(const std::string& title, const std::string& text) {
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, BoxChild); });
  boxOwner.store(::getpid());
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
  boxOwner.store(0);
}

// A variable set to nothing counts as unset, so an empty DISPLAY does not ask for a box.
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
  ShowBox(program_, said);
}

}  // namespace host
