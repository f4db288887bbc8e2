#pragma once

#include <cstddef>
#include <cstdint>

#include "host/capture/video_format.h"

namespace host {

// The frame as the encoder takes it: each palette index of the 320 x 400 picture looked up in
// the 8-bit palette and made a block of scale.x by scale.y pixels, rows top to bottom.
size_t VideoFrameBytes(VideoScale scale, VideoPixels pixels);
void MakeVideoFrame(const uint8_t* picture, const uint8_t palette[768], VideoScale scale,
                    VideoPixels pixels, uint8_t* out);

}  // namespace host
