/*
 * Keeps the scanned-out picture and two zlib CRC-32 values, each with the adapter's generation
 * number it was made at, and makes one again only when that number differs.
 */
#include "host/frame_state.h"

#include <zlib.h>

namespace host {

const pc::Vga::Picture& FrameState::Picture() {
  if (pictureGeneration_ != vga_->DisplayGeneration()) {
    vga_->ScanOut(picture_);
    pictureGeneration_ = vga_->DisplayGeneration();
  }
  return picture_;
}

uint32_t FrameState::PictureCrc() {
  const auto& picture = Picture();
  // Picture() has just brought pictureGeneration_ up to date, so the checksum follows it.
  if (pictureCrcGeneration_ != pictureGeneration_) {
    pictureCrc_ = static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), picture.data(), static_cast<uInt>(picture.size())));
    pictureCrcGeneration_ = pictureGeneration_;
  }
  return pictureCrc_;
}

uint32_t FrameState::DacCrc() {
  if (dacGeneration_ != vga_->DacGeneration()) {
    const auto& dac = vga_->DacData();
    dacCrc_ = static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), dac.data(), static_cast<uInt>(dac.size())));
    dacGeneration_ = vga_->DacGeneration();
  }
  return dacCrc_;
}

void FrameState::Dac8(uint8_t out[768]) const {
  const auto& dac = vga_->DacData();
  for (size_t i = 0; i < dac.size(); ++i) {
    // The top two bits fill the low two, so 63 becomes 255 and not 252.
    out[i] = static_cast<uint8_t>((dac[i] << 2) | (dac[i] >> 4));
  }
}

}  // namespace host
