#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/capture/video_format.h"
#include "host/look/look.h"

namespace host {

// The frames of a video in the vga look: the 320 x 400 picture and its 8-bit palette drawn at
// the video's whole size (scale's width x height) by the look's CPU drawing, which keeps each
// line between frames and draws again only what changed, then given as the encoder takes them.
class LookedVideoFrames {
 public:
  LookedVideoFrames(VideoScale scale, VideoPixels pixels);
  std::span<const uint8_t> Make(const uint8_t* picture, const uint8_t palette[768]);

 private:
  VideoScale scale_;
  VideoPixels pixels_;
  VgaScaler scaler_;
  std::vector<uint32_t> drawn_;  // 0x00RRGGBB
  std::vector<uint8_t> frame_;
};

}  // namespace host
