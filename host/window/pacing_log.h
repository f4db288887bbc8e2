#pragma once

#include <cstdint>
#include <vector>

namespace host {

// What a measuring run records of the pacing: each retrace the show waited for, and each frame
// the display put on screen. Each list is written by one thread and read after the run.
struct PacingLog {
  struct Retrace {
    uint64_t frame;
    int64_t deadline;  // monotonic nanoseconds
    int64_t woke;
    uint64_t skipped;  // retraces that passed while the frame was still being drawn
  };
  struct Present {
    uint64_t frame;
    int64_t due;        // the retrace from which the frame belongs on screen
    int64_t presented;  // when the display had handed it to the screen
  };
  std::vector<Retrace> retraces;
  std::vector<Present> presents;
};

}  // namespace host
