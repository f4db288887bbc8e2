#pragma once

#include <cstdint>

#include "pc/vga.h"

namespace host {

// The picture and checksums of the frame on screen, made again only when the adapter changed
// something they depend on.
class FrameState {
 public:
  explicit FrameState(const pc::Vga& vga) : vga_(&vga) {}

  const pc::Vga::Picture& Picture();
  uint32_t PictureCrc();
  uint32_t DacCrc();
  // The DAC as 8-bit RGB, each 6-bit value v as (v << 2) | (v >> 4).
  void Dac8(uint8_t out[768]) const;

 private:
  const pc::Vga* vga_;
  pc::Vga::Picture picture_{};
  uint64_t pictureGeneration_ = 0;
  uint32_t pictureCrc_ = 0;
  uint64_t pictureCrcGeneration_ = 0;
  uint32_t dacCrc_ = 0;
  uint64_t dacGeneration_ = 0;
};

}  // namespace host
