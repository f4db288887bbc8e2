#pragma once

#include <optional>
#include <vector>

#include "pc/sound_output.h"

namespace host {

// The music through Web Audio. The page has no threads: the show's retrace waits pump the
// samples, scheduling them a little ahead on the audio clock in an audio context of the mixing
// rate itself, so the blocks join sample for sample.
class WebAudio : public pc::SoundOutput {
 public:
  bool Present() override;
  bool Start(pc::SoundSource& source, int rate) override;
  void Stop() override;

  // When the music began, on the page's clock in milliseconds; nothing before it has.
  std::optional<double> StartedAt() const { return startedAt_; }
  // Renders what the output wants now.
  void Pump();
  void Pause();
  void Resume(double pausedMs);

 private:
  pc::SoundSource* source_ = nullptr;
  std::optional<double> startedAt_;
  std::vector<uint8_t> block_;
};

}  // namespace host
