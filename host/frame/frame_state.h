#pragma once

#include <cstdint>
#include <memory>

#include "pc/vga.h"

namespace host {

// The picture and checksums of the frame on screen, made again only when the adapter changed
// something they depend on. A picture scanned out anew that comes out as the last one keeps its
// checksum: the show often rewrites memory with what it held.
class FrameState {
 public:
  explicit FrameState(const pc::Vga& vga);

  const pc::Vga::Picture& Picture();
  uint32_t PictureCrc();
  uint32_t DacCrc();
  // The DAC as 8-bit RGB, each 6-bit value v as (v << 2) | (v >> 4).
  void Dac8(uint8_t out[768]) const;

 private:
  const pc::Vga* vga_;
  // The picture on screen and the one before it; a new one is scanned into the other.
  std::unique_ptr<pc::Vga::Picture[]> pictures_;
  int current_ = 0;
  uint64_t pictureGeneration_ = 0;
  uint32_t pictureCrc_ = 0;
  bool pictureCrcValid_ = false;
  uint32_t dacCrc_ = 0;
  uint64_t dacGeneration_ = 0;
};

// The CRC-32 of zlib's crc32 (the polynomial of PNG and gzip), computed with the processor's
// carry-less multiplication where it has one.
uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace host
