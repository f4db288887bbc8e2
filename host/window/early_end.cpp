/*
 * Restores the terminal, ends the process on the spot, and turns SIGINT, SIGTERM and SIGHUP into
 * plain calls on a watching thread. BlockEndingSignals has to come first, since a signalfd
 * receives just the signals that are blocked from their normal delivery. The watcher's thread then
 * sleeps in poll on two descriptors: one reports signals, the other is written by the destructor
 * to stop the thread before it is joined.
 */
#include "host/window/early_end.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

namespace host {

namespace {

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

TerminalState::TerminalState() {
  saved_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &settings_) == 0;
}

void TerminalState::Restore() const {
  if (saved_) tcsetattr(STDIN_FILENO, TCSANOW, &settings_);
}

void EndProgramNow(const TerminalState& terminal, int code) {
  terminal.Restore();
  // Not fflush(nullptr): it would wait for the lock of standard input, which the show holds.
  std::fflush(stdout);
  std::fflush(stderr);
  // Runs no destructors or atexit handlers, so threads still at work are not waited for; hence the
  // terminal and the two streams are seen to by hand above.
  _exit(code);
}

void SignalWatcher::BlockEndingSignals() {
  const sigset_t set = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SignalWatcher::SignalWatcher(std::function<void()> onSignal, std::function<void()> lastResort,
                             int graceMs)
    : onSignal_(std::move(onSignal)), lastResort_(std::move(lastResort)), graceMs_(graceMs) {
  const sigset_t set = EndingSignals();
  signalFd_ = signalfd(-1, &set, SFD_CLOEXEC);
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  // Without both descriptors no thread starts, and the destructor then just closes what was
  // opened.
  if (signalFd_ >= 0 && stopFd_ >= 0) thread_ = std::thread([this] { Run(); });
}

SignalWatcher::~SignalWatcher() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    (void)!write(stopFd_, &one, sizeof one);
    thread_.join();
  }
  if (signalFd_ >= 0) close(signalFd_);
  if (stopFd_ >= 0) close(stopFd_);
}

void SignalWatcher::Run() {
  pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
  std::optional<std::chrono::steady_clock::time_point> lastResortAt;
  while (true) {
    int timeout = -1;
    if (lastResortAt) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          *lastResortAt - std::chrono::steady_clock::now());
      // Rounded up, so that 0.4 ms left waits 1 ms instead of ending early; a deadline already
      // past gives 0, as a negative time-out would make poll wait for ever.
      timeout = static_cast<int>(std::max<int64_t>(left.count(), 0));
    }
    const int ready = poll(fds, 2, timeout);
    if (ready < 0) continue;
    if (ready == 0) {
      lastResort_();
      lastResortAt.reset();
      continue;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents != 0) {
      signalfd_siginfo info{};
      if (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        onSignal_();
        // Further signals still call onSignal_ but do not push back a deadline that is already
        // running.
        if (lastResort_ && !lastResortAt) {
          lastResortAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs_);
        }
      }
    }
  }
}

}  // namespace host
