/*
 * Renders the music one virtual frame at a time, when a sink asks for it. Start and Stop set or
 * clear the source, and Samples advances to the frame asked for, keeping the last one's samples
 * for further sinks.
 */
#include "host/run/capture_sound.h"

namespace host {

void CaptureSound::Attach(pc::Machine& machine) {
  machine_ = &machine;
  machine.music.SetOutput(this);
}

uint64_t CaptureSound::SamplesAfter(uint64_t frames, int rate) {
  // A frame is 800 x 449 clocks of 25.175 MHz: 1796/125875 of a second.
  return frames * static_cast<uint64_t>(rate) * 1796 / 125875;
}

std::span<const uint8_t> CaptureSound::Samples(uint64_t frame) {
  // Earlier frames are no longer held.
  if (frame < frame_) return {};
  while (frame_ < frame) {
    ++frame_;
    samples_.clear();
    // Music started at frame 10 is first heard in frame 11.
    if (source_ != nullptr && frame_ > startFrame_) {
      const uint64_t played = frame_ - startFrame_;
      samples_.resize(
          static_cast<size_t>(SamplesAfter(played, rate_) - SamplesAfter(played - 1, rate_)));
      source_->Render(samples_.data(), samples_.size());
    }
  }
  return samples_;
}

bool CaptureSound::Start(pc::SoundSource& source, int rate) {
  source_ = &source;
  rate_ = rate;
  startFrame_ = machine_ != nullptr ? machine_->Frame() : 0;
  return true;
}

void CaptureSound::Stop() { source_ = nullptr; }

}  // namespace host
