/*
 * Runs the show unseen up to a target frame, then hands its music to a real output. Begin resets
 * the state for a run, Retrace is called once per frame and renders the music into a scratch
 * buffer while the target is not passed, and GoLive starts the real output on the same source,
 * whose position those renders have advanced.
 */
#include "host/player/lead_in.h"

#include "host/run/capture_sound.h"

namespace host {

void LeadIn::Begin(const pc::Machine& machine, uint64_t target, pc::TimeOfDay start) {
  machine_ = &machine;
  target_ = target <= 1 ? 0 : target;
  start_ = start;
  // The real output is not stopped here, so an earlier run's sound must be stopped before Begin.
  source_ = nullptr;
  livePlaying_ = false;
  scheduled_.clear();
}

LeadIn::Step LeadIn::Retrace(pc::Machine& machine) {
  const uint64_t frame = machine.Frame();
  for (const ScheduledKey& key : scheduled_) {
    if (key.frame == frame) machine.keyboard.Push(key.key);
  }
  if (frame > target_) return Step::kLive;
  // Past the target nothing is rendered here, since the real output then pulls from the same
  // source.
  if (source_ != nullptr && frame > musicFrame_) {
    // The samples the device plays up to this frame's retrace, as the capture program makes them.
    const uint64_t played = frame - musicFrame_;
    passed_.resize(static_cast<size_t>(CaptureSound::SamplesAfter(played, rate_) -
                                       CaptureSound::SamplesAfter(played - 1, rate_)));
    source_->Render(passed_.data(), passed_.size());
  }
  return frame < target_ ? Step::kVirtual : Step::kArrived;
}

void LeadIn::GoLive() {
  if (source_ != nullptr && live_ != nullptr && !livePlaying_) {
    livePlaying_ = live_->Start(*source_, rate_);
  }
}

pc::TimeOfDay LeadIn::Now(const pc::Machine& machine) const {
  // A frame is 800 x 449 clocks of 25.175 MHz: 1796/125875 of a second.
  return pc::FromHundredths(pc::ToHundredths(start_) + machine.Frame() * 100 * 1796 / 125875);
}

bool LeadIn::Present() { return live_ != nullptr && live_->Present(); }

bool LeadIn::Start(pc::SoundSource& source, int rate) {
  source_ = &source;
  rate_ = rate;
  musicFrame_ = machine_ != nullptr ? machine_->Frame() : 0;
  // GoLive at the target starts the real output later.
  if (machine_ != nullptr && Virtual(*machine_)) return true;
  GoLive();
  return livePlaying_;
}

void LeadIn::Stop() {
  source_ = nullptr;
  if (livePlaying_) live_->Stop();
  livePlaying_ = false;
}

}  // namespace host
