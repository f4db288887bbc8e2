#pragma once

#include <cstdint>
#include <string>

#include "host/look/sharp_layout.h"
#include "host/window/overlay_layer.h"

namespace host {

// What the bar shows.
struct BarState {
  uint64_t frame = 1;  // the position: the frame on screen, or under the pointer in a drag
  bool paused = false;
  std::string look;  // the look's word: "auto", "sharp", "vga"
};

// The window's player bar, as the page's: the chapter strip (each chapter's name over its part,
// the part played filled, a mark at the position), and under it the pause button, the position
// (chapter, time, frame), the look and full screen. It stands in the black below the picture
// where there is room, else over the picture's foot, as wide as the picture. Its sizes grow with
// the window: one unit is a pixel of the font up to 540 rows, two up to 1080, and so on.
class PlayerBar {
 public:
  enum class Part { kNone, kStrip, kPause, kLook, kFullScreen };

  // For an output of width x height with the picture where `picture` says.
  void Layout(int width, int height, const SharpLayout& picture);

  // The part at output pixel (x, y); kNone outside the bar (and on the bar's background).
  Part At(int x, int y) const;
  bool Contains(int x, int y) const;
  // The frame under output column x along the strip (to the first or the last beyond its ends):
  // a name drawn there takes no tap, the frame under it does.
  uint64_t FrameAt(int x) const;
  // The output column of frame `frame`'s place on the strip.
  int XOf(uint64_t frame) const;

  OverlayLayer Draw(const BarState& state, Part hover) const;

  int Unit() const { return unit_; }
  int X() const { return x_; }
  int Y() const { return y_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  struct Box {
    int x = 0, y = 0, width = 0, height = 0;  // in the bar's own coordinates
    bool Has(int px, int py) const {
      return px >= x && px < x + width && py >= y && py < y + height;
    }
  };

  int unit_ = 1;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  Box strip_, pause_, look_, fullScreen_, position_;
};

}  // namespace host
