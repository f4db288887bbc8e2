#include "host/window/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 400;
// Changes closer than this many picture columns are redrawn as one: a run of output costs less
// than another rectangle to find, draw and send.
constexpr int kJoinGap = 8;
// What goes to the display is gathered in bands of output rows: in each band, the columns that
// changed in any of its rows, those closer than kSendGap as one, from its first changed row to
// its last. A rectangle costs more to send than the unchanged pixels it takes along.
constexpr int kBandRows = 32;
constexpr int kSendGap = 64;
// Up to this many new colours, only the pixels that show them are drawn again.
constexpr int kFewColours = 64;
// A scaled row is written four pixels at a time, up to three past its end.
constexpr size_t kStoreSlack = 4;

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

// Whole rows go to the window's pixels, which the display server reads after us: written past
// the caches, they need not be fetched first nor taken back from the server's core.
#if defined(__SSE2__)
template <typename Four>
void StreamOut(uint32_t* out, size_t pixels, const Four& four) {
  size_t i = 0;
  for (; i < pixels && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0; ++i) {
    out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(four(i)));
  }
  for (; i + 4 <= pixels; i += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), four(i));
  for (; i < pixels; ++i) out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(four(i)));
}
#endif

void CopyRowOut(const uint32_t* from, uint32_t* out, size_t pixels) {
#if defined(__SSE2__)
  StreamOut(out, pixels, [from](size_t i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
  });
#else
  std::memcpy(out, from, pixels * sizeof(uint32_t));
#endif
}

void BlendRowsOut(const uint32_t* a, const uint32_t* b, uint32_t weight, uint32_t* out,
                  size_t pixels) {
#if defined(__SSE2__)
  const __m128i w = _mm_set1_epi16(static_cast<int16_t>(weight));
  const __m128i v = _mm_set1_epi16(static_cast<int16_t>(256 - weight));
  const __m128i zero = _mm_setzero_si128();
  StreamOut(out, pixels, [&](size_t i) {
    // a and b each hold four pixels from i on (reading up to three past the end, in the row's
    // slack); the same sums as BlendRows.
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i low = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), v),
                      _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), w)),
        8);
    const __m128i high = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), v),
                      _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), w)),
        8);
    return _mm_packus_epi16(low, high);
  });
#else
  BlendRows(a, b, weight, out, pixels);
#endif
}

// Bit i set where a[i] and b[i] differ, for the sixteen bytes from there.
inline uint32_t DifferingBytes(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
#else
  uint32_t mask = 0;
  for (int i = 0; i < 16; ++i) mask |= static_cast<uint32_t>(a[i] != b[i]) << i;
  return mask;
#endif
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
  columnOf_.resize(width_);
  blends_.clear();
  blendFrom_.assign(width_ + 1, 0);
  for (int x = 0; x < width; ++x) {
    const Tap& tap = columns_[static_cast<size_t>(x)];
    columnOf_[static_cast<size_t>(x)] = tap.first;
    blendFrom_[static_cast<size_t>(x)] = static_cast<uint32_t>(blends_.size());
    if (tap.weight != 0) {
      blends_.push_back({static_cast<uint16_t>(x), tap.first, tap.second,
                         static_cast<uint16_t>(tap.weight)});
    }
  }
  blendFrom_[width_] = static_cast<uint32_t>(blends_.size());
  edgeWeights_.assign((blends_.size() + 3) / 4 * 2, Lanes{});
  for (size_t k = 0; k < blends_.size(); ++k) {
    Lanes& lanes = edgeWeights_[k / 2];
    for (size_t i = 0; i < 4; ++i) {
      lanes.weight[(k % 2) * 4 + i] = static_cast<int16_t>(blends_[k].weight);
    }
  }
  solids_.clear();
  for (int x = 0; x < width;) {
    const Tap& tap = columns_[static_cast<size_t>(x)];
    if (tap.weight != 0) {
      ++x;
      continue;
    }
    int count = 1;
    while (x + count < width && columns_[static_cast<size_t>(x + count)].weight == 0 &&
           columns_[static_cast<size_t>(x + count)].first == tap.first) {
      ++count;
    }
    solids_.push_back({static_cast<uint16_t>(x), tap.first, static_cast<uint16_t>(count)});
    x += count;
  }
  for (auto& row : cache_) row.assign(width_ + kStoreSlack, 0);
  cachedRow_[0] = cachedRow_[1] = -1;
  drawn_ = false;
}

bool SharpScaler::SameAsNext(int row) {
  if (row + 1 >= kPictureHeight) return false;
  int8_t& known = sameAsNext_[static_cast<size_t>(row)];
  if (known < 0) {
    known = std::memcmp(PictureRow(row), PictureRow(row + 1), kPictureWidth) == 0 ? 1 : 0;
  }
  return known != 0;
}

const uint32_t* SharpScaler::ScaledRow(int row, int keep) {
  for (int slot = 0; slot < 2; ++slot) {
    if (cachedRow_[slot] == row) return cache_[slot].data();
  }
  const int slot = cachedRow_[0] == keep ? 1 : 0;
  const int other = cachedRow_[1 - slot];
  cachedRow_[slot] = row;
  uint32_t* out = cache_[slot].data();
  // A memory row shown on two scan lines: the second comes out as the first did.
  if (other >= 0 && std::abs(other - row) == 1 && SameAsNext(std::min(other, row))) {
    std::memcpy(out, cache_[1 - slot].data(), width_ * sizeof(uint32_t));
    return out;
  }
  ScaleRow(row, out);
  return out;
}

void SharpScaler::ScaleRow(int row, uint32_t* out) const {
  const uint8_t* from = PictureRow(row);
  // Each picture pixel's stretch of output in stores of four pixels, the next stretch
  // overwriting what one store wrote past its own; the edges blended after.
  for (const Solid& solid : solids_) {
    const uint32_t colour = colours_[from[solid.column]];
    uint32_t* to = out + solid.x;
    const uint32_t* end = to + solid.count;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
    do {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), four);
      to += 4;
    } while (to < end);
#else
    std::fill(to, end, colour);
#endif
  }
  size_t k = 0;
#if defined(__SSE2__)
  // Four edges at a time, each channel as in Blend.
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(256);
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  for (; k + 4 <= blends_.size(); k += 4) {
    const Edge* e = &blends_[k];
    const auto colour = [&](int i, bool second) {
      return static_cast<int>(colours_[from[second ? e[i].second : e[i].first]]);
    };
    const __m128i a = _mm_set_epi32(colour(3, false), colour(2, false), colour(1, false),
                                    colour(0, false));
    const __m128i b =
        _mm_set_epi32(colour(3, true), colour(2, true), colour(1, true), colour(0, true));
    const auto* weights = reinterpret_cast<const __m128i*>(&edgeWeights_[k / 2]);
    const auto half = [&](__m128i x, __m128i y, __m128i w) {
      return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, _mm_sub_epi16(full, w)),
                                          _mm_mullo_epi16(y, w)),
                            8);
    };
    const __m128i low =
        half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), weights[0]);
    const __m128i high =
        half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), weights[1]);
    // The first colour's top byte, as Blend keeps it.
    const __m128i mixed = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(low, high), rgb),
                                       _mm_andnot_si128(rgb, a));
    alignas(16) uint32_t four[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(four), mixed);
    for (int i = 0; i < 4; ++i) out[e[i].x] = four[i];
  }
#endif
  for (; k < blends_.size(); ++k) {
    const Edge& edge = blends_[k];
    out[edge.x] = Blend(colours_[from[edge.first]], colours_[from[edge.second]], edge.weight);
  }
}

void SharpScaler::ScalePart(int row, int begin, int end, uint32_t* out) const {
  const uint8_t* from = PictureRow(row);
  // Every pixel as its first picture pixel, then the few along the edges blended.
  const uint16_t* column = columnOf_.data() + begin;
  const int count = end - begin;
  for (int i = 0; i < count; ++i) out[i] = colours_[from[column[i]]];
  const uint32_t last = blendFrom_[static_cast<size_t>(end)];
  for (uint32_t k = blendFrom_[static_cast<size_t>(begin)]; k < last; ++k) {
    const Edge& edge = blends_[k];
    out[edge.x - begin] =
        Blend(colours_[from[edge.first]], colours_[from[edge.second]], edge.weight);
  }
}

void SharpScaler::FindChanges() {
  changes_.clear();
  rowChanges_.resize(kPictureHeight + 1);
  for (int row = 0; row < kPictureHeight; ++row) {
    rowChanges_[static_cast<size_t>(row)] = static_cast<uint32_t>(changes_.size());
    if (all_) {
      changes_.push_back({0, kPictureWidth - 1});
      continue;
    }
    const uint8_t* now = PictureRow(row);
    const uint8_t* before = &lastPicture_[static_cast<size_t>(row) * kPictureWidth];
    const size_t rowStart = changes_.size();
    for (int at = 0; at < kPictureWidth; at += 16) {
      uint32_t differ = DifferingBytes(now + at, before + at);
      if (recoloured_) {
        for (int i = 0; i < 16; ++i) differ |= static_cast<uint32_t>(recolour_[now[at + i]]) << i;
      }
      if (differ == 0) continue;
      const int first = at + __builtin_ctz(differ);
      const int last = at + 31 - __builtin_clz(differ);
      if (changes_.size() > rowStart && first - changes_.back().last <= kJoinGap) {
        changes_.back().last = last;
      } else {
        changes_.push_back({first, last});
      }
    }
    if (changes_.size() > rowStart) {
      std::memcpy(&lastPicture_[static_cast<size_t>(row) * kPictureWidth], now, kPictureWidth);
    }
  }
  rowChanges_[kPictureHeight] = static_cast<uint32_t>(changes_.size());
}

void SharpScaler::OutputRuns(const Tap& tap, bool both) {
  lineRuns_.clear();
  const Run* a = changes_.data() + rowChanges_[tap.first];
  const Run* aEnd = changes_.data() + rowChanges_[tap.first + 1u];
  const Run* b = a;
  const Run* bEnd = a;
  if (both) {
    b = changes_.data() + rowChanges_[tap.second];
    bEnd = changes_.data() + rowChanges_[tap.second + 1u];
  }
  // The two rows' runs in order of their first column, each as the output columns it touches,
  // overlapping ones joined.
  while (a != aEnd || b != bEnd) {
    const Run* next = (b == bEnd || (a != aEnd && a->first <= b->first)) ? a++ : b++;
    const int begin = outFrom_[static_cast<size_t>(next->first)];
    const int end = outUpTo_[static_cast<size_t>(next->last)];
    if (begin >= end) continue;  // columns no output pixel uses, when the window is narrower
    if (!lineRuns_.empty() && begin <= lineRuns_.back().last) {
      lineRuns_.back().last = std::max(lineRuns_.back().last, end);
    } else {
      lineRuns_.push_back({begin, end});
    }
  }
}

void SharpScaler::AddChanged(int y) {
  if (y / kBandRows != bandFirst_ / kBandRows) FlushBand();
  if (bandRuns_.empty()) bandFirst_ = y;
  bandLast_ = y;
  // The band's columns so far and this row's, in order, those close together joined.
  sendRuns_.clear();
  auto a = bandRuns_.begin();
  auto b = lineRuns_.begin();
  while (a != bandRuns_.end() || b != lineRuns_.end()) {
    const Run& next = (b == lineRuns_.end() || (a != bandRuns_.end() && a->first <= b->first))
                          ? *a++
                          : *b++;
    if (!sendRuns_.empty() && next.first - sendRuns_.back().last < kSendGap) {
      sendRuns_.back().last = std::max(sendRuns_.back().last, next.last);
    } else {
      sendRuns_.push_back(next);
    }
  }
  std::swap(bandRuns_, sendRuns_);
}

void SharpScaler::FlushBand() {
  if (bandRuns_.empty()) return;
  const int height = bandLast_ - bandFirst_ + 1;
  // A band with the columns of the band right above it makes those rectangles taller.
  const size_t n = bandRuns_.size();
  bool taller = lastBandRects_ == n && changed_.size() >= n;
  for (size_t i = 0; taller && i < n; ++i) {
    const Area& above = changed_[changed_.size() - n + i];
    taller = above.x == bandRuns_[i].first && above.width == bandRuns_[i].last - above.x &&
             above.y + above.height == bandFirst_;
  }
  if (taller) {
    for (size_t i = changed_.size() - n; i < changed_.size(); ++i) changed_[i].height += height;
  } else {
    for (const Run& run : bandRuns_) {
      changed_.push_back({run.first, bandFirst_, run.last - run.first, height});
    }
    lastBandRects_ = n;
  }
  bandRuns_.clear();
}

void SharpScaler::Draw(const uint8_t* picture, const uint32_t colours[256], uint32_t* out,
                       ptrdiff_t pitch) {
  picture_ = picture;
  colours_ = colours;
  cachedRow_[0] = cachedRow_[1] = -1;  // a new picture
  sameAsNext_.assign(kPictureHeight, -1);
  // The picture pixels that changed count, and those whose colour changed; when most colours
  // are new (a fade), every pixel.
  all_ = !drawn_;
  recoloured_ = false;
  if (!all_ && !std::equal(colours, colours + 256, lastColours_.begin())) {
    int count = 0;
    for (size_t i = 0; i < 256; ++i) {
      recolour_[i] = colours[i] != lastColours_[i] ? 1 : 0;
      count += recolour_[i];
    }
    all_ = count > kFewColours;
    recoloured_ = true;
    lastColours_.assign(colours, colours + 256);
  }
  if (all_) {
    lastPicture_.assign(picture, picture + kPictureWidth * kPictureHeight);
    lastColours_.assign(colours, colours + 256);
  }
  FindChanges();
  drawn_ = true;

  changed_.clear();
  bandRuns_.clear();
  bandFirst_ = 0;
  lastBandRects_ = 0;
  const int width = static_cast<int>(width_);
  int y = 0;
  for (const Tap& tap : rows_) {
    OutputRuns(tap, tap.weight != 0);
    // Most of a row changed: the whole row, through the cache of scaled rows that its
    // neighbours share, costs less than its parts each scaled on their own.
    int covered = 0;
    for (const Run& run : lineRuns_) covered += run.last - run.first;
    if (2 * covered > width) lineRuns_.assign(1, Run{0, width});
    if (!lineRuns_.empty()) {
      const bool single = tap.weight == 0 || SameAsNext(tap.first);
      if (lineRuns_.size() == 1 && lineRuns_[0].first == 0 && lineRuns_[0].last == width) {
        // A whole row, which the rows after it may share: through the cache of scaled rows.
        const uint32_t* top = ScaledRow(tap.first, tap.second);
        if (single) {
          CopyRowOut(top, out, width_);
        } else {
          BlendRowsOut(top, ScaledRow(tap.second, tap.first), tap.weight, out, width_);
        }
      } else {
        for (const Run& run : lineRuns_) {
          const int begin = run.first;
          const int end = run.last;
          if (single) {
            ScalePart(tap.first, begin, end, out + begin);
          } else {
            ScalePart(tap.first, begin, end, partA_.data());
            ScalePart(tap.second, begin, end, partB_.data());
            BlendRows(partA_.data(), partB_.data(), tap.weight, out + begin,
                      static_cast<size_t>(end - begin));
          }
        }
      }
      AddChanged(y);
    }
    out += pitch;
    ++y;
  }
  FlushBand();
#if defined(__SSE2__)
  _mm_sfence();  // the streamed rows are in memory before anyone is told of them
#endif
}

}  // namespace host
