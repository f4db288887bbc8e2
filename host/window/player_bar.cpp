/*
 * Places and paints the player's bar, and translates between mouse positions, its parts and the
 * show's frames. Layout must run first and again when the output or picture changes, since all the
 * other methods work from the rectangles it stores. Those rectangles are relative to the bar's own
 * corner, while At, FrameAt and XOf speak in output coordinates and add or take off x_ and y_.
 * Draw builds a fresh layer on each call and changes nothing in the bar.
 */
#include "host/window/player_bar.h"

#include <algorithm>

#include "host/player/chapters.h"

namespace host {

namespace {

constexpr uint32_t kBackground = 0xC0000000u;  // three quarters black, the page's
constexpr uint32_t kStrip = 0xFF222222u;
constexpr uint32_t kPlayed = 0xFF334455u;
constexpr uint32_t kBoundary = 0xFF666666u;
constexpr uint32_t kName = 0xFFAAAAAAu;
constexpr uint32_t kNameHere = 0xFFFFFFFFu;
constexpr uint32_t kMark = 0xFFFFFFFFu;
constexpr uint32_t kButton = 0xFF333333u;
constexpr uint32_t kButtonHover = 0xFF555555u;
constexpr uint32_t kText = 0xFFCCCCCCu;

// In units: the padding, the strip's height, the controls' row.
constexpr int kPad = 3;
constexpr int kStripHeight = 14;
constexpr int kRowHeight = 12;
constexpr int kIconWidth = 18;

std::string LookLabel(const std::string& look) { return "look " + look; }

}  // namespace

void PlayerBar::Layout(int width, int height, const SharpLayout& picture) {
  // One unit is a whole number of pixels, so the font stays sharp: 1 up to a height of 1079, 2
  // from 1080.
  unit_ = std::max(1, height / 540);
  const int u = unit_;
  // 35 units in all: three paddings of 3, the strip's 14 and the row's 12, so 70 pixels at a
  // height of 1080.
  height_ = (kPad * 3 + kStripHeight + kRowHeight) * u;
  width_ = std::min(picture.width > 0 ? picture.width : width, width);
  x_ = std::clamp(picture.x, 0, std::max(0, width - width_));
  const int below = picture.y + picture.height;
  // Directly beneath the picture where the space there holds the bar, otherwise at the output's
  // bottom edge, over the picture. A picture filling 1080 rows leaves no space, so y_ is 1080 - 70
  // = 1010.
  y_ = height - below >= height_ ? below : std::max(0, height - height_);
  strip_ = {kPad * u, kPad * u, std::max(1, width_ - 2 * kPad * u), kStripHeight * u};
  const int row = (2 * kPad + kStripHeight) * u;
  pause_ = {kPad * u, row, kIconWidth * u, kRowHeight * u};
  fullScreen_ = {width_ - (kPad + kIconWidth) * u, row, kIconWidth * u, kRowHeight * u};
  // Measured for "sharp", the longest look name, so that the button keeps its size and place when
  // the look changes.
  const int lookWidth = TextWidth(LookLabel("sharp"), u) + 2 * kPad * u;
  look_ = {fullScreen_.x - kPad * u - lookWidth, row, lookWidth, kRowHeight * u};
  // Takes what is left between the pause and look buttons, down to nothing on a narrow bar.
  position_ = {pause_.x + pause_.width + kPad * u, row,
               std::max(0, look_.x - kPad * u - (pause_.x + pause_.width + kPad * u)),
               kRowHeight * u};
}

bool PlayerBar::Contains(int x, int y) const {
  return x >= x_ && x < x_ + width_ && y >= y_ && y < y_ + height_;
}

// kNone also comes back for the padding between the parts, so only Contains tells whether a point
// is off the bar. Where a narrow bar makes boxes overlap, the earlier test wins.
PlayerBar::Part PlayerBar::At(int x, int y) const {
  if (!Contains(x, y)) return Part::kNone;
  const int bx = x - x_;
  const int by = y - y_;
  if (strip_.Has(bx, by)) return Part::kStrip;
  if (pause_.Has(bx, by)) return Part::kPause;
  if (look_.Has(bx, by)) return Part::kLook;
  if (fullScreen_.Has(bx, by)) return Part::kFullScreen;
  return Part::kNone;
}

uint64_t PlayerBar::FrameAt(int x) const {
  // A position beyond either end counts as that end, giving frame 1 or kLastFrame.
  const int along = std::clamp(x - x_ - strip_.x, 0, std::max(0, strip_.width - 1));
  // With a single column, last below would be 0 and the division would fail.
  if (strip_.width <= 1) return 1;
  const uint64_t span = kLastFrame - 1;
  const auto last = static_cast<uint64_t>(strip_.width - 1);
  // Rounds to the nearest frame. With last at 100 and kLastFrame at 6739, column 50 gives 1 +
  // 336950 / 100 = 3370, and XOf(3370) leads back to column 50.
  return 1 + (static_cast<uint64_t>(along) * span + last / 2) / last;
}

int PlayerBar::XOf(uint64_t frame) const {
  // Must come before the subtraction below: frame is unsigned, and 0 - 1 would wrap to a huge
  // number.
  frame = std::clamp<uint64_t>(frame, 1, kLastFrame);
  const auto last = static_cast<uint64_t>(std::max(strip_.width - 1, 0));
  return x_ + strip_.x +
         static_cast<int>(((frame - 1) * last + (kLastFrame - 1) / 2) / (kLastFrame - 1));
}

// Later fills cover earlier ones, so the order counts: background, strip, played part, names, and
// the position mark over them.
OverlayLayer PlayerBar::Draw(const BarState& state, Part hover) const {
  const int u = unit_;
  OverlayLayer layer(x_, y_, width_, height_);
  layer.Fill(0, 0, width_, height_, kBackground);

  // The strip: what is played filled, each chapter's name over its part, the position marked.
  layer.Fill(strip_.x, strip_.y, strip_.width, strip_.height, kStrip);
  const int at = XOf(state.frame) - x_;
  layer.Fill(strip_.x, strip_.y, at - strip_.x, strip_.height, kPlayed);
  const size_t here = ChapterAt(state.frame);
  const int textY = strip_.y + (strip_.height - 8 * u) / 2;
  for (size_t i = 0; i < kChapterCount; ++i) {
    const int left = XOf(kChapters[i].first) - x_;
    // A chapter ends where the next begins; the last one runs to the strip's end.
    const int right =
        i + 1 < kChapterCount ? XOf(kChapters[i + 1].first) - x_ : strip_.x + strip_.width;
    if (i > 0) layer.Fill(left, strip_.y, u, strip_.height, kBoundary);
    const std::string name(kChapters[i].name);
    const int room = right - left - 2 * u;
    // Centres the name between one unit of margin on each side. A name too wide for its part
    // starts at the left margin and is cut at the right one.
    const int textX = left + u + std::max(0, (room - TextWidth(name, u)) / 2);
    layer.Text(textX, textY, u, name, i == here ? kNameHere : kName, right - u);
  }
  // Centred on the position, so at frame 1 its left half lies in the padding.
  layer.Fill(at - u, strip_.y, 2 * u, strip_.height, kMark);

  // The controls.
  const auto button = [&](const Box& box, Part part) {
    layer.Fill(box.x, box.y, box.width, box.height, hover == part ? kButtonHover : kButton);
  };
  button(pause_, Part::kPause);
  const int iconTop = pause_.y + 2 * u;
  const int iconHeight = pause_.height - 4 * u;
  if (state.paused) {
    layer.PlayTriangle(pause_.x + 6 * u, iconTop, 7 * u, iconHeight, kText);
  } else {
    // Bars at units 5 to 8 and 10 to 13 leave 5 free on either side of the 18-unit button.
    layer.Fill(pause_.x + 5 * u, iconTop, 3 * u, iconHeight, kText);
    layer.Fill(pause_.x + 10 * u, iconTop, 3 * u, iconHeight, kText);
  }
  const std::string position = std::string(kChapters[here].name) + "  " + ShowTime(state.frame) +
                               "  frame " + std::to_string(state.frame);
  const int rowText = pause_.y + (kRowHeight - 8) * u / 2;
  layer.Text(position_.x, rowText, u, position, kText, position_.x + position_.width);
  button(look_, Part::kLook);
  layer.Text(look_.x + kPad * u, rowText, u, LookLabel(state.look), kText, look_.x + look_.width);
  button(fullScreen_, Part::kFullScreen);
  // Four corners of a screen.
  const int fx = fullScreen_.x + 4 * u;
  const int fy = fullScreen_.y + 2 * u;
  const int fw = fullScreen_.width - 8 * u;
  const int fh = fullScreen_.height - 4 * u;
  // Strokes 3 units long and 1 thick at the corners of a 10 x 8 unit frame, the level ones here
  // and the upright ones below.
  for (const int cx : {fx, fx + fw - 3 * u}) {
    for (const int cy : {fy, fy + fh - u}) layer.Fill(cx, cy, 3 * u, u, kText);
  }
  for (const int cx : {fx, fx + fw - u}) {
    for (const int cy : {fy, fy + fh - 3 * u}) layer.Fill(cx, cy, u, 3 * u, kText);
  }
  return layer;
}

}  // namespace host
