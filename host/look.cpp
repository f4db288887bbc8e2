/*
 * Scales a 320 x 400 picture of palette indices to the output size, either sharp or with a VGA
 * monitor's scan lines. Both looks are first worked out as tables of taps, one for each output
 * column and row, naming two picture positions and the second one's weight of 256; a VGA row also
 * gets a gain for its line's light. DrawLook draws a whole picture from such tables. VgaScaler
 * draws the VGA look frame after frame: Configure comes first, and again for a new size, then Draw
 * redoes only the rows whose picture lines or colours changed.
 */
#include "host/look.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 400;
// The soft edge between two pixels of a scan line, in picture pixels: the beam's spot and the
// DAC's rise time smear a change of colour over about this much of the line.
constexpr double kEdgeWidth = 0.4;
// The second harmonic of the line's light, which narrows the gap, reaches its full weight at
// this many screen pixels a line; it starts at 4, where the screen can first draw it.
constexpr double kNarrowGapFrom = 4.0;
constexpr double kNarrowGapFull = 6.0;
constexpr double kNarrowGap = 0.25;

// a and b mixed channel by channel, b weighing w of 256; a's top byte kept.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = 256 - w;
  // Red and blue share one multiplication: blue times 256 reaches FF00h at most and stays clear of
  // red above it. With w at 64, channels of 200 and 100 mix to (200 * 192 + 100 * 64) >> 8 = 175.
  const uint32_t redBlue = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  const uint32_t green = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
  return (a & 0xFF000000u) | redBlue | green;
}

// Each of a pixel's three channels lit by its line.
inline uint32_t LitPixel(uint32_t c, int gain) {
  return (c & 0xFF000000u) | static_cast<uint32_t>(Lit(static_cast<int>(c >> 16 & 0xFF), gain)) << 16 |
         static_cast<uint32_t>(Lit(static_cast<int>(c >> 8 & 0xFF), gain)) << 8 |
         static_cast<uint32_t>(Lit(static_cast<int>(c & 0xFF), gain));
}

// n pixels of two scaled rows mixed, b weighing `weight` of 256, and lit by their line into out.
void LitRow(const uint32_t* a, const uint32_t* b, uint32_t weight, int gain, uint32_t* out,
            int n) {
  int i = 0;
#if defined(__SSE2__)
  // Lit() in sixteen-bit lanes, eight channels at a time.
  const __m128i zero = _mm_setzero_si128();
  const __m128i swingOf256 = _mm_set1_epi16(kLitSwingOf256);
  const __m128i ceiling = _mm_set1_epi16(kLitCeiling);
  const __m128i g = _mm_set1_epi16(static_cast<int16_t>(gain));
  // The 32768 lifts the signed product above zero for the logical shift, and offset takes it off
  // again as 32768 >> 7 = 256; the 64 rounds. A product of -1280 becomes 31552, then 246, then
  // -10.
  const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(64 + 32768));
  const __m128i offset = _mm_set1_epi16(256);
  const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i w = _mm_set1_epi16(static_cast<int16_t>(weight));
  const __m128i v = _mm_set1_epi16(static_cast<int16_t>(256 - weight));
  const auto mix = [&](__m128i x, __m128i y) {
    // The weights add up to 256, so a sum is at most 255 * 256 = 65280 and fits an unsigned lane.
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, v), _mm_mullo_epi16(y, w)), 8);
  };
  const auto lanes = [&](__m128i c) {
    const __m128i swing =
        _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(c, swingOf256), 8), _mm_sub_epi16(ceiling, c));
    const __m128i light =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(swing, g), bias), 7);
    return _mm_sub_epi16(_mm_add_epi16(c, light), offset);
  };
  for (; i + 4 <= n; i += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    // Lit() gives 0 to 255 here only after the pack's clamp: each line is lit, packed and
    // widened again before the two are mixed.
    const __m128i litX = _mm_packus_epi16(lanes(_mm_unpacklo_epi8(x, zero)),
                                          lanes(_mm_unpackhi_epi8(x, zero)));
    const __m128i litY = _mm_packus_epi16(lanes(_mm_unpacklo_epi8(y, zero)),
                                          lanes(_mm_unpackhi_epi8(y, zero)));
    const __m128i lit =
        _mm_packus_epi16(mix(_mm_unpacklo_epi8(litX, zero), _mm_unpacklo_epi8(litY, zero)),
                         mix(_mm_unpackhi_epi8(litX, zero), _mm_unpackhi_epi8(litY, zero)));
    // The top byte went through the lanes too; a's own is put back, as in Mix.
    const __m128i kept = _mm_or_si128(_mm_andnot_si128(top, lit), _mm_and_si128(top, x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), kept);
  }
#endif
  for (; i < n; ++i) out[i] = Mix(LitPixel(a[i], gain), LitPixel(b[i], gain), weight);
}

// Output pixel i of `outputs` across `size` picture pixels, with soft edges: where its centre
// falls in its picture pixel, 0 to 1; near an edge the neighbour across it weighs in, half at the
// edge itself.
LookTap SoftTap(int i, int outputs, int size) {
  const double u = (i + 0.5) * size / outputs;
  const int pixel = std::clamp(static_cast<int>(std::floor(u)), 0, size - 1);
  const double t = u - pixel;
  LookTap tap;
  tap.first = tap.second = static_cast<uint16_t>(pixel);
  if (t < kEdgeWidth / 2 && pixel > 0) {
    tap.first = static_cast<uint16_t>(pixel - 1);
    // At 1280 outputs for 320 pixels, output 4 has its centre at 1.125: pixel 0 is first, pixel 1
    // second, and 256 * (0.5 + 0.3125) gives pixel 1 a weight of 208. Output 3, at 0.875, gets the
    // same pair with a weight of 48 from the branch below.
    tap.weight = static_cast<uint16_t>(std::lround(256 * (0.5 + t / kEdgeWidth)));
  } else if (t > 1 - kEdgeWidth / 2 && pixel + 1 < size) {
    tap.second = static_cast<uint16_t>(pixel + 1);
    tap.weight = static_cast<uint16_t>(std::lround(256 * (0.5 - (1 - t) / kEdgeWidth)));
  }
  // A tap that shows one pixel alone names it twice with weight 0; Configure tells solid columns
  // by that weight.
  if (tap.weight == 0 || tap.weight == 256) {
    tap.first = tap.second = tap.weight == 0 ? tap.first : tap.second;
    tap.weight = 0;
  }
  return tap;
}

}  // namespace

std::optional<Look> LookNamed(std::string_view name) {
  if (name == "auto") return Look::kAuto;
  if (name == "sharp") return Look::kSharp;
  if (name == "vga") return Look::kVga;
  return std::nullopt;
}

const char* LookName(Look look) {
  switch (look) {
    case Look::kAuto: return "auto";
    case Look::kSharp: return "sharp";
    case Look::kVga: return "vga";
  }
  return "auto";
}

Look NextLook(Look look) {
  switch (look) {
    case Look::kAuto: return Look::kSharp;
    case Look::kSharp: return Look::kVga;
    case Look::kVga: return Look::kAuto;
  }
  return Look::kAuto;
}

// Gives kSharp or kVga, never kAuto: where lines do not show at this height, even a chosen kVga is
// drawn sharp.
Look LookDrawn(Look chosen, int height) {
  return chosen != Look::kSharp && LinesShow(height) ? Look::kVga : Look::kSharp;
}

// Works as if the picture were first enlarged by the whole factor with hard pixels and then
// blended to the output size, so only outputs that straddle two picture pixels mix colours. The
// factor must be at least 1.
std::vector<LookTap> SharpTaps(int outputs, int pictureSize, int factor) {
  std::vector<LookTap> taps(static_cast<size_t>(std::max(outputs, 0)));
  const int enlarged = pictureSize * factor;
  for (int i = 0; i < outputs; ++i) {
    // The centre of output pixel i in the enlarged picture, between two of its pixel centres.
    double at = (i + 0.5) * enlarged / outputs - 0.5;
    at = std::clamp(at, 0.0, static_cast<double>(enlarged - 1));
    const int left = static_cast<int>(std::floor(at));
    const int right = std::min(left + 1, enlarged - 1);
    LookTap& tap = taps[static_cast<size_t>(i)];
    tap.first = static_cast<uint16_t>(left / factor);
    tap.second = static_cast<uint16_t>(right / factor);
    // With 800 outputs, 320 pixels and factor 3, output 0 sits at 0.1, between two copies of pixel
    // 0, and needs no mix; output 2 sits at 2.5, between pixels 0 and 1, and gets 128.
    tap.weight = tap.first == tap.second
                     ? 0
                     : static_cast<uint16_t>(std::lround((at - left) * 256.0));
    if (tap.weight == 0) tap.second = tap.first;
  }
  return taps;
}

LookTables SharpTables(int width, int height, int factorX, int factorY) {
  return {width, height, SharpTaps(width, kPictureWidth, factorX),
          SharpTaps(height, kPictureHeight, factorY)};
}

// Light across a scan line, with f from 0 at its top to 1 at its bottom. Both ends are at -1. As
// the second harmonic comes in, the centre falls from 1 to 0.6 and the quarter points rise from 0
// to 0.2, so the dark part narrows.
double VgaLineProfile(double f, double pixelsPerLine) {
  const double theta = 2 * std::numbers::pi * (f - 0.5);
  const double narrow =
      kNarrowGap *
      std::clamp((pixelsPerLine - kNarrowGapFrom) / (kNarrowGapFull - kNarrowGapFrom), 0.0, 1.0);
  return (std::cos(theta) - narrow * std::cos(2 * theta)) / (1 + narrow);
}

LookTables VgaTables(int width, int height) {
  LookTables tables{std::max(width, 0), std::max(height, 0), {}, {}};
  tables.columns.resize(static_cast<size_t>(tables.width));
  for (int x = 0; x < tables.width; ++x) {
    tables.columns[static_cast<size_t>(x)] = SoftTap(x, tables.width, kPictureWidth);
  }
  tables.rows.resize(static_cast<size_t>(tables.height));
  const double pixelsPerLine = static_cast<double>(tables.height) / kPictureHeight;
  for (int y = 0; y < tables.height; ++y) {
    // Near the gap the beam's spot of the next line reaches over too.
    LookTap& tap = tables.rows[static_cast<size_t>(y)];
    tap = SoftTap(y, tables.height, kPictureHeight);
    const double v = (y + 0.5) * kPictureHeight / tables.height;
    // In 1/128ths: at 1600 rows the four rows of a line get -91, 91, 91 and -91.
    tap.gain = static_cast<int16_t>(
        std::lround(128 * VgaLineProfile(v - std::floor(v), pixelsPerLine)));
  }
  return tables;
}

LookTables LookTablesFor(Look chosen, int width, int height, int factorX, int factorY) {
  return LookDrawn(chosen, height) == Look::kVga ? VgaTables(width, height)
                                                 : SharpTables(width, height, factorX, factorY);
}

// The pitch counts pixels, not bytes. Each row mixes its columns first, then lights both lines
// with its own gain, then mixes the two.
void DrawLook(const LookTables& tables, const uint8_t* picture, const uint32_t colours[256],
              uint32_t* out, ptrdiff_t pitch) {
  for (int y = 0; y < tables.height; ++y) {
    const LookTap& row = tables.rows[static_cast<size_t>(y)];
    const uint8_t* top = picture + static_cast<ptrdiff_t>(row.first) * kPictureWidth;
    const uint8_t* bottom = picture + static_cast<ptrdiff_t>(row.second) * kPictureWidth;
    uint32_t* line = out + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < tables.width; ++x) {
      const LookTap& column = tables.columns[static_cast<size_t>(x)];
      const uint32_t upper =
          Mix(colours[top[column.first]], colours[top[column.second]], column.weight);
      const uint32_t lower =
          Mix(colours[bottom[column.first]], colours[bottom[column.second]], column.weight);
      line[x] = Mix(LitPixel(upper, row.gain), LitPixel(lower, row.gain), row.weight);
    }
  }
}

void VgaScaler::Configure(int width, int height) {
  tables_ = VgaTables(width, height);
  solids_.clear();
  blended_.clear();
  // Sorts the output columns into runs that show one picture pixel and columns that blend two,
  // each column once. At 1280 wide, columns 0 to 2 are a run, 3 and 4 blend, and 5 and 6 are the
  // next run.
  for (int x = 0; x < tables_.width;) {
    const LookTap& tap = tables_.columns[static_cast<size_t>(x)];
    if (tap.weight != 0) {
      blended_.push_back(x++);
      continue;
    }
    int count = 1;
    while (x + count < tables_.width && tables_.columns[static_cast<size_t>(x + count)].weight == 0 &&
           tables_.columns[static_cast<size_t>(x + count)].first == tap.first) {
      ++count;
    }
    solids_.push_back({x, count, tap.first});
    x += count;
  }
  scaled_.assign(static_cast<size_t>(tables_.width) * kPictureHeight, 0);
  fresh_.assign(kPictureHeight, 0);
  lastPicture_.assign(static_cast<size_t>(kPictureWidth) * kPictureHeight, 0);
  lastColours_.assign(256, 0);
  // The stored picture and colours are mere zeros now, so the next Draw must not go by a
  // comparison with them.
  drawn_ = false;
}

void VgaScaler::ScaleRow(const uint8_t* row, uint32_t* out) const {
  for (const Solid& solid : solids_) {
    std::fill_n(out + solid.x, solid.count, colours_[row[solid.column]]);
  }
  for (const int x : blended_) {
    const LookTap& tap = tables_.columns[static_cast<size_t>(x)];
    const uint8_t a = row[tap.first];
    const uint8_t b = row[tap.second];
    out[x] = a == b ? colours_[a] : Mix(colours_[a], colours_[b], tap.weight);
  }
}

// Rows that did not change are not written, so out must still hold what the last Draw put there.
// For a buffer that does not, Configure makes the next Draw write every row.
void VgaScaler::Draw(const uint8_t* picture, const uint32_t colours[256], uint32_t* out,
                     ptrdiff_t pitch) {
  colours_ = colours;
  // The scaled lines hold colours, not indices, so a changed palette makes them all stale.
  const bool all = !drawn_ || std::memcmp(colours, lastColours_.data(), 256 * sizeof(uint32_t)) != 0;
  const size_t width = static_cast<size_t>(tables_.width);
  for (int line = 0; line < kPictureHeight; ++line) {
    const uint8_t* row = picture + static_cast<ptrdiff_t>(line) * kPictureWidth;
    uint8_t* last = lastPicture_.data() + static_cast<ptrdiff_t>(line) * kPictureWidth;
    const bool changed = all || std::memcmp(row, last, kPictureWidth) != 0;
    fresh_[static_cast<size_t>(line)] = changed ? 1 : 0;
    if (!changed) continue;
    std::memcpy(last, row, kPictureWidth);
    // Stored unlit, because the output rows of one line light it with different gains.
    ScaleRow(row, scaled_.data() + static_cast<size_t>(line) * width);
  }
  std::memcpy(lastColours_.data(), colours, 256 * sizeof(uint32_t));
  drawn_ = true;
  changed_.clear();
  for (int y = 0; y < tables_.height; ++y) {
    const LookTap& tap = tables_.rows[static_cast<size_t>(y)];
    if (fresh_[tap.first] == 0 && fresh_[tap.second] == 0) continue;
    LitRow(scaled_.data() + tap.first * width, scaled_.data() + tap.second * width, tap.weight,
           tap.gain, out + static_cast<ptrdiff_t>(y) * pitch, tables_.width);
    // A range's last is one past its end, so adjoining rows grow one range: rows 8, 9 and 12 give
    // 8 to 10 and 12 to 13.
    if (!changed_.empty() && changed_.back().last == y) {
      changed_.back().last = y + 1;
    } else {
      changed_.push_back({y, y + 1});
    }
  }
}

}  // namespace host
