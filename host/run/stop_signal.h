#pragma once

namespace host {

// SIGINT, SIGTERM, SIGHUP and SIGPIPE ask the capture to stop: the host ends the run at its next
// frame and the unfinished outputs are removed. The handler takes note, puts an empty input in
// place of standard input and makes StopSignalFd() readable, and it does not restart the system
// call it interrupts, so a dialogue waiting for its answer gets the end of its input, a blocking
// open returns, and the run comes to its first frame. Installed before anything is made. The
// threads that write to the encoder block SIGPIPE themselves, so a signal of that kind here
// means the program's own output is gone.
void WatchStopSignals();

// The signal that asked for the stop, or 0.
int StopSignal();

// A descriptor that becomes readable, and stays so, once a stop signal came: for a thread that
// waits in poll on something else. -1 before WatchStopSignals.
int StopSignalFd();

// "SIGTERM" for SIGTERM.
const char* StopSignalName(int signal);

// The signal named by "TERM", "INT", "HUP" or "PIPE"; 0 for anything else.
int StopSignalByName(const char* name);

}  // namespace host
