/*
 * Turns four signals into a stored number that the run can poll with StopSignal, and ends standard
 * input so that a waiting read cannot hold up the stop. Nothing is caught until WatchStopSignals
 * has been called.
 */
#include "host/capture/stop_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

namespace host {

namespace {

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
int emptyInput = -1;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void TakeNote(int signal) {
  int none = 0;
  // The exchange succeeds only while the value is 0, so the first signal is kept: SIGINT followed
  // by SIGTERM stays SIGINT.
  stopSignal.compare_exchange_strong(none, signal);
  // Nothing more is read: the dialogue finds the end of its input, whether it waits in its read
  // now or is about to.
  if (emptyInput >= 0) ::dup2(emptyInput, STDIN_FILENO);
}

}  // namespace

void WatchStopSignals() {
  // Opened before the handlers are set, since TakeNote uses it.
  emptyInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  struct sigaction action {};
  action.sa_handler = TakeNote;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

int StopSignal() { return stopSignal.load(); }

const char* StopSignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGPIPE:
      return "SIGPIPE";
    default:
      return "a signal";
  }
}

int StopSignalByName(const char* name) {
  std::string text = name;
  if (text.rfind("SIG", 0) == 0) text = text.substr(3);
  for (const int signal : kStopSignals) {
    // The + 3 skips "SIG", so "SIGTERM", "TERM" and "15" all match.
    if (text == StopSignalName(signal) + 3 || text == std::to_string(signal)) return signal;
  }
  return 0;
}

}  // namespace host
