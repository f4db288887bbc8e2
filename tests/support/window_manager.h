#pragma once

// openbox, a window manager, on a virtual display: with a configuration and cache of its own,
// started only once it can show windows; ended with the object.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/virtual_display.h"

namespace test {

class WindowManager {
 public:
  // Starts openbox and waits until it has started (a failure says what it wrote). Its check
  // window on the root comes at the start of its start-up, but a window asked to be shown before
  // the start-up is over stays in openbox's queue, not shown, until the next event of the display
  // arrives (on a virtual display with no one at it, never): so it has started when it runs its
  // start-up command, its last step before it waits for events.
  ::testing::AssertionResult Start(const VirtualDisplay& display);
  // SIGSTOP makes a manager that does not answer; SIGCONT brings it back.
  void Signal(int signal) const { openbox_.Signal(signal); }
  // What it wrote on its standard output and error.
  std::string Output() const;

 private:
  ChildProcess openbox_;
  std::filesystem::path dir_;
};

}  // namespace test
