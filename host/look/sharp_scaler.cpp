#include "host/look/sharp_scaler.h"
#include "host/look/picture.h"

#include "host/look/look.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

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
// A scaled row has room for this many pixels past its end, for reads four pixels at a time.
constexpr size_t kSlack = 4;
// A row whose pixels differ from their neighbours more often than this is scaled by table.
constexpr int kBusyRow = 48;
// A row with fewer changes of colour than this is scaled anew rather than fetched.
constexpr int kPlainRow = 8;
// Rows scaled anew in each Draw, used in turn: an output row is made of two picture rows next
// to each other, and they are asked for in order.
constexpr int kFreshRows = 4;
#if defined(__SSE2__)
// Runs of output at least this long go out past the caches (see Out).
constexpr int kStreamFrom = 64;
#endif

// a and b mixed byte by byte, all four of them, b weighing w of 256.
inline uint32_t BlendBytes(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = 256 - w;
  const uint32_t evens = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  const uint32_t odds = (((a >> 8) & 0xFF00FFu) * v + ((b >> 8) & 0xFF00FFu) * w) & 0xFF00FF00u;
  return evens | odds;
}

// n pixels of one colour.
void Fill(uint32_t* out, int n, uint32_t colour) {
#if defined(__SSE2__)
  if (n >= 4) {
    const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
    int i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), four);
    // The last few by one more store that ends where the stretch ends.
    if (i < n) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 4), four);
    return;
  }
#endif
  for (int i = 0; i < n; ++i) out[i] = colour;
}

// The last column of the stretch of pixels equal to row[at] that begins there.
int StretchEnd(const uint8_t* row, int at) {
  const uint8_t index = row[at];
  int c = at + 1;
#if defined(__SSE2__)
  const __m128i same = _mm_set1_epi8(static_cast<char>(index));
  for (; c + 16 <= kPictureWidth; c += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c));
    const uint32_t differ =
        ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, same))) & 0xFFFFu;
    if (differ != 0) return c + __builtin_ctz(differ) - 1;
  }
#endif
  while (c < kPictureWidth && row[c] == index) ++c;
  return c - 1;
}

// How many of a row's pixels differ from the one before.
int Changes(const uint8_t* row) {
  int count = 0;
  int c = 1;
#if defined(__SSE2__)
  // Per sixteen pixels, a one for each that is the same as the one before, summed.
  __m128i same = _mm_setzero_si128();
  for (; c + 16 <= kPictureWidth; c += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c - 1));
    const __m128i ones = _mm_and_si128(_mm_cmpeq_epi8(x, y), _mm_set1_epi8(1));
    same = _mm_add_epi64(same, _mm_sad_epu8(ones, _mm_setzero_si128()));
  }
  count = (c - 1) - (_mm_cvtsi128_si32(same) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(same, same)));
#endif
  for (; c < kPictureWidth; ++c) count += row[c] != row[c - 1] ? 1 : 0;
  return count;
}

#if defined(__SSE2__)
// Four pixels of a and b mixed byte by byte, as BlendBytes.
inline __m128i BlendFour(__m128i x, __m128i y, __m128i v, __m128i w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), v),
                                                   _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), w)),
                                     8);
  const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), v),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), w)),
                                      8);
  return _mm_packus_epi16(low, high);
}

// n pixels to the output, four(i) giving pixels i to i + 3 and one(i) pixel i. Long runs go
// to the window's pixels past the caches: the display server reads them after us, and they
// need neither be fetched first nor taken back from the server's core. Short ones are ordinary
// stores, which do not break up the cache lines around them.
template <typename Four, typename One>
void Out(uint32_t* out, int n, const Four& four, const One& one) {
  int i = 0;
  if (n >= kStreamFrom) {
    for (; (reinterpret_cast<uintptr_t>(out + i) & 15) != 0; ++i) out[i] = one(i);
    for (; i + 4 <= n; i += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), four(i));
  } else {
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), four(i));
  }
  for (; i < n; ++i) out[i] = one(i);
}
#endif

// n pixels of a scaled row to the output.
void CopyOut(const uint32_t* from, uint32_t* out, int n) {
#if defined(__SSE2__)
  Out(
      out, n, [from](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)); },
      [from](int i) { return from[i]; });
#else
  std::memcpy(out, from, static_cast<size_t>(n) * sizeof(uint32_t));
#endif
}

// n pixels of two scaled rows mixed, b weighing `weight` of 256, to the output.
void BlendOut(const uint32_t* a, const uint32_t* b, uint32_t weight, uint32_t* out, int n) {
#if defined(__SSE2__)
  const __m128i w = _mm_set1_epi16(static_cast<int16_t>(weight));
  const __m128i v = _mm_set1_epi16(static_cast<int16_t>(256 - weight));
  Out(
      out, n,
      [&](int i) {
        return BlendFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)), v, w);
      },
      [&](int i) { return BlendBytes(a[i], b[i], weight); });
#else
  for (int i = 0; i < n; ++i) out[i] = BlendBytes(a[i], b[i], weight);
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

void SharpScaler::Configure(const SharpLayout& layout) {
  columns_ = SharpTaps(layout.width, kPictureWidth, layout.factorX);
  rows_ = SharpTaps(layout.height, kPictureHeight, layout.factorY);
  width_ = columns_.size();
  const int width = static_cast<int>(width_);
  outFrom_.assign(kPictureWidth, width);
  outUpTo_.assign(kPictureWidth, 0);
  for (int x = 0; x < width; ++x) {
    const LookTap& tap = columns_[static_cast<size_t>(x)];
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
  outFrom_.push_back(width);
  blends_.clear();
  solids_.clear();
  for (int x = 0; x < width;) {
    const LookTap& tap = columns_[static_cast<size_t>(x)];
    if (tap.weight != 0) {
      blends_.push_back(
          {static_cast<uint16_t>(x), tap.first, tap.second, static_cast<uint16_t>(tap.weight)});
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
  edgeWeights_.assign((blends_.size() + 3) / 4 * 2, Lanes{});
  for (size_t k = 0; k < blends_.size(); ++k) {
    Lanes& lanes = edgeWeights_[k / 2];
    for (size_t i = 0; i < 4; ++i) {
      lanes.weight[(k % 2) * 4 + i] = static_cast<int16_t>(blends_[k].weight);
    }
  }
  stride_ = width_ + kSlack;
  scaled_.assign(stride_ * kPictureHeight, 0);
  fresh_.assign(stride_ * kFreshRows, 0);
  kept_.assign(kPictureHeight, 0);
  askedIn_.assign(kPictureHeight, 0);
  rowAt_.assign(kPictureHeight, nullptr);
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

void SharpScaler::ScaleSpan(int row, int begin, int end, uint32_t* out) const {
  const uint8_t* from = PictureRow(row);
  int x = begin;
  while (x < end) {
    const LookTap& tap = columns_[static_cast<size_t>(x)];
    const uint8_t first = from[tap.first];
    const uint8_t second = from[tap.second];
    if (first != second) {
      out[x] = Mix(colours_[first], colours_[second], tap.weight);
      ++x;
      continue;
    }
    // Every output pixel from here up to the first that uses a picture column past this
    // stretch of equal pixels is the stretch's colour (a blend of a colour with itself is it).
    const int next = tap.second + 1;
    const int last =
        next < kPictureWidth && from[next] == first ? StretchEnd(from, next) : next - 1;
    const int stop = std::min(end, outFrom_[static_cast<size_t>(last + 1)]);
    Fill(out + x, stop - x, colours_[first]);
    x = stop;
  }
}

void SharpScaler::ScaleRow(int row, uint32_t* out) const {
  const uint8_t* from = PictureRow(row);
  // Each picture pixel's stretch of output in stores of four pixels, the next stretch
  // overwriting what one store wrote past its own; the edges blended after.
  for (const Solid& solid : solids_) {
    const uint32_t colour = colours_[from[solid.column]];
    uint32_t* to = out + solid.x;
    uint32_t* const end = to + solid.count;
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
  // Four edges at a time, each channel as in Mix.
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(256);
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  for (; k + 4 <= blends_.size(); k += 4) {
    const Edge* e = &blends_[k];
    const auto colour = [&](int i, bool second) {
      return static_cast<int>(colours_[from[second ? e[i].second : e[i].first]]);
    };
    const __m128i a =
        _mm_set_epi32(colour(3, false), colour(2, false), colour(1, false), colour(0, false));
    const __m128i b =
        _mm_set_epi32(colour(3, true), colour(2, true), colour(1, true), colour(0, true));
    const auto* weights = reinterpret_cast<const __m128i*>(&edgeWeights_[k / 2]);
    const auto half = [&](__m128i x, __m128i y, __m128i w) {
      return _mm_srli_epi16(
          _mm_add_epi16(_mm_mullo_epi16(x, _mm_sub_epi16(full, w)), _mm_mullo_epi16(y, w)), 8);
    };
    const __m128i low = half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), weights[0]);
    const __m128i high = half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), weights[1]);
    // The first colour's top byte, as Mix keeps it.
    const __m128i mixed =
        _mm_or_si128(_mm_and_si128(_mm_packus_epi16(low, high), rgb), _mm_andnot_si128(rgb, a));
    alignas(16) uint32_t four[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(four), mixed);
    for (int i = 0; i < 4; ++i) out[e[i].x] = four[i];
  }
#endif
  for (; k < blends_.size(); ++k) {
    const Edge& edge = blends_[k];
    out[edge.x] = Mix(colours_[from[edge.first]], colours_[from[edge.second]], edge.weight);
  }
}

void SharpScaler::ScaleWhole(int row, uint32_t* out) const {
  if (Changes(PictureRow(row)) > kBusyRow) {
    ScaleRow(row, out);
  } else {
    ScaleSpan(row, 0, static_cast<int>(width_), out);
  }
}

const uint32_t* SharpScaler::MakeFresh(int row) {
  uint32_t* fresh = fresh_.data() + static_cast<size_t>(nextFresh_) * stride_;
  nextFresh_ = (nextFresh_ + 1) % kFreshRows;
  ScaleWhole(row, fresh);
  return fresh;
}

const uint32_t* SharpScaler::RowFor(int row) {
  const auto r = static_cast<size_t>(row);
  if (askedIn_[r] == draws_) return rowAt_[r];
  askedIn_[r] = draws_;
  const Run* run = changes_.data() + rowChanges_[r];
  const Run* end = changes_.data() + rowChanges_[r + 1];
  uint32_t* kept = Scaled(row);
  const uint32_t* at = kept;
  if (run == end && kept_[r] != 0) {
    // As it was; but a row of a few stretches (a plain background) is quicker made again, in
    // the caches, than fetched from the kept copy, which the last frames left in memory.
    if (Changes(PictureRow(row)) < kPlainRow) at = MakeFresh(row);
  } else if (row > 0 && askedIn_[r - 1] == draws_ && SameAsNext(row - 1)) {
    // The same as the row above, already scaled for this Draw.
    at = rowAt_[r - 1];
    kept_[r] = 0;
  } else {
    int covered = 0;
    for (const Run* i = run; i != end; ++i) {
      covered += outUpTo_[static_cast<size_t>(i->last)] - outFrom_[static_cast<size_t>(i->first)];
    }
    if (2 * covered > static_cast<int>(width_)) {
      // Most of it new, as it will likely be next time: scaled into a row kept only for this
      // Draw, which stays in the caches for the output rows made from it.
      at = MakeFresh(row);
      kept_[r] = 0;
    } else if (kept_[r] == 0) {
      ScaleWhole(row, kept);
      kept_[r] = 1;
    } else {
      for (; run != end; ++run) {
        const int begin = outFrom_[static_cast<size_t>(run->first)];
        const int stop = outUpTo_[static_cast<size_t>(run->last)];
        if (begin < stop) ScaleSpan(row, begin, stop, kept);
      }
    }
  }
  rowAt_[r] = at;
  return at;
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

void SharpScaler::OutputRuns(const LookTap& tap, bool both) {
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
    const Run& next =
        (b == lineRuns_.end() || (a != bandRuns_.end() && a->first <= b->first)) ? *a++ : *b++;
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
  ++draws_;

  changed_.clear();
  bandRuns_.clear();
  bandFirst_ = 0;
  lastBandRects_ = 0;
  const int width = static_cast<int>(width_);
  int y = 0;
  for (const LookTap& tap : rows_) {
    OutputRuns(tap, tap.weight != 0);
    // Most of a row changed: the whole row, in long stores, costs less than its parts.
    int covered = 0;
    for (const Run& run : lineRuns_) covered += run.last - run.first;
    if (2 * covered > width) lineRuns_.assign(1, Run{0, width});
    if (!lineRuns_.empty()) {
      // Across first, where the picture rows changed, just before their pixels are wanted:
      // then down, from the one or two scaled rows this output row is made of.
      const bool single = tap.weight == 0 || SameAsNext(tap.first);
      const uint32_t* top = RowFor(tap.first);
      const uint32_t* bottom = single ? top : RowFor(tap.second);
      for (const Run& run : lineRuns_) {
        const int n = run.last - run.first;
        if (single) {
          CopyOut(top + run.first, out + run.first, n);
        } else {
          BlendOut(top + run.first, bottom + run.first, tap.weight, out + run.first, n);
        }
      }
      AddChanged(y);
    }
    out += pitch;
    ++y;
  }
  FlushBand();
  // A changed row no output row asked for (in a window lower than the picture) is scaled
  // anew when it is next asked for.
  for (size_t r = 0; r < kPictureHeight; ++r) {
    if (askedIn_[r] != draws_ && rowChanges_[r] != rowChanges_[r + 1]) kept_[r] = 0;
  }
#if defined(__SSE2__)
  _mm_sfence();  // the streamed rows are in memory before anyone is told of them
#endif
}

}  // namespace host
