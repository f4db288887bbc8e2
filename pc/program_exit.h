#pragma once

namespace pc {

// Ends the program at once with an exit code. Thrown by the run-time error stop and by a host
// that ends the show early; the program entry catches it, so a test survives a fatal error.
struct ProgramExit {
  int code;
};

// Exit code of a program ended by a break (Ctrl+C, a closed window).
inline constexpr int kBreakExitCode = 255;

}  // namespace pc
