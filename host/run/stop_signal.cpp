#include "host/run/stop_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
int emptyInput = -1;
int stopPipe[2] = {-1, -1};

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void TakeNote(int signal) {
  const int savedErrno = errno;  // the interrupted code may be about to read it
  int none = 0;
  stopSignal.compare_exchange_strong(none, signal);
  // Nothing more is read: the dialogue finds the end of its input, whether it waits in its read
  // now or is about to.
  if (emptyInput >= 0) ::dup2(emptyInput, STDIN_FILENO);
  if (stopPipe[1] >= 0) {
    const char one = 1;
    (void)!::write(stopPipe[1], &one, 1);
  }
  errno = savedErrno;
}

}  // namespace

void WatchStopSignals() {
  emptyInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Nobody reads it: once written, it stays readable.
  if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) stopPipe[0] = stopPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = TakeNote;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

int StopSignal() { return stopSignal.load(); }

int StopSignalFd() { return stopPipe[0]; }

const char* StopSignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGPIPE: return "SIGPIPE";
    default: return "a signal";
  }
}

int StopSignalByName(const char* name) {
  for (const int signal : kStopSignals) {
    if (std::strcmp(name, StopSignalName(signal) + 3) == 0) return signal;
  }
  return 0;
}

}  // namespace host
