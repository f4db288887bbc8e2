#include "host/capture/video_picture.h"

#include <cmath>
#include <cstring>

#include "pc/vga.h"

namespace host {

namespace {

constexpr size_t kWidth = pc::Vga::kWidth;
constexpr size_t kLines = pc::Vga::kScanLines;

// Each picture pixel as a block of Pixel values (a plane's sample, or a whole BGR0 word),
// looked up in colours by its index.
template <typename Pixel>
void Blocks(const uint8_t* picture, const Pixel colours[256], VideoScale scale, uint8_t* out) {
  const size_t rowBytes = static_cast<size_t>(scale.Width()) * sizeof(Pixel);
  for (size_t y = 0; y < kLines; ++y) {
    const uint8_t* source = picture + y * kWidth;
    uint8_t* row = out;
    for (size_t x = 0; x < kWidth; ++x) {
      const Pixel colour = colours[source[x]];
      for (int i = 0; i < scale.x; ++i, row += sizeof(Pixel)) {
        std::memcpy(row, &colour, sizeof(Pixel));
      }
    }
    // The other lines of the block are the same line again.
    for (int i = 1; i < scale.y; ++i) {
      std::memcpy(out + static_cast<size_t>(i) * rowBytes, out, rowBytes);
    }
    out += static_cast<size_t>(scale.y) * rowBytes;
  }
}

uint8_t Round(double value) { return static_cast<uint8_t>(std::lround(value)); }

}  // namespace

size_t VideoFrameBytes(VideoScale scale, VideoPixels pixels) {
  const size_t pixelCount = static_cast<size_t>(scale.Width()) * static_cast<size_t>(scale.Height());
  return pixelCount * (pixels == VideoPixels::kYuv444 ? 3 : 4);
}

void MakeVideoFrame(const uint8_t* picture, const uint8_t palette[768], VideoScale scale,
                    VideoPixels pixels, uint8_t* out) {
  if (pixels == VideoPixels::kBgr0) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
      const uint8_t bgr0[4] = {palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0};
      std::memcpy(&colours[i], bgr0, 4);
    }
    Blocks(picture, colours, scale, out);
    return;
  }
  // BT.709 in the 16 to 235 (240) range of video, worked out for the 256 colours only.
  uint8_t planes[3][256];
  for (int i = 0; i < 256; ++i) {
    const double r = palette[3 * i] / 255.0;
    const double g = palette[3 * i + 1] / 255.0;
    const double b = palette[3 * i + 2] / 255.0;
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    planes[0][i] = Round(16 + 219 * luma);
    planes[1][i] = Round(128 + 224 * (b - luma) / 1.8556);
    planes[2][i] = Round(128 + 224 * (r - luma) / 1.5748);
  }
  const size_t planeBytes = VideoFrameBytes(scale, pixels) / 3;
  for (int p = 0; p < 3; ++p) Blocks(picture, planes[p], scale, out + p * planeBytes);
}

}  // namespace host
