// The display loop's pointer: the player's bar over the picture, its strip's jumps and drags,
// and the overlay's messages.

#include <algorithm>

#include "host/frame/retrace_clock.h"
#include "host/player/chapters.h"
#include "host/window/display_loop.h"

namespace host {

namespace {

// A drag shows the kept picture nearest the pointer's frame, within half the stride of the
// previews: well inside half a second.
constexpr uint64_t kPreviewWithin = PreviewFrames::kStride / 2;
// A pointer still this long in a drag rests there: the frame under it comes exactly.
constexpr int64_t kRest = 100'000'000;

}  // namespace

void DisplayLoop::Say(std::string text) { overlay_.Say(std::move(text), MonotonicNow()); }

void DisplayLoop::PointerMoved(int x, int y) {
  int px = 0;
  int py = 0;
  window_->ToPixels(x, y, px, py);
  const int64_t now = MonotonicNow();
  // Only a pointer that moves over the window shows the bar: not one the window opened, moved or
  // changed size under, which SDL tells as a move too.
  const std::pair<int, int> at{x, y};
  const bool moved = pointerAt_ && *pointerAt_ != at;
  pointerAt_ = at;
  if (!moved && !drag_) return;
  overlay_.Stir(now);
  overlay_.SetHover(overlay_.Bar().At(px, py));
  if (drag_) DragTo(overlay_.Bar().FrameAt(px));
}

void DisplayLoop::PointerPressed(int x, int y, int clicks) {
  int px = 0;
  int py = 0;
  window_->ToPixels(x, y, px, py);
  const int64_t now = MonotonicNow();
  // The bar takes a press only where it was to be seen: a press elsewhere only shows it.
  const bool shown = overlay_.BarShown(now);
  overlay_.Stir(now);
  const PlayerBar::Part part = shown ? overlay_.Bar().At(px, py) : PlayerBar::Part::kNone;
  switch (part) {
    case PlayerBar::Part::kStrip:
      if (window_->Shown() != nullptr) BeginDrag(overlay_.Bar().FrameAt(px));
      break;
    case PlayerBar::Part::kPause: TogglePause(); break;
    case PlayerBar::Part::kLook: NextLook(); break;
    case PlayerBar::Part::kFullScreen: window_->ToggleFullScreen(); break;
    case PlayerBar::Part::kNone:
      if (clicks == 2 && !overlay_.Bar().Contains(px, py)) window_->ToggleFullScreen();
      break;
  }
}

void DisplayLoop::PointerReleased(int x, int y) {
  if (!drag_) return;
  int px = 0;
  int py = 0;
  window_->ToPixels(x, y, px, py);
  EndDrag(overlay_.Bar().FrameAt(px));
}

void DisplayLoop::BeginDrag(uint64_t frame) {
  drag_ = Drag{};
  drag_->wasHeld = held_;
  // The show holds while the pointer drags; its end lands where the pointer is let go.
  if (!held_) link_.Hold();
  link_.SetScrubbing(true);
  overlay_.SetDragging(true);
  DragTo(frame);
}

void DisplayLoop::DragTo(uint64_t frame) {
  const int64_t now = MonotonicNow();
  const bool moved = frame != drag_->frame;
  drag_->frame = frame;
  drag_->moved = now;
  if (moved) drag_->settled = false;
  // Where the show is, or is going: a jump's target while it is under way.
  const uint64_t at = link_.Position();
  const bool jumping = at != link_.LastRetrace();
  if (link_.HasTakenKeys()) {
    // Keys made this run another than the one a drag shows: to the run without keys first.
    if (!jumping) link_.RequestJump(frame);
    return;
  }
  if (!preview_) preview_ = std::make_unique<DisplayFrame>();
  const DisplayFrame* shown = window_->Shown();
  if (link_.previews.Nearest(frame, kPreviewWithin, *preview_) &&
      (shown == nullptr || shown->frame != preview_->frame)) {
    UpdateOverlay(preview_->frame);
    const uint64_t shownFrame = preview_->frame;
    window_->Show(preview_);
    if (log_ != nullptr) log_->presents.push_back({shownFrame, 0, MonotonicNow()});
  }
  if (frame > at) {
    link_.AdvanceTo(frame);  // on, unseen, to the frame itself
  } else {
    link_.AdvanceTo(0);
    // Back where no picture is kept: a jump there keeps them on its way.
    DisplayFrame unused;
    if (!jumping && !link_.previews.Nearest(frame, kPreviewWithin, unused)) {
      link_.RequestJump(frame);
    }
  }
}

void DisplayLoop::SettleDrag(int64_t now) {
  if (!drag_ || drag_->settled || now - drag_->moved < kRest) return;
  drag_->settled = true;
  const DisplayFrame* shown = window_ ? window_->Shown() : nullptr;
  if (shown != nullptr && shown->frame == drag_->frame) return;
  // An advance under way lands on it; else a jump does, held.
  if (link_.AdvanceTarget() == drag_->frame && drag_->frame > link_.Position()) return;
  link_.AdvanceTo(0);
  link_.RequestJump(drag_->frame);
}

void DisplayLoop::EndDrag(uint64_t frame) {
  const Drag drag = *drag_;
  drag_.reset();
  overlay_.SetDragging(false);
  link_.AdvanceTo(0);
  link_.SetScrubbing(false);
  // The run from here is the jump's, with its music exactly where the whole run has it; paused
  // before, it stays paused there.
  if (!drag.wasHeld) link_.Release();
  Jump(frame);
}

void DisplayLoop::UpdateOverlay(uint64_t frame) {
  if (!window_) return;
  const int64_t now = MonotonicNow();
  overlay_.Layout(window_->OutputWidth(), window_->OutputHeight(), window_->PictureLayout());
  BarState state;
  if (drag_) {
    state.frame = drag_->frame;
  } else if (frame != 0) {
    state.frame = frame;
  } else {
    const DisplayFrame* shown = window_->Shown();
    state.frame = std::max<uint64_t>(link_.Position(), shown != nullptr ? shown->frame : 1);
  }
  state.paused = held_;
  state.look = LookName(window_->LookChosen());
  window_->WantPointer(overlay_.BarShown(now));
  // Before the first frame, and in the questions, there is nothing to play.
  const bool playing = window_->Shown() != nullptr || frame != 0;
  window_->SetOverlay(playing ? overlay_.Layers(now, state) : std::vector<OverlayLayer>{});
}

int DisplayLoop::OverlayTimeoutMs() const {
  const int64_t now = MonotonicNow();
  int64_t next = overlay_.NextChange(now);
  if (drag_ && !drag_->settled) {
    const int64_t rest = drag_->moved + kRest;
    if (next == 0 || rest < next) next = rest;
  }
  if (next == 0) return -1;
  return static_cast<int>(std::max<int64_t>(0, next - now) / 1'000'000 + 1);
}

}  // namespace host
