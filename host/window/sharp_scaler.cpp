#include "host/window/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {

namespace {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 400;

// a and b mixed, b weighing w of 256, two channels at a time.
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = 256 - w;
  const uint32_t redBlue = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  const uint32_t green = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
  return (a & 0xFF000000u) | redBlue | green;
}

// Two rows of pixels mixed byte by byte: 16-bit lanes, which the compiler turns into SIMD.
void BlendRows(const uint32_t* a, const uint32_t* b, uint32_t weight, uint32_t* out,
               size_t pixels) {
  const auto* pa = reinterpret_cast<const uint8_t*>(a);
  const auto* pb = reinterpret_cast<const uint8_t*>(b);
  auto* po = reinterpret_cast<uint8_t*>(out);
  const auto w = static_cast<uint16_t>(weight);
  const auto v = static_cast<uint16_t>(256 - weight);
  for (size_t i = 0; i < pixels * 4; ++i) {
    po[i] = static_cast<uint8_t>(static_cast<uint16_t>(pa[i] * v + pb[i] * w) >> 8);
  }
}

}  // namespace

std::vector<SharpScaler::Tap> SharpScaler::Taps(int outputs, int pictureSize, int factor) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(outputs, 0)));
  const int enlarged = pictureSize * factor;
  for (int i = 0; i < outputs; ++i) {
    // The centre of output pixel i in the enlarged picture, between two of its pixel centres.
    double at = (i + 0.5) * enlarged / outputs - 0.5;
    at = std::clamp(at, 0.0, static_cast<double>(enlarged - 1));
    const int left = static_cast<int>(std::floor(at));
    const int right = std::min(left + 1, enlarged - 1);
    Tap& tap = taps[static_cast<size_t>(i)];
    tap.first = static_cast<uint16_t>(left / factor);
    tap.second = static_cast<uint16_t>(right / factor);
    tap.weight = tap.first == tap.second
                     ? 0
                     : static_cast<uint32_t>(std::lround((at - left) * 256.0));
    if (tap.weight == 0) tap.second = tap.first;
  }
  return taps;
}

void SharpScaler::Configure(const SharpLayout& layout) {
  const std::vector<Tap> columns = Taps(layout.width, kPictureWidth, layout.factorX);
  rows_ = Taps(layout.height, kPictureHeight, layout.factorY);
  width_ = columns.size();
  spans_.clear();
  for (const Tap& tap : columns) {
    if (tap.weight != 0) {
      spans_.push_back({tap.first, tap.second, 0, static_cast<uint16_t>(tap.weight)});
    } else if (!spans_.empty() && spans_.back().count != 0 && spans_.back().first == tap.first) {
      ++spans_.back().count;
    } else {
      spans_.push_back({tap.first, tap.first, 1, 0});
    }
  }
  for (auto& row : cache_) row.assign(width_, 0);
  cachedRow_[0] = cachedRow_[1] = -1;
  drawn_ = false;
}

const uint32_t* SharpScaler::ScaledRow(int row, int keep) {
  for (int slot = 0; slot < 2; ++slot) {
    if (cachedRow_[slot] == row) return cache_[slot].data();
  }
  const int slot = cachedRow_[0] == keep ? 1 : 0;
  const int other = cachedRow_[1 - slot];
  cachedRow_[slot] = row;
  uint32_t* out = cache_[slot].data();
  const uint8_t* from = PictureRow(row);
  // A memory row shown on two scan lines: the second comes out as the first did.
  if (other >= 0 && std::memcmp(from, PictureRow(other), kPictureWidth) == 0) {
    std::memcpy(out, cache_[1 - slot].data(), width_ * sizeof(uint32_t));
    return out;
  }
  for (const Span& span : spans_) {
    const uint32_t first = colours_[from[span.first]];
    if (span.count == 0) {
      *out++ = Blend(first, colours_[from[span.second]], span.weight);
    } else {
      out = std::fill_n(out, span.count, first);
    }
  }
  return cache_[slot].data();
}

void SharpScaler::Draw(const uint8_t* picture, const uint32_t colours[256], uint32_t* out,
                       ptrdiff_t pitch) {
  picture_ = picture;
  colours_ = colours;
  cachedRow_[0] = cachedRow_[1] = -1;  // a new picture
  // A new palette changes every row; otherwise only the picture rows that changed count.
  const bool all = !drawn_ || !std::equal(colours, colours + 256, lastColours_.begin());
  rowChanged_.assign(kPictureHeight, all);
  if (!all) {
    for (int row = 0; row < kPictureHeight; ++row) {
      rowChanged_[static_cast<size_t>(row)] =
          std::memcmp(PictureRow(row), &lastPicture_[static_cast<size_t>(row) * kPictureWidth],
                      kPictureWidth) != 0;
    }
  }
  lastPicture_.assign(picture, picture + kPictureWidth * kPictureHeight);
  lastColours_.assign(colours, colours + 256);
  drawn_ = true;

  changed_.clear();
  int y = 0;
  for (const Tap& tap : rows_) {
    if (rowChanged_[tap.first] || rowChanged_[tap.second]) {
      const uint32_t* first = ScaledRow(tap.first, tap.second);
      if (tap.weight == 0 ||
          std::memcmp(PictureRow(tap.first), PictureRow(tap.second), kPictureWidth) == 0) {
        std::memcpy(out, first, width_ * sizeof(uint32_t));
      } else {
        BlendRows(first, ScaledRow(tap.second, tap.first), tap.weight, out, width_);
      }
      if (!changed_.empty() && changed_.back().end == y) {
        ++changed_.back().end;
      } else {
        changed_.push_back({y, y + 1});
      }
    }
    out += pitch;
    ++y;
  }
}

}  // namespace host
