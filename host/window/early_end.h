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

// Ends the program at once with `code`, the terminal as it was and what was written flushed;
// for an early end, where the show's thread may be anywhere.
[[noreturn]] void EndProgramNow(const TerminalState& terminal, int code);

// Ctrl+C in the terminal (SIGINT), SIGTERM and SIGHUP, taken on a thread of their own instead of
// by a handler, so that what they start may do anything.
class SignalWatcher {
 public:
  // Before any other thread starts, so that all of them inherit the blocked signals and leave
  // them to the watcher. They stay blocked to the end: one arriving during the last steps of
  // the exit must not change the exit code.
  static void BlockEndingSignals();

  // Calls onSignal on the watching thread for each signal that arrives, until destroyed. Should
  // the watcher still be there `graceMs` after a signal, lastResort is called on that thread: the
  // program's main thread did not come to end it, being held inside a call that waits for
  // someone else (SDL waits in its call that shows a window until a window manager shows it).
  explicit SignalWatcher(std::function<void()> onSignal, std::function<void()> lastResort = {},
                         int graceMs = 0);
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  void Run();

  int signalFd_ = -1;
  int stopFd_ = -1;
  std::function<void()> onSignal_;
  std::function<void()> lastResort_;
  int graceMs_ = 0;
  std::thread thread_;
};

}  // namespace host
