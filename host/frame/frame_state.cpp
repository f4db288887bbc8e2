/*
 * Keeps the displayed picture and the checksums of picture and DAC, and compares the adapter's
 * generation counters with those last seen to decide what to redo. PictureCrc calls Picture first,
 * which drops the stored checksum when the bytes have changed, so the two agree. The DAC's
 * checksum follows a counter of its own.
 */
#include "host/frame/frame_state.h"

#ifdef KORVID_LIBDEFLATE
#include <libdeflate.h>
#else
#include <zlib.h>
#endif

#include <cstring>

namespace host {

uint32_t Crc32(const uint8_t* data, size_t size) {
#ifdef KORVID_LIBDEFLATE
  return libdeflate_crc32(0, data, size);
#else
  // Where there is no libdeflate (the web page), zlib gives the same values.
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
#endif
}

FrameState::FrameState(const pc::Vga& vga)
    : vga_(&vga), pictures_(std::make_unique<pc::Vga::Picture[]>(2)) {}

// The reference is into one of two buffers: the next changed picture leaves its bytes alone, but
// the scan after that overwrites them.
const pc::Vga::Picture& FrameState::Picture() {
  if (pictureGeneration_ != vga_->DisplayGeneration()) {
    pc::Vga::Picture& next = pictures_[static_cast<size_t>(1 - current_)];
    vga_->ScanOut(next);
    if (std::memcmp(next.data(), pictures_[static_cast<size_t>(current_)].data(), next.size()) !=
        0) {
      current_ = 1 - current_;
      pictureCrcValid_ = false;
    }
    // Noted even when the bytes came out the same, or each later call would scan again.
    pictureGeneration_ = vga_->DisplayGeneration();
  }
  return pictures_[static_cast<size_t>(current_)];
}

uint32_t FrameState::PictureCrc() {
  const auto& picture = Picture();
  if (!pictureCrcValid_) {
    pictureCrc_ = Crc32(picture.data(), picture.size());
    pictureCrcValid_ = true;
  }
  return pictureCrc_;
}

uint32_t FrameState::DacCrc() {
  if (dacGeneration_ != vga_->DacGeneration()) {
    const auto& dac = vga_->DacData();
    dacCrc_ = Crc32(dac.data(), dac.size());
    dacGeneration_ = vga_->DacGeneration();
  }
  return dacCrc_;
}

void FrameState::Dac8(uint8_t out[768]) const {
  const auto& dac = vga_->DacData();
  for (size_t i = 0; i < dac.size(); ++i) {
    // Repeating the top two bits at the bottom stretches 0..63 over the full 0..255: 63 gives 252
    // | 3 = 255.
    out[i] = static_cast<uint8_t>((dac[i] << 2) | (dac[i] >> 4));
  }
}

}  // namespace host
