/*
 * Turns a picture of palette indices into one encoder frame at the video's full size, its colours
 * going through the scaler as 0x00RRGGBB words. The constructor fixes size and pixel layout, so
 * each Make only refills the same two buffers: the scaled words first, then either their plain
 * copy or Y, Cb and Cr planes summed from tables built once.
 */
#include "host/capture/video_look.h"

#include <cmath>
#include <cstring>

#include "host/capture/video_picture.h"

namespace host {

namespace {

// BT.709 in the range of video, as MakeVideoFrame has it, in 16-bit fixed point: each
// channel's share of Y, Cb and Cr by table.
struct YuvTables {
  int32_t y[3][256];
  int32_t cb[3][256];
  int32_t cr[3][256];
};

const YuvTables& Yuv() {
  static const YuvTables tables = [] {
    YuvTables t{};
    const double shares[3] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c) {
      for (int v = 0; v < 256; ++v) {
        const double value = v / 255.0;
        const double luma = shares[c] * value;
        // A channel's share of B - Y: blue adds itself less its luma, the others only subtract
        // theirs. For white the three cancel, leaving Cb at 128; pure blue gives 0.9278 / 1.8556 =
        // 0.5, so 128 + 112 = 240.
        const double blue = (c == 2 ? value : 0) - luma;
        const double red = (c == 0 ? value : 0) - luma;
        t.y[c][v] = static_cast<int32_t>(std::lround(219 * luma * 65536));
        t.cb[c][v] = static_cast<int32_t>(std::lround(224 * blue / 1.8556 * 65536));
        t.cr[c][v] = static_cast<int32_t>(std::lround(224 * red / 1.5748 * 65536));
      }
    }
    return t;
  }();
  return tables;
}

uint8_t Plane(int32_t base, int32_t sum) {
  // Adding 32768, half a unit, rounds to nearest. White's luma sums to about 219 * 65536, which
  // gives 16 + 219 = 235.
  const int32_t v = (base * 65536 + sum + 32768) >> 16;
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

LookedVideoFrames::LookedVideoFrames(VideoScale scale, VideoPixels pixels)
    : scale_(scale), pixels_(pixels) {
  scaler_.Configure(scale.Width(), scale.Height());
  drawn_.assign(static_cast<size_t>(scale.Width()) * static_cast<size_t>(scale.Height()), 0);
  frame_.resize(VideoFrameBytes(scale, pixels));
}

// The span returned views frame_, so the next call overwrites it.
std::span<const uint8_t> LookedVideoFrames::Make(const uint8_t* picture,
                                                 const uint8_t palette[768]) {
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    // Palette bytes are taken as they stand, with 255 as full intensity.
    colours[i] = static_cast<uint32_t>(palette[3 * i]) << 16 |
                 static_cast<uint32_t>(palette[3 * i + 1]) << 8 | palette[3 * i + 2];
  }
  scaler_.Draw(picture, colours, drawn_.data(), scale_.Width());
  const size_t count = drawn_.size();
  if (pixels_ == VideoPixels::kBgr0) {
    // 0x00RRGGBB in memory is B, G, R, 0.
    std::memcpy(frame_.data(), drawn_.data(), count * 4);
    return frame_;
  }
  const YuvTables& t = Yuv();
  uint8_t* y = frame_.data();
  // Both chroma planes are full size, count bytes each, directly behind Y.
  uint8_t* cb = y + count;
  uint8_t* cr = cb + count;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t c = drawn_[i];
    const uint8_t r = static_cast<uint8_t>(c >> 16);
    const uint8_t g = static_cast<uint8_t>(c >> 8);
    const uint8_t b = static_cast<uint8_t>(c);
    y[i] = Plane(16, t.y[0][r] + t.y[1][g] + t.y[2][b]);
    cb[i] = Plane(128, t.cb[0][r] + t.cb[1][g] + t.cb[2][b]);
    cr[i] = Plane(128, t.cr[0][r] + t.cr[1][g] + t.cr[2][b]);
  }
  return frame_;
}

}  // namespace host
