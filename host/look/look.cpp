#include "host/look/look.h"
#include "host/look/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace host {

namespace {

// The soft edge between two pixels of a scan line, in picture pixels: the beam's spot and the
// DAC's rise time smear a change of colour over about this much of the line.
constexpr double kEdgeWidth = 0.4;
// The second harmonic of the line's light, which narrows the gap, reaches its full weight at
// this many screen pixels a line; it starts at 4, where the screen can first draw it.
constexpr double kNarrowGapFrom = 4.0;
constexpr double kNarrowGapFull = 6.0;
constexpr double kNarrowGap = 0.25;
// The rows of the output whose changes go to the display as one rectangle.
constexpr int kBandRows = 32;

// Each of a pixel's three channels lit by its line.
inline uint32_t LitPixel(uint32_t c, int gain) {
  return (c & 0xFF000000u) |
         static_cast<uint32_t>(Lit(static_cast<int>(c >> 16 & 0xFF), gain)) << 16 |
         static_cast<uint32_t>(Lit(static_cast<int>(c >> 8 & 0xFF), gain)) << 8 |
         static_cast<uint32_t>(Lit(static_cast<int>(c & 0xFF), gain));
}

// Output pixel i of `outputs` across `size` picture pixels, with edges `edge` picture pixels
// wide: where its centre falls in its picture pixel, 0 to 1; near an edge the neighbour across
// it weighs in, half at the edge itself.
LookTap SoftTap(int i, int outputs, int size, double edge) {
  const double u = (i + 0.5) * size / outputs;
  const int pixel = std::clamp(static_cast<int>(std::floor(u)), 0, size - 1);
  const double t = u - pixel;
  // Centres that fall on an edge's end exactly are outside it.
  const double half = edge / 2 - 1e-9;
  LookTap tap;
  tap.first = tap.second = static_cast<uint16_t>(pixel);
  if (t < half && pixel > 0) {
    tap.first = static_cast<uint16_t>(pixel - 1);
    tap.weight = static_cast<uint16_t>(std::lround(256 * (0.5 + t / edge)));
  } else if (t > 1 - half && pixel + 1 < size) {
    tap.second = static_cast<uint16_t>(pixel + 1);
    tap.weight = static_cast<uint16_t>(std::lround(256 * (0.5 - (1 - t) / edge)));
  }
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

Look LookDrawn(Look chosen, int height) {
  return chosen != Look::kSharp && LinesShow(height) ? Look::kVga : Look::kSharp;
}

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
    tap.weight =
        tap.first == tap.second ? 0 : static_cast<uint16_t>(std::lround((at - left) * 256.0));
    if (tap.weight == 0) tap.second = tap.first;
  }
  return taps;
}

LookTables SharpTables(int width, int height, int factorX, int factorY) {
  return {width, height, SharpTaps(width, kPictureWidth, factorX),
          SharpTaps(height, kPictureHeight, factorY)};
}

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
    tables.columns[static_cast<size_t>(x)] = SoftTap(x, tables.width, kPictureWidth, kEdgeWidth);
  }
  tables.rows.resize(static_cast<size_t>(tables.height));
  const double pixelsPerLine = static_cast<double>(tables.height) / kPictureHeight;
  for (int y = 0; y < tables.height; ++y) {
    // A row that a scan line's end crosses shows both lines, each by its share, so that
    // every line has its whole height's worth of rows.
    LookTap& tap = tables.rows[static_cast<size_t>(y)];
    tap = SoftTap(y, tables.height, kPictureHeight, 1 / pixelsPerLine);
    const double v = (y + 0.5) * kPictureHeight / tables.height;
    tap.gain =
        static_cast<int16_t>(std::lround(128 * VgaLineProfile(v - std::floor(v), pixelsPerLine)));
  }
  return tables;
}

LookTables LookTablesFor(Look chosen, int width, int height, int factorX, int factorY) {
  return LookDrawn(chosen, height) == Look::kVga ? VgaTables(width, height)
                                                 : SharpTables(width, height, factorX, factorY);
}

void DrawLookColours(const LookTables& tables, const uint32_t* picture, uint32_t* out,
                     ptrdiff_t pitch) {
  for (int y = 0; y < tables.height; ++y) {
    const LookTap& row = tables.rows[static_cast<size_t>(y)];
    const uint32_t* top = picture + static_cast<ptrdiff_t>(row.first) * kPictureWidth;
    const uint32_t* bottom = picture + static_cast<ptrdiff_t>(row.second) * kPictureWidth;
    const auto lit = [&](uint32_t colour) { return LitPixel(colour, row.gain); };
    uint32_t* line = out + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < tables.width; ++x) {
      const LookTap& column = tables.columns[static_cast<size_t>(x)];
      const uint32_t upper = Mix(lit(top[column.first]), lit(top[column.second]), column.weight);
      const uint32_t lower =
          Mix(lit(bottom[column.first]), lit(bottom[column.second]), column.weight);
      line[x] = Mix(upper, lower, row.weight);
    }
  }
}

void DrawLook(const LookTables& tables, const uint8_t* picture, const uint32_t colours[256],
              uint32_t* out, ptrdiff_t pitch) {
  std::vector<uint32_t> coloured(static_cast<size_t>(kPictureWidth) * kPictureHeight);
  for (size_t i = 0; i < coloured.size(); ++i) coloured[i] = colours[picture[i]];
  DrawLookColours(tables, coloured.data(), out, pitch);
}

void VgaScaler::Configure(int width, int height) {
  tables_ = VgaTables(width, height);
  gains_.clear();
  gainOf_.assign(static_cast<size_t>(tables_.height), 0);
  for (int y = 0; y < tables_.height; ++y) {
    const int16_t gain = tables_.rows[static_cast<size_t>(y)].gain;
    auto at = std::find(gains_.begin(), gains_.end(), gain);
    if (at == gains_.end()) at = gains_.insert(gains_.end(), gain);
    gainOf_[static_cast<size_t>(y)] = static_cast<uint16_t>(at - gains_.begin());
  }
  lit_.assign(gains_.size() * 256, 0);
  rows_.assign(2 * static_cast<size_t>(tables_.width), 0);
  // Per picture column, the first output column that shows it and the one after its last.
  outFrom_.assign(kPictureWidth, tables_.width);
  outTo_.assign(kPictureWidth, 0);
  for (int x = 0; x < tables_.width; ++x) {
    for (const uint16_t c : {tables_.columns[static_cast<size_t>(x)].first,
                             tables_.columns[static_cast<size_t>(x)].second}) {
      outFrom_[c] = std::min(outFrom_[c], x);
      outTo_[c] = std::max(outTo_[c], x + 1);
    }
  }
  span_.assign(kPictureHeight, {});
  // A row whose taps are those of one a little above it (the rows of a line mirrored about its
  // centre) is a copy of it.
  copyOf_.assign(static_cast<size_t>(tables_.height), -1);
  const int reach = 2 * (tables_.height / kPictureHeight + 1);
  for (int y = 0; y < tables_.height; ++y) {
    const LookTap& tap = tables_.rows[static_cast<size_t>(y)];
    for (int above = std::max(0, y - reach); above < y; ++above) {
      const LookTap& other = tables_.rows[static_cast<size_t>(above)];
      if (other.first == tap.first && other.second == tap.second && other.weight == tap.weight &&
          other.gain == tap.gain) {
        copyOf_[static_cast<size_t>(y)] =
            copyOf_[static_cast<size_t>(above)] >= 0 ? copyOf_[static_cast<size_t>(above)] : above;
        break;
      }
    }
  }
  // Per picture column, the first output column whose taps reach past it.
  pastColumn_.assign(kPictureWidth, tables_.width);
  for (int x = tables_.width - 1; x >= 0; --x) {
    const int second = tables_.columns[static_cast<size_t>(x)].second;
    for (int c = 0; c < second; ++c) pastColumn_[static_cast<size_t>(c)] = x;
  }
  pairOf_.assign(static_cast<size_t>(tables_.height), -1);
  for (int y = 0; y < tables_.height; ++y) {
    const LookTap& tap = tables_.rows[static_cast<size_t>(y)];
    if (tap.weight != 0 || copyOf_[static_cast<size_t>(y)] != -1 ||
        pairOf_[static_cast<size_t>(y)] != -1) {
      continue;
    }
    for (int below = y + 1; below < tables_.height; ++below) {
      const LookTap& other = tables_.rows[static_cast<size_t>(below)];
      if (other.first != tap.first || other.second != tap.second) break;
      if (other.weight == 0 && copyOf_[static_cast<size_t>(below)] == -1 &&
          pairOf_[static_cast<size_t>(below)] == -1) {
        pairOf_[static_cast<size_t>(y)] = below;
        pairOf_[static_cast<size_t>(below)] = kPairedBelow;
        break;
      }
    }
  }
  lastPicture_.assign(static_cast<size_t>(kPictureWidth) * kPictureHeight, 0);
  lastColours_.assign(256, 0);
  drawn_ = false;
}

void VgaScaler::ScaleRow(const uint8_t* row, const uint32_t* lit, int begin, int end,
                         uint32_t* out) const {
  for (int x = begin; x < end;) {
    const LookTap& tap = tables_.columns[static_cast<size_t>(x)];
    const uint8_t a = row[tap.first];
    if (const uint8_t b = row[tap.second]; a != b) {
      out[x++] = Mix(lit[a], lit[b], tap.weight);
      continue;
    }
    // A run of picture pixels of one colour, filled once (see ScaleTwoRows).
    int last = tap.second;
    while (last + 1 < kPictureWidth && row[last + 1] == a) ++last;
    const int stop = std::min(end, pastColumn_[static_cast<size_t>(last)]);
    std::fill(out + x, out + stop, lit[a]);
    x = stop;
  }
}

void VgaScaler::ScaleTwoRows(const uint8_t* row, const uint32_t* litA, const uint32_t* litB,
                             int begin, int end, uint32_t* outA, uint32_t* outB) const {
  for (int x = begin; x < end;) {
    const LookTap& tap = tables_.columns[static_cast<size_t>(x)];
    const uint8_t a = row[tap.first];
    if (const uint8_t b = row[tap.second]; a != b) {
      outA[x] = Mix(litA[a], litA[b], tap.weight);
      outB[x] = Mix(litB[a], litB[b], tap.weight);
      ++x;
      continue;
    }
    // A run of picture pixels of one colour: every output column whose taps stay in it shows
    // that colour lit, as the mix of a colour with itself is that colour.
    int last = tap.second;
    while (last + 1 < kPictureWidth && row[last + 1] == a) ++last;
    const int stop = std::min(end, pastColumn_[static_cast<size_t>(last)]);
    const uint32_t valueA = litA[a];
    const uint32_t valueB = litB[a];
    for (; x < stop; ++x) {
      outA[x] = valueA;
      outB[x] = valueB;
    }
  }
}

void VgaScaler::Draw(const uint8_t* picture, const uint32_t colours[256], uint32_t* out,
                     ptrdiff_t pitch) {
  // The colours that changed: only the lines that show them are drawn again for them.
  std::array<bool, 256> recoloured{};
  bool anyRecoloured = false;
  for (size_t i = 0; i < 256; ++i) {
    recoloured[i] = !drawn_ || colours[i] != lastColours_[i];
    if (!recoloured[i]) continue;
    anyRecoloured = true;
    lastColours_[i] = colours[i];
    // The colour lit as each of the rows' gains lights it.
    for (size_t g = 0; g < gains_.size(); ++g) lit_[g * 256 + i] = LitPixel(colours[i], gains_[g]);
  }
  // Per picture row, the columns [first, last] that changed; first > last where none did.
  for (int line = 0; line < kPictureHeight; ++line) {
    const uint8_t* row = picture + static_cast<ptrdiff_t>(line) * kPictureWidth;
    uint8_t* last = lastPicture_.data() + static_cast<ptrdiff_t>(line) * kPictureWidth;
    int first = kPictureWidth;
    int final = -1;
    if (!drawn_) {
      first = 0;
      final = kPictureWidth - 1;
    } else if (anyRecoloured) {
      for (int x = 0; x < kPictureWidth; ++x) {
        if (row[x] != last[x] || recoloured[row[x]]) {
          first = std::min(first, x);
          final = x;
        }
      }
    } else if (std::memcmp(row, last, kPictureWidth) != 0) {
      first = 0;
      while (row[first] == last[first]) ++first;
      final = kPictureWidth - 1;
      while (row[final] == last[final]) --final;
    }
    span_[static_cast<size_t>(line)] = {first, final};
    if (final >= first)
      std::memcpy(last + first, row + first, static_cast<size_t>(final - first + 1));
  }
  drawn_ = true;
  changed_.clear();
  for (int y = 0; y < tables_.height; ++y) {
    const LookTap& tap = tables_.rows[static_cast<size_t>(y)];
    const Span a = span_[tap.first];
    const Span b = span_[tap.second];
    const int first = std::min(a.first, b.first);
    const int final = std::max(a.last, b.last);
    if (final < first) continue;
    // The output columns that show the changed picture columns, or blend with them.
    const int begin = outFrom_[static_cast<size_t>(std::max(0, first - 1))];
    const int end = outTo_[static_cast<size_t>(std::min(kPictureWidth - 1, final + 1))];
    const uint32_t* lit = lit_.data() + gainOf_[static_cast<size_t>(y)] * 256;
    uint32_t* to = out + static_cast<ptrdiff_t>(y) * pitch;
    const uint8_t* upper = picture + static_cast<ptrdiff_t>(tap.first) * kPictureWidth;
    if (const int copy = copyOf_[static_cast<size_t>(y)]; copy >= 0) {
      std::memcpy(to + begin, out + static_cast<ptrdiff_t>(copy) * pitch + begin,
                  static_cast<size_t>(end - begin) * sizeof(uint32_t));
    } else if (const int pair = pairOf_[static_cast<size_t>(y)]; pair >= 0) {
      // Two rows of the line in one pass; the one below is then done.
      ScaleTwoRows(upper, lit, lit_.data() + gainOf_[static_cast<size_t>(pair)] * 256, begin, end,
                   to, out + static_cast<ptrdiff_t>(pair) * pitch);
    } else if (pair == kPairedBelow) {
      // Scaled with the row above it that it pairs with.
    } else if (tap.weight == 0) {
      ScaleRow(upper, lit, begin, end, to);
    } else {
      // A row across a scan line's end: both lines, mixed.
      const size_t width = static_cast<size_t>(tables_.width);
      ScaleRow(upper, lit, begin, end, rows_.data());
      ScaleRow(picture + static_cast<ptrdiff_t>(tap.second) * kPictureWidth, lit, begin, end,
               rows_.data() + width);
      for (int x = begin; x < end; ++x) {
        to[x] =
            Mix(rows_[static_cast<size_t>(x)], rows_[width + static_cast<size_t>(x)], tap.weight);
      }
    }
    // What goes to the display is gathered in bands of rows: a rectangle costs more to send
    // than the unchanged pixels it takes along.
    if (!changed_.empty() && changed_.back().y / kBandRows == y / kBandRows) {
      Area& band = changed_.back();
      const int right = std::max(band.x + band.width, end);
      band.x = std::min(band.x, begin);
      band.width = right - band.x;
      band.height = y + 1 - band.y;
    } else {
      changed_.push_back({begin, y, end - begin, 1});
    }
  }
}

}  // namespace host
