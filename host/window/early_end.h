#pragma once

#include <termios.h>

#include <functional>
#include <thread>

namespace host {

// The terminal's settings as the program found them, put back on every way out.
class TerminalState {
 public:
  TerminalState();
  ~TerminalState() { Restore(); }
  TerminalState(const TerminalState&) = delete;
  TerminalState& operator=(const TerminalState&) = delete;

  void Restore() const;

 private:
  bool saved_ = false;
  termios settings_{};
};

// Ctrl+C in the terminal (SIGINT), SIGTERM and SIGHUP, taken on a thread of their own instead of
// by a handler, so that what they start may do anything.
class SignalWatcher {
 public:
  // Before any other thread starts, so that all of them inherit the blocked signals and leave
  // them to the watcher. They stay blocked to the end: one arriving during the last steps of
  // the exit must not change the exit code.
  static void BlockEndingSignals();

  // Calls onSignal on the watching thread for each signal that arrives, until destroyed.
  explicit SignalWatcher(std::function<void()> onSignal);
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  void Run();

  int signalFd_ = -1;
  int stopFd_ = -1;
  std::function<void()> onSignal_;
  std::thread thread_;
};

}  // namespace host
