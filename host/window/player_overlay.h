#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/look/sharp_layout.h"
#include "host/window/overlay_layer.h"
#include "host/window/player_bar.h"

namespace host {

// What the window draws over the picture, by the time (monotonic nanoseconds): the player's bar
// while the pointer moves and for 2 s after it stands still (and all through a drag), a short
// message that stays 1.5 s and then fades, and the paused sign while the show is paused.
class PlayerOverlay {
 public:
  static constexpr int64_t kBarStays = 2'000'000'000;
  static constexpr int64_t kMessageStays = 1'500'000'000;
  static constexpr int64_t kMessageFades = 400'000'000;

  void Layout(int width, int height, const SharpLayout& picture);
  const PlayerBar& Bar() const { return bar_; }

  // The pointer moved, or pressed.
  void Stir(int64_t now) { stirred_ = now; }
  // The bar stays while the pointer drags along the strip.
  void SetDragging(bool dragging) { dragging_ = dragging; }
  bool Dragging() const { return dragging_; }
  void SetHover(PlayerBar::Part part) { hover_ = part; }
  bool BarShown(int64_t now) const;
  // A message, in place of the one before.
  void Say(std::string text, int64_t now);

  std::vector<OverlayLayer> Layers(int64_t now, const BarState& state) const;
  // When the layers change next by the time alone (the bar goes, a message fades); 0 for never.
  int64_t NextChange(int64_t now) const;

 private:
  // The message's opacity of 255 at `now`; 0 when it is gone.
  int MessageOpacity(int64_t now) const;

  PlayerBar bar_;
  int width_ = 0;
  int height_ = 0;
  SharpLayout picture_{};
  int64_t stirred_ = 0;  // 0: never
  bool dragging_ = false;
  PlayerBar::Part hover_ = PlayerBar::Part::kNone;
  std::string message_;
  int64_t said_ = 0;
};

}  // namespace host
