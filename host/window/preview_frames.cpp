/*
 * Keeps copies of frames in a map ordered by frame number, with one mutex between the show's
 * thread, which fills it, and the display's, which searches it.
 */
#include "host/window/preview_frames.h"

namespace host {

void PreviewFrames::SetClock(uint32_t clock) {
  std::lock_guard lock(mutex_);
  if (clock == clock_) return;
  clock_ = clock;
  kept_.clear();
}

bool PreviewFrames::Wants(uint64_t frame) const {
  if (frame == 0 || frame % kStride != 0) return false;
  std::lock_guard lock(mutex_);
  return kept_.find(frame) == kept_.end();
}

// The copying is done before the lock is taken, so that Nearest is not held up by it.
void PreviewFrames::Keep(uint64_t frame, const pc::Vga::Picture& picture, const pc::Vga::Dac& dac) {
  auto kept = std::make_unique<Kept>();
  kept->picture = picture;
  kept->dac = dac;
  std::lock_guard lock(mutex_);
  kept_[frame] = std::move(kept);
}

bool PreviewFrames::Nearest(uint64_t frame, uint64_t within, DisplayFrame& out) const {
  std::lock_guard lock(mutex_);
  // The first kept frame at or after the wanted one; the other candidate is its predecessor, so
  // neither unsigned difference wraps. For 80 within 16, both 64 and 96 qualify and 64 wins.
  const auto after = kept_.lower_bound(frame);
  auto best = kept_.end();
  if (after != kept_.end() && after->first - frame <= within) best = after;
  if (after != kept_.begin()) {
    // Of two as near, the earlier.
    const auto before = std::prev(after);
    const uint64_t distance = frame - before->first;
    if (distance <= within && (best == kept_.end() || distance <= best->first - frame)) {
      best = before;
    }
  }
  if (best == kept_.end()) return false;
  out.frame = best->first;
  out.due = 0;
  out.picture = best->second->picture;
  out.dac = best->second->dac;
  return true;
}

}  // namespace host
