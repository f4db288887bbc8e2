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
  columns_ = Taps(layout.width, kPictureWidth, layout.factorX);
  rows_ = Taps(layout.height, kPictureHeight, layout.factorY);
  width_ = columns_.size();
  const int width = static_cast<int>(width_);
  outFrom_.assign(kPictureWidth, width);
  outUpTo_.assign(kPictureWidth, 0);
  for (int x = 0; x < width; ++x) {
    const Tap& tap = columns_[static_cast<size_t>(x)];
    outFrom_[tap.second] = std::min(outFrom_[tap.second], x);
    outUpTo_[tap.first] = std::max(outUpTo_[tap.first], x + 1);
  }
  for (int c = kPictureWidth - 2; c >= 0; --c) {
    outFrom_[static_cast<size_t>(c)] =
        std::min(outFrom_[static_cast<size_t>(c)], outFrom_[static_cast<size_t>(c + 1)]);
  }
  for (int c = 1; c < kPictureWidth; ++c) {
    outUpTo_[static_cast<size_t>(c)] =
        std::max(outUpTo_[static_cast<size_t>(c)], outUpTo_[static_cast<size_t>(c - 1)]);
  }
  partA_.assign(width_, 0);
  partB_.assign(width_, 0);
  spans_.clear();
  for (const Tap& tap : columns_) {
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

void SharpScaler::ScalePart(int row, int begin, int end, uint32_t* out) const {
  const uint8_t* from = PictureRow(row);
  for (int x = begin; x < end; ++x) {
    const Tap& tap = columns_[static_cast<size_t>(x)];
    const uint32_t first = colours_[from[tap.first]];
    *out++ = tap.weight == 0 ? first : Blend(first, colours_[from[tap.second]], tap.weight);
  }
}

void SharpScaler::AddChanged(int y, int begin, int end) {
  // Rows next to each other go in one rectangle, as wide as all of them together.
  if (!changed_.empty()) {
    Area& last = changed_.back();
    if (last.y + last.height == y) {
      const int left = std::min(last.x, begin);
      const int right = std::max(last.x + last.width, end);
      last.x = left;
      last.width = right - left;
      ++last.height;
      return;
    }
  }
  changed_.push_back({begin, y, end - begin, 1});
}

void SharpScaler::Draw(const uint8_t* picture, const uint32_t colours[256], uint32_t* out,
                       ptrdiff_t pitch) {
  picture_ = picture;
  colours_ = colours;
  cachedRow_[0] = cachedRow_[1] = -1;  // a new picture
  // A new palette changes every pixel; otherwise only the picture pixels that changed count.
  const bool all = !drawn_ || !std::equal(colours, colours + 256, lastColours_.begin());
  rowChanged_.assign(kPictureHeight,
                     all ? Columns{0, kPictureWidth - 1} : Columns{kPictureWidth, -1});
  if (!all) {
    for (int row = 0; row < kPictureHeight; ++row) {
      const uint8_t* now = PictureRow(row);
      const uint8_t* before = &lastPicture_[static_cast<size_t>(row) * kPictureWidth];
      if (std::memcmp(now, before, kPictureWidth) == 0) continue;
      Columns& c = rowChanged_[static_cast<size_t>(row)];
      c.first = 0;
      while (now[c.first] == before[c.first]) ++c.first;
      c.last = kPictureWidth - 1;
      while (now[c.last] == before[c.last]) --c.last;
    }
  }
  lastPicture_.assign(picture, picture + kPictureWidth * kPictureHeight);
  lastColours_.assign(colours, colours + 256);
  drawn_ = true;

  changed_.clear();
  const int width = static_cast<int>(width_);
  int y = 0;
  for (const Tap& tap : rows_) {
    const Columns a = rowChanged_[tap.first];
    const Columns b = rowChanged_[tap.second];
    const int first = std::min(a.first, b.first);
    const int last = std::max(a.last, b.last);
    const int begin = first <= last ? outFrom_[static_cast<size_t>(first)] : width;
    const int end = first <= last ? outUpTo_[static_cast<size_t>(last)] : 0;
    if (begin < end) {
      const bool single =
          tap.weight == 0 ||
          std::memcmp(PictureRow(tap.first), PictureRow(tap.second), kPictureWidth) == 0;
      if (begin == 0 && end == width) {
        // A whole row, which the rows after it may share: through the cache of scaled rows.
        const uint32_t* top = ScaledRow(tap.first, tap.second);
        if (single) {
          std::memcpy(out, top, width_ * sizeof(uint32_t));
        } else {
          BlendRows(top, ScaledRow(tap.second, tap.first), tap.weight, out, width_);
        }
      } else if (single) {
        ScalePart(tap.first, begin, end, out + begin);
      } else {
        ScalePart(tap.first, begin, end, partA_.data());
        ScalePart(tap.second, begin, end, partB_.data());
        BlendRows(partA_.data(), partB_.data(), tap.weight, out + begin,
                  static_cast<size_t>(end - begin));
      }
      AddChanged(y, begin, end);
    }
    out += pitch;
    ++y;
  }
}

}  // namespace host
