#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/window/sharp_layout.h"

namespace host {

// The sharp scaler on the CPU, for displays without graphics acceleration: the same picture a
// GPU gives by sampling the picture enlarged by whole factors (nearest) and smoothing it down
// to the window (linear, at pixel centres), computed from per-column and per-row tables. Each
// screen pixel is one picture pixel's colour, or a blend of two neighbours along an edge.
class SharpScaler {
 public:
  // For a picture drawn at layout.width x layout.height with the layout's whole factors.
  void Configure(const SharpLayout& layout);

  // Draws the 320 x 400 palette indices through `colours` into `out`, the first pixel of the
  // picture's rectangle, rows `pitch` pixels apart. Only the pixels that differ from what the
  // last Draw left there are written (all of them after Configure or Invalidate), since the
  // CPU's time goes into them; Changed() then lists where they are.
  void Draw(const uint8_t* picture, const uint32_t colours[256], uint32_t* out, ptrdiff_t pitch);
  // What `out` holds is no longer the last Draw's.
  void Invalidate() { drawn_ = false; }

  // Rectangles of the output written by the last Draw, top to bottom, not overlapping.
  struct Area {
    int x;
    int y;
    int width;
    int height;
  };
  const std::vector<Area>& Changed() const { return changed_; }

  int Width() const { return static_cast<int>(width_); }
  int Height() const { return static_cast<int>(rows_.size()); }

 private:
  // The two picture pixels an output pixel is made of, and the second one's weight of 256.
  struct Tap {
    uint16_t first;
    uint16_t second;
    uint32_t weight;
  };
  // A stretch of one row's output: `count` pixels of picture pixel `first` alone, or (count 0)
  // one pixel blending `first` and `second`.
  struct Span {
    uint16_t first;
    uint16_t second;
    uint16_t count;
    uint16_t weight;
  };
  // Picture columns [first, last] that changed in a row; none is {320, -1}, so that the
  // smallest first and the largest last of two rows cover both.
  struct Columns {
    int first;
    int last;
  };
  static std::vector<Tap> Taps(int outputs, int pictureSize, int factor);
  // The picture row `row` scaled across, from a cache of two; `keep` is the other row in use.
  const uint32_t* ScaledRow(int row, int keep);
  // Output columns [begin, end) of picture row `row` scaled across, into out.
  void ScalePart(int row, int begin, int end, uint32_t* out) const;
  void AddChanged(int y, int begin, int end);
  const uint8_t* PictureRow(int row) const { return picture_ + static_cast<ptrdiff_t>(row) * 320; }

  std::vector<Tap> rows_;
  std::vector<Tap> columns_;
  std::vector<Span> spans_;  // across a row, the same as columns_ in runs
  // The output columns that use picture column c or any after it begin at outFrom_[c], those
  // that use c or any before it end at outUpTo_[c] (taps only ever move right).
  std::vector<int> outFrom_;
  std::vector<int> outUpTo_;
  std::vector<uint32_t> partA_;
  std::vector<uint32_t> partB_;
  size_t width_ = 0;
  const uint8_t* picture_ = nullptr;
  const uint32_t* colours_ = nullptr;
  std::vector<uint32_t> cache_[2];
  int cachedRow_[2] = {-1, -1};

  // The last Draw's input, to find what changed.
  bool drawn_ = false;
  std::vector<uint8_t> lastPicture_;
  std::vector<uint32_t> lastColours_;
  std::vector<Columns> rowChanged_;  // per picture row, in this Draw
  std::vector<Area> changed_;
};

}  // namespace host
