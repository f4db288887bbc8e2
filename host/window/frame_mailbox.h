#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "pc/vga.h"

namespace host {

// A finished frame as the display shows it: the picture's palette indices and the DAC.
struct DisplayFrame {
  uint64_t frame = 0;
  int64_t due = 0;  // the retrace from which it is on screen, monotonic nanoseconds
  pc::Vga::Picture picture{};
  pc::Vga::Dac dac{};
};

// The hand-over of finished frames from the show's thread to the display's: the show fills its
// own frame and publishes it; the display takes the newest one when it is ready to draw. Three
// frames go round, so neither side ever waits for the other to finish with one.
class FrameMailbox {
 public:
  FrameMailbox();

  // Show thread: the frame to fill, then its publication. True when the display had taken the
  // previous one, so it needs waking.
  DisplayFrame& Back() { return *back_; }
  bool Publish();

  // Display thread: swaps the newest published frame into `front`; false when none is new.
  bool Take(std::unique_ptr<DisplayFrame>& front);

 private:
  std::unique_ptr<DisplayFrame> back_;
  std::mutex mutex_;
  std::unique_ptr<DisplayFrame> slot_;
  bool fresh_ = false;
};

}  // namespace host
