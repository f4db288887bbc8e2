#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/look/picture.h"

namespace host {

// How the 320 x 400 picture is drawn on a screen. `sharp`: even, sharp pixels. `vga`: as a
// 31 kHz VGA tube draws a 400-line mode: each scan line a line of light that falls off towards a
// fine gap before the next, each pixel's edges a little soft from the beam and the DAC's
// bandwidth; bright lines widen and fill the gap, as the beam's spot grows with its current.
// `auto`: vga where the screen shows the lines (3 or more screen pixels a scan line), else sharp.
enum class Look { kAuto, kSharp, kVga };

std::optional<Look> LookNamed(std::string_view name);
const char* LookName(Look look);
// auto, sharp, vga, auto, ...
Look NextLook(Look look);

// Screen pixels a scan line needs for the lines to show without beats.
inline constexpr int kLinesFromPixels = 3;
// Whether a picture drawn `height` pixels high shows the lines.
constexpr bool LinesShow(int height) { return height >= kLinesFromPixels * 400; }
// The look drawn at that height: vga only where the lines show.
Look LookDrawn(Look chosen, int height);

// A look, for a picture drawn width x height: one tap per output column and per output row.
// Every output pixel is
//   Mix(Mix(L[r.first][c.first], L[r.first][c.second], c.weight),
//       Mix(L[r.second][c.first], L[r.second][c.second], c.weight), r.weight)
// channel by channel, where L is each picture pixel's colour lit by the row's place in its scan
// line, Lit(colour, r.gain), and Mix(a, b, w) = (a (256 - w) + b w) >> 8: the pixels of its
// one or two scan lines lit, mixed across, and the two lines mixed. The CPU, the GPU's shader, the
// page's WebGL and the video draw from these tables with this arithmetic, and nothing else of the
// look.
struct LookTap {
  uint16_t first = 0;
  uint16_t second = 0;
  uint16_t weight = 0;  // of `second`, of 256
  int16_t gain = 0;     // rows only: the line's light here, -128 (the gap) to 128, of 128
};

struct LookTables {
  int width = 0;
  int height = 0;
  std::vector<LookTap> columns;
  std::vector<LookTap> rows;
};

// The sharp look's taps along one axis: `outputs` pixels from `pictureSize` picture pixels
// enlarged `factor` times (nearest), sampled linearly at each output pixel's centre.
std::vector<LookTap> SharpTaps(int outputs, int pictureSize, int factor);
LookTables SharpTables(int width, int height, int factorX, int factorY);
// The vga look's tables (meant for heights where the lines show).
LookTables VgaTables(int width, int height);
// The tables of the look drawn for a picture drawn width x height (with the sharp layout's whole
// factors, for the sharp look).
LookTables LookTablesFor(Look chosen, int width, int height, int factorX, int factorY);

// How a scan line lights a channel's value c (0 to 255) at a point of it with `gain`: the
// line's swing there is min(3c / 8, 265 - c) (the dim lines thin, the bright ones wider, so the
// line's mean stays c and only the brightest lose a little to the tube's limit), times gain.
inline constexpr int kLitSwingOf256 = 96;
inline constexpr int kLitCeiling = 265;
constexpr int Lit(int c, int gain) {
  const int half = c * kLitSwingOf256 >> 8;
  const int swing = half < kLitCeiling - c ? half : kLitCeiling - c;
  const int v = c + ((gain * swing + 64 + 32768) >> 7) - 256;
  return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The vga line's light at f (0 to 1 across the scan line, 0.5 its centre), for a screen of
// `pixelsPerLine` pixels a scan line: -1 at the gap to about 1, its mean over the line 0. A
// cosine, with a second harmonic that narrows the gap where the screen is fine enough to show
// it; so the pattern follows the scan lines exactly, whatever the size.
double VgaLineProfile(double f, double pixelsPerLine);

// The reference drawing of any tables: the 320 x 400 palette indices through `colours`
// (0xAARRGGBB, or any order of the three channels with the fourth byte kept from the first
// tap's colour) into out, rows `pitch` pixels apart.
void DrawLook(const LookTables& tables, const uint8_t* picture, const uint32_t colours[256],
              uint32_t* out, ptrdiff_t pitch);
// The same from the picture's 320 x 400 colours.
void DrawLookColours(const LookTables& tables, const uint32_t* picture, uint32_t* out,
                     ptrdiff_t pitch);

// The vga look on the CPU, drawn only where the picture or the palette changed since the last
// Draw: the palette lit once for each of the rows' few gains, each output row scaled across
// from its line with that palette (two rows of a line that differ only in their light in one
// pass), a row that mirrors one above it copied.
class VgaScaler {
 public:
  void Configure(int width, int height);
  void Draw(const uint8_t* picture, const uint32_t colours[256], uint32_t* out, ptrdiff_t pitch);
  void Invalidate() { drawn_ = false; }
  // The rectangles of the output that the last Draw wrote, top to bottom.
  using Area = OutputArea;
  const std::vector<Area>& Changed() const { return changed_; }
  int Width() const { return tables_.width; }
  int Height() const { return tables_.height; }

 private:
  // Output columns [begin, end) of a picture row scaled across with a lit palette: a run of
  // equal picture pixels one fill, the edges between unequal ones mixed.
  void ScaleRow(const uint8_t* row, const uint32_t* lit, int begin, int end, uint32_t* out) const;
  // The same for two output rows of one line at once, each with its own lit palette.
  void ScaleTwoRows(const uint8_t* row, const uint32_t* litA, const uint32_t* litB, int begin,
                    int end, uint32_t* outA, uint32_t* outB) const;

  LookTables tables_;
  std::vector<int16_t> gains_;    // the rows' gains, each once
  std::vector<uint16_t> gainOf_;  // per output row, its gain's place in gains_
  std::vector<uint32_t> lit_;     // per gain, the palette lit by it
  std::vector<uint32_t> rows_;    // two scaled rows, for a row that mixes two lines
  std::vector<int> outFrom_;      // per picture column, the output columns that show it
  std::vector<int> outTo_;
  struct Span {
    int first;
    int last;
  };
  std::vector<Span> span_;   // per picture row, the columns changed since the last Draw
  std::vector<int> copyOf_;  // per output row, the row above it that it copies, or -1
  // Per output row, a row below it of the same line, unmixed, not a copy, with another gain,
  // that is scaled in the same pass as it; or -1. Such a row is then marked kPairedBelow.
  static constexpr int kPairedBelow = -2;
  std::vector<int> pairOf_;
  std::vector<int> pastColumn_;  // per picture column, the first output column past it
  std::vector<uint8_t> lastPicture_;
  std::vector<uint32_t> lastColours_;
  bool drawn_ = false;
  std::vector<Area> changed_;
};

}  // namespace host
