#include "host/capture/video_picture.h"

#include <array>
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

// BT.709's weights for the range of video (219 levels of luma, 224 of chroma), in 16-bit fixed
// point, for 8-bit R, G and B.
constexpr int32_t Fixed(double value) {
  return static_cast<int32_t>(value * 65536 + (value < 0 ? -0.5 : 0.5));
}
constexpr double kKr = 0.2126;
constexpr double kKb = 0.0722;
constexpr double kKg = 1 - kKr - kKb;
constexpr int32_t kYr = Fixed(kKr * 219 / 255);
constexpr int32_t kYg = Fixed(kKg * 219 / 255);
constexpr int32_t kYb = Fixed(kKb * 219 / 255);
constexpr double kCb = 224.0 / 255 / (2 * (1 - kKb));
constexpr double kCr = 224.0 / 255 / (2 * (1 - kKr));
constexpr int32_t kCbR = Fixed(-kKr * kCb);
constexpr int32_t kCbG = Fixed(-kKg * kCb);
constexpr int32_t kCbB = Fixed((1 - kKb) * kCb);
constexpr int32_t kCrR = Fixed((1 - kKr) * kCr);
constexpr int32_t kCrG = Fixed(-kKg * kCr);
constexpr int32_t kCrB = Fixed(-kKb * kCr);

// From the sums of four pixels' R, G and B.
uint8_t Chroma(int32_t r, int32_t g, int32_t b, int32_t wr, int32_t wg, int32_t wb) {
  return static_cast<uint8_t>((wr * r + wg * g + wb * b + (128 << 18) + (1 << 17)) >> 18);
}

}  // namespace

size_t VideoFrameBytes(VideoScale scale, VideoPixels pixels) {
  const size_t pixelCount =
      static_cast<size_t>(scale.Width()) * static_cast<size_t>(scale.Height());
  switch (pixels) {
    case VideoPixels::kYuv444: return pixelCount * 3;
    case VideoPixels::kBgr0: return pixelCount * 4;
    case VideoPixels::kYuv420: break;
  }
  return pixelCount * 3 / 2;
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

void DrawVideoPicture(const uint8_t* picture, const uint8_t palette[768], VideoScale scale,
                      uint8_t* rgb0, int firstRow, int endRow) {
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    const uint8_t colour[4] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 0};
    std::memcpy(&colours[i], colour, 4);
  }
  const size_t rowBytes = static_cast<size_t>(scale.Width()) * 4;
  for (int y = firstRow; y < endRow; ++y) {
    uint8_t* row = rgb0 + static_cast<size_t>(y) * rowBytes;
    // The other lines of a block are the same line again.
    if (y > firstRow && y / scale.y == (y - 1) / scale.y) {
      std::memcpy(row, row - rowBytes, rowBytes);
      continue;
    }
    const uint8_t* source = picture + static_cast<size_t>(y / scale.y) * kWidth;
    for (size_t x = 0; x < kWidth; ++x) {
      const uint32_t colour = colours[source[x]];
      for (int i = 0; i < scale.x; ++i, row += 4) std::memcpy(row, &colour, 4);
    }
  }
}

void Yuv420FromRgb0(const uint8_t* rgb0, int width, int height, int firstRow, int endRow,
                    uint8_t* planes) {
  // Luma by table: three lookups a pixel instead of three products.
  static const auto kLuma = [] {
    std::array<std::array<int32_t, 256>, 3> table{};
    for (int32_t v = 0; v < 256; ++v) {
      table[0][static_cast<size_t>(v)] = kYr * v + (16 << 16) + (1 << 15);
      table[1][static_cast<size_t>(v)] = kYg * v;
      table[2][static_cast<size_t>(v)] = kYb * v;
    }
    return table;
  }();
  const auto luma = [](uint32_t pixel) {
    uint8_t p[4];
    std::memcpy(p, &pixel, 4);
    return static_cast<uint8_t>((kLuma[0][p[0]] + kLuma[1][p[1]] + kLuma[2][p[2]]) >> 16);
  };
  const auto w = static_cast<size_t>(width);
  const size_t lumaBytes = w * static_cast<size_t>(height);
  uint8_t* cb = planes + lumaBytes;
  uint8_t* cr = cb + lumaBytes / 4;
  for (auto y = static_cast<size_t>(firstRow); y < static_cast<size_t>(endRow); y += 2) {
    const uint8_t* top = rgb0 + y * w * 4;
    const uint8_t* bottom = top + w * 4;
    uint8_t* lumaTop = planes + y * w;
    uint8_t* lumaBottom = lumaTop + w;
    uint8_t* cbRow = cb + y / 2 * (w / 2);
    uint8_t* crRow = cr + y / 2 * (w / 2);
    // Pictures come in blocks and stretches of one colour: a 2 x 2 the same as the one before
    // is not worked out again.
    uint32_t last[4] = {1, 1, 1, 1};  // no pixel's unused byte is 1 and its others 0
    uint8_t lastLuma[4] = {}, lastCb = 0, lastCr = 0;
    for (size_t x = 0; x < w; x += 2) {
      uint32_t cell[4];
      std::memcpy(cell, top + x * 4, 8);
      std::memcpy(cell + 2, bottom + x * 4, 8);
      if (std::memcmp(cell, last, sizeof cell) != 0) {
        std::memcpy(last, cell, sizeof cell);
        for (int i = 0; i < 4; ++i) lastLuma[i] = luma(cell[i]);
        const uint8_t* a = top + x * 4;
        const uint8_t* b = bottom + x * 4;
        const int32_t r = a[0] + a[4] + b[0] + b[4];
        const int32_t g = a[1] + a[5] + b[1] + b[5];
        const int32_t bl = a[2] + a[6] + b[2] + b[6];
        lastCb = Chroma(r, g, bl, kCbR, kCbG, kCbB);
        lastCr = Chroma(r, g, bl, kCrR, kCrG, kCrB);
      }
      lumaTop[x] = lastLuma[0];
      lumaTop[x + 1] = lastLuma[1];
      lumaBottom[x] = lastLuma[2];
      lumaBottom[x + 1] = lastLuma[3];
      cbRow[x / 2] = lastCb;
      crRow[x / 2] = lastCr;
    }
  }
}

VideoFramer::VideoFramer(VideoScale scale, VideoPixels pixels)
    : scale_(scale), pixels_(pixels), frame_(VideoFrameBytes(scale, pixels)) {
  if (pixels_ != VideoPixels::kYuv420) return;
  rgb0_.resize(static_cast<size_t>(scale.Width()) * static_cast<size_t>(scale.Height()) * 4);
  for (int part = 1; part < kParts; ++part) {
    helpers_.emplace_back([this, part] {
      uint64_t done = 0;
      for (;;) {
        {
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [&] { return stopping_ || job_ != done; });
          if (stopping_) return;
          done = job_;
        }
        MakePart(part);
        std::lock_guard lock(mutex_);
        if (--working_ == 0) changed_.notify_all();
      }
    });
  }
}

VideoFramer::~VideoFramer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (auto& helper : helpers_) helper.join();
}

void VideoFramer::MakePart(int part) {
  // Parts of whole pairs of rows, for the chroma of each pair.
  const int pairs = scale_.Height() / 2;
  const int first = pairs * part / kParts * 2;
  const int end = pairs * (part + 1) / kParts * 2;
  DrawVideoPicture(picture_, palette_, scale_, rgb0_.data(), first, end);
  Yuv420FromRgb0(rgb0_.data(), scale_.Width(), scale_.Height(), first, end, frame_.data());
}

std::span<const uint8_t> VideoFramer::Make(const uint8_t* picture, const uint8_t palette[768]) {
  if (pixels_ != VideoPixels::kYuv420) {
    MakeVideoFrame(picture, palette, scale_, pixels_, frame_.data());
    return frame_;
  }
  // 1600 x 1200 pixels 60 or 70 times a second is more than one core converts while the
  // encoder waits: the parts are made side by side.
  {
    std::lock_guard lock(mutex_);
    picture_ = picture;
    palette_ = palette;
    working_ = kParts - 1;
    ++job_;
  }
  changed_.notify_all();
  MakePart(0);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return working_ == 0; });
  return frame_;
}

}  // namespace host
