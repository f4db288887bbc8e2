/*
 * Keeps sampled pictures by frame number, each with its palette already turned into RGBA words,
 * and finds the one nearest a wanted frame. The clock passed to SetClock must be set before
 * pictures are kept, because a change of it empties the store.
 */
#include "host/web/preview_pictures.h"

#include <iterator>
#include <memory>

namespace host {

std::array<uint32_t, 256> RgbaPalette(const uint8_t dac8[768]) {
  std::array<uint32_t, 256> palette{};
  for (int i = 0; i < 256; ++i) {
    // Red takes the lowest byte, so on a little-endian machine memory holds R, G, B, A; pure red
    // gives 0xFF0000FF.
    palette[i] = 0xFF000000u | static_cast<uint32_t>(dac8[3 * i + 2]) << 16 |
                 static_cast<uint32_t>(dac8[3 * i + 1]) << 8 | dac8[3 * i];
  }
  return palette;
}

void PreviewPictures::SetClock(uint32_t clock) {
  if (clock == clock_) return;
  clock_ = clock;
  kept_.clear();
}

bool PreviewPictures::Wants(uint64_t frame) const {
  return (frame == 1 || (frame != 0 && frame % kStride == 0)) && kept_.find(frame) == kept_.end();
}

void PreviewPictures::Keep(uint64_t frame, const pc::Vga::Picture& picture,
                           const uint8_t dac8[768]) {
  auto kept = std::make_unique<Kept>();
  kept->picture = picture;
  kept->palette = RgbaPalette(dac8);
  kept_[frame] = std::move(kept);
}

std::optional<uint64_t> PreviewPictures::Nearest(uint64_t frame, uint64_t within) const {
  const auto after = kept_.lower_bound(frame);
  std::optional<uint64_t> best;
  if (after != kept_.end() && after->first - frame <= within) best = after->first;
  if (after != kept_.begin()) {
    const uint64_t before = std::prev(after)->first;
    // With 64 and 128 kept, frame 96 is 32 from both, and <= picks 64.
    if (frame - before <= within && (!best || frame - before <= *best - frame)) best = before;
  }
  return best;
}

void PreviewPictures::Rgba(uint64_t frame, uint32_t* rgba) const {
  const auto found = kept_.find(frame);
  // For a frame not kept, the caller's buffer stays untouched.
  if (found == kept_.end()) return;
  const Kept& kept = *found->second;
  for (size_t i = 0; i < kept.picture.size(); ++i) rgba[i] = kept.palette[kept.picture[i]];
}

}  // namespace host
