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
// by a handler, so that what they start may do anything. Must be made before any other thread,
// which then inherits the blocked signals.
class SignalWatcher {
 public:
  SignalWatcher();
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  // Calls onSignal on the watching thread for each signal that arrives, from now on.
  void Watch(std::function<void()> onSignal);

 private:
  void Run();

  int signalFd_ = -1;
  int stopFd_ = -1;
  std::function<void()> onSignal_;
  std::thread thread_;
};

}  // namespace host
