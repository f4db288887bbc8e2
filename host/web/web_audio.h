#pragma once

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

  // Renders what the output wants now.
  void Pump();
  void Pause();
  void Resume(double pausedMs);

 private:
  pc::SoundSource* source_ = nullptr;
  std::vector<uint8_t> block_;
};

}  // namespace host
