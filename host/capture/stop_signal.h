#pragma once

namespace host {

// SIGINT, SIGTERM, SIGHUP and SIGPIPE ask the capture to stop: the host ends the run at its next
// frame and the unfinished outputs are removed. The handler takes note and puts an empty input
// in place of standard input, and it does not restart the system call it interrupts, so a
// dialogue waiting for its answer gets the end of its input and the run comes to its first
// frame. The threads that write to the encoder block
// SIGPIPE themselves, so a signal of that kind here means the program's own output is gone.
void WatchStopSignals();

// The signal that asked for the stop, or 0.
int StopSignal();

// "SIGTERM" for SIGTERM.
const char* StopSignalName(int signal);

// The signal named by "TERM", "SIGTERM" or its number; 0 for none of the four.
int StopSignalByName(const char* name);

}  // namespace host
