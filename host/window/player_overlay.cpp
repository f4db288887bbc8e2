/*
 * Works out what lies over the picture at a given time from two stored times, the pointer's last
 * stir and the last message, so nothing has to be switched off when its time is up. Layout must
 * come first: without a size, Layers returns nothing. Layers and NextChange both ask BarShown and
 * MessageOpacity, so the times given for drawing again agree with what is drawn.
 */
#include "host/window/player_overlay.h"

#include <algorithm>

namespace host {

namespace {

constexpr uint32_t kBox = 0xC0000000u;
constexpr uint32_t kWords = 0xFFFFFFFFu;
// About 30 steps a second while a message fades.
constexpr int64_t kFadeStep = 33'000'000;

}  // namespace

void PlayerOverlay::Layout(int width, int height, const SharpLayout& picture) {
  width_ = width;
  height_ = height;
  picture_ = picture;
  bar_.Layout(width, height, picture);
}

bool PlayerOverlay::BarShown(int64_t now) const {
  return dragging_ || (stirred_ != 0 && now - stirred_ < kBarStays);
}

void PlayerOverlay::Say(std::string text, int64_t now) {
  message_ = std::move(text);
  said_ = now;
}

// Full for the first 1.5 s, then straight down to 0 over 400 ms: at an age of 1.7 s, 255 * 200 /
// 400 gives 127.
int PlayerOverlay::MessageOpacity(int64_t now) const {
  if (message_.empty() || said_ == 0) return 0;
  const int64_t age = now - said_;
  if (age < kMessageStays) return 255;
  if (age >= kMessageStays + kMessageFades) return 0;
  return static_cast<int>(255 * (kMessageStays + kMessageFades - age) / kMessageFades);
}

std::vector<OverlayLayer> PlayerOverlay::Layers(int64_t now, const BarState& state) const {
  std::vector<OverlayLayer> layers;
  if (width_ <= 0 || height_ <= 0) return layers;
  const int u = bar_.Unit();
  // Over the picture's top, or the window's where the picture fills it.
  const int top = std::max(picture_.y, 0) + 6 * u;
  if (state.paused && !dragging_) {
    // Two bars in the picture's top right corner.
    const int size = 24 * u;
    OverlayLayer sign(std::min(picture_.x + picture_.width, width_) - size - 6 * u, top, size,
                      size);
    sign.Fill(0, 0, size, size, kBox);
    sign.Fill(6 * u, 5 * u, 4 * u, size - 10 * u, kWords);
    sign.Fill(size - 10 * u, 5 * u, 4 * u, size - 10 * u, kWords);
    layers.push_back(std::move(sign));
  }
  if (const int opacity = MessageOpacity(now); opacity > 0) {
    const int scale = u + 1;
    const int pad = 4 * u;
    // Keeps one pad inside the box and one outside it on either side, in a window at least four
    // pads wide.
    const int textWidth = std::min(TextWidth(message_, scale), std::max(0, width_ - 4 * pad));
    const int boxWidth = textWidth + 2 * pad;
    const int boxHeight = 8 * scale + 2 * pad;
    OverlayLayer box((width_ - boxWidth) / 2, top, boxWidth, boxHeight);
    box.Fill(0, 0, boxWidth, boxHeight, Faded(kBox, opacity));
    box.Text(pad, pad, scale, message_, Faded(kWords, opacity), pad + textWidth);
    layers.push_back(std::move(box));
  }
  if (BarShown(now)) layers.push_back(bar_.Draw(state, hover_));
  return layers;
}

int64_t PlayerOverlay::NextChange(int64_t now) const {
  int64_t next = 0;
  const auto consider = [&next](int64_t at) {
    if (at > 0 && (next == 0 || at < next)) next = at;
  };
  if (!dragging_ && BarShown(now)) consider(stirred_ + kBarStays);
  if (MessageOpacity(now) > 0) {
    const int64_t fadeFrom = said_ + kMessageStays;
    // One wake at the fade's start, then one each step; the last is cut to the fade's end, so the
    // message goes on time.
    consider(now < fadeFrom ? fadeFrom : std::min(now + kFadeStep, fadeFrom + kMessageFades));
  }
  return next;
}

}  // namespace host
