#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/look/look.h"
#include "host/look/picture.h"
#include "host/look/sharp_layout.h"

namespace host {

// The sharp scaler on the CPU, for displays without graphics acceleration: the same picture a
// GPU gives by sampling the picture enlarged by whole factors (nearest) and smoothing it down
// to the window (linear, at pixel centres), computed from per-column and per-row tables. Each
// screen pixel is one picture pixel's colour, or a blend of two neighbours along an edge. It
// works in two passes: each picture row scaled across (kept between Draws and brought up to
// date where it changed), then each output row copied or blended from one or two of those.
class SharpScaler {
 public:
  // For a picture drawn at layout.width x layout.height with the layout's whole factors.
  void Configure(const SharpLayout& layout);

  // Draws the 320 x 400 palette indices through `colours` into `out`, the first pixel of the
  // picture's rectangle, rows `pitch` pixels apart. Only the pixels that differ from what the
  // last Draw left there are written (all of them after Configure or Invalidate, or when most
  // colours are new), since the CPU's time goes into them; Changed() then lists where they are.
  void Draw(const uint8_t* picture, const uint32_t colours[256], uint32_t* out, ptrdiff_t pitch);
  // What `out` holds is no longer the last Draw's.
  void Invalidate() { drawn_ = false; }

  // Rectangles of the output written by the last Draw, top to bottom, not overlapping.
  using Area = OutputArea;
  const std::vector<Area>& Changed() const { return changed_; }

  int Width() const { return static_cast<int>(width_); }
  int Height() const { return static_cast<int>(rows_.size()); }

 private:
  // An output pixel on an edge between two picture pixels: its column, the two picture columns
  // and the second one's weight of 256.
  struct Edge {
    uint16_t x;
    uint16_t first;
    uint16_t second;
    uint16_t weight;
  };
  // The output columns [x, x + count) that show picture column `column` alone.
  struct Solid {
    uint16_t x;
    uint16_t column;
    uint16_t count;
  };
  // Picture columns [first, last], or output columns [first, last), that changed.
  struct Run {
    int first;
    int last;
  };
  // Finds the runs of changed columns in each picture row.
  void FindChanges();
  // Whether picture rows `row` and `row + 1` are the same (the 200-row modes show each memory
  // row twice), asked once a Draw.
  bool SameAsNext(int row);
  // Picture row `row` scaled across for this Draw: its kept copy, brought up to date where it
  // changed, or, when most of it changed, a copy made anew that lasts for this Draw. Rows are
  // asked for in order, each output row's two one after the other.
  const uint32_t* RowFor(int row);
  // Picture row `row` scaled anew into the next of the rows that last for this Draw.
  const uint32_t* MakeFresh(int row);
  // The whole of picture row `row` scaled across, by whichever of the two ways suits it.
  void ScaleWhole(int row, uint32_t* out) const;
  // Output columns [begin, end) of picture row `row` scaled across, into the same columns of
  // out: each stretch of equal picture pixels is one fill, only the edges between different
  // colours are blended.
  void ScaleSpan(int row, int begin, int end, uint32_t* out) const;
  // The whole of picture row `row` scaled across, into out, which has room for kSlack more
  // pixels: each picture pixel's stretch by table, the edges four at a time. Quicker than
  // ScaleSpan for a row of few equal neighbours.
  void ScaleRow(int row, uint32_t* out) const;
  // Picture row `row` scaled across: output column x at [x].
  uint32_t* Scaled(int row) { return scaled_.data() + static_cast<size_t>(row) * stride_; }
  // The output columns that output row `y` redraws, from its two picture rows' changes.
  void OutputRuns(const LookTap& tap, bool single);
  // Output row y changed in lineRuns_.
  void AddChanged(int y);
  void FlushBand();
  const uint8_t* PictureRow(int row) const { return picture_ + static_cast<ptrdiff_t>(row) * 320; }

  std::vector<LookTap> rows_;
  std::vector<LookTap> columns_;
  // The output columns that use picture column c or any after it begin at outFrom_[c], those
  // that use c or any before it end at outUpTo_[c] (taps only ever move right); outFrom_ has
  // one more, the width.
  std::vector<int> outFrom_;
  std::vector<int> outUpTo_;
  std::vector<Edge> blends_;   // the output columns that blend, left to right
  std::vector<Solid> solids_;  // the other output columns, in stretches left to right
  // Per four edges, the weights of the first two and of the last two, each in four 16-bit
  // lanes, for blending four at a time.
  struct alignas(16) Lanes {
    int16_t weight[8];
  };
  std::vector<Lanes> edgeWeights_;
  size_t width_ = 0;
  const uint8_t* picture_ = nullptr;
  const uint32_t* colours_ = nullptr;
  // Every picture row scaled across, stride_ pixels apart, where kept_ says it is up to date.
  std::vector<uint32_t> scaled_;
  size_t stride_ = 0;
  std::vector<uint8_t> kept_;
  // The few rows made anew in this Draw, used in turn.
  std::vector<uint32_t> fresh_;
  int nextFresh_ = 0;
  // Per picture row, the Draw that last asked for it and where its scaled pixels were then.
  uint64_t draws_ = 0;
  std::vector<uint64_t> askedIn_;
  std::vector<const uint32_t*> rowAt_;
  std::vector<int8_t> sameAsNext_;  // per row: -1 not yet known, else 0 or 1

  // The last Draw's input, to find what changed.
  bool drawn_ = false;
  bool all_ = false;         // this Draw redraws everything
  bool recoloured_ = false;  // some colours are new, marked in recolour_
  std::array<uint8_t, 256> recolour_{};
  std::vector<uint8_t> lastPicture_;
  std::vector<uint32_t> lastColours_;
  std::vector<Run> changes_;          // picture column runs, row after row
  std::vector<uint32_t> rowChanges_;  // per picture row, where its runs begin in changes_; one more
  std::vector<Run> lineRuns_;         // output column runs of the output row being drawn
  std::vector<Run> bandRuns_;         // the output columns changed in the band of rows being drawn
  std::vector<Run> sendRuns_;
  int bandFirst_ = 0;  // the band's first and last changed output rows
  int bandLast_ = 0;
  size_t lastBandRects_ = 0;  // the rectangles the band before sent, last in changed_
  std::vector<Area> changed_;
};

}  // namespace host
