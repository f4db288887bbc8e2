#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "pc/vga.h"

namespace host {

// Pictures of the run without keys at its first frame and every 64th, kept as the page's runs
// pass them (playing, in a jump's lead-in, in a drag's runs), so that a drag along the strip
// shows a frame at most 32 from the one under the pointer at once. They are of one round's
// clock, from which the dot cloud is drawn: another round's are let go. About 13.6 MB for the
// whole show.
class PreviewPictures {
 public:
  static constexpr uint64_t kStride = 64;

  // A run with this clock (hundredths of a second after midnight) begins.
  void SetClock(uint32_t clock);
  // Whether frame `frame`'s picture is one to keep (the first, a 64th) and not kept yet.
  bool Wants(uint64_t frame) const;
  // The picture and its palette, 8 bits a colour (FrameState::Dac8).
  void Keep(uint64_t frame, const pc::Vga::Picture& picture, const uint8_t dac8[768]);
  // The kept frame nearest `frame`, at most `within` frames from it (of two as near, the
  // earlier).
  std::optional<uint64_t> Nearest(uint64_t frame, uint64_t within) const;
  // A kept frame's picture as RGBA words, as the page's canvas takes them.
  void Rgba(uint64_t frame, uint32_t* rgba) const;

 private:
  struct Kept {
    pc::Vga::Picture picture;
    std::array<uint32_t, 256> palette;
  };
  uint32_t clock_ = 0;
  std::map<uint64_t, std::unique_ptr<Kept>> kept_;
};

// An RGBA word (bytes R, G, B, A in memory) of each of the 256 colours of an 8-bit palette.
std::array<uint32_t, 256> RgbaPalette(const uint8_t dac8[768]);

}  // namespace host
