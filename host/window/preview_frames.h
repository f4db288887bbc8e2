#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "host/window/frame_mailbox.h"
#include "pc/vga.h"

namespace host {

// Pictures of the run without keys at every 32nd frame, kept as the show passes them (playing,
// or on the virtual clock in a drag's runs), so that a drag along the strip shows a frame near
// the one under the pointer at once: at most 16 frames from it. They are of one round's clock,
// from which the dot cloud is drawn: another round's are let go. About 27 MB for the whole show.
class PreviewFrames {
 public:
  static constexpr uint64_t kStride = 32;

  // Show thread: a run with this clock (hundredths of a second after midnight) begins.
  void SetClock(uint32_t clock);
  // Whether frame `frame`'s picture is one to keep and not kept yet.
  bool Wants(uint64_t frame) const;
  void Keep(uint64_t frame, const pc::Vga::Picture& picture, const pc::Vga::Dac& dac);

  // Display thread: the kept picture nearest frame `frame`, at most `within` frames from it,
  // copied into `out` (its frame number too); false when there is none.
  bool Nearest(uint64_t frame, uint64_t within, DisplayFrame& out) const;

 private:
  struct Kept {
    pc::Vga::Picture picture;
    pc::Vga::Dac dac;
  };
  mutable std::mutex mutex_;
  uint32_t clock_ = 0;
  std::map<uint64_t, std::unique_ptr<Kept>> kept_;
};

}  // namespace host
