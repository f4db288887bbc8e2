#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pc/machine.h"
#include "pc/sound_output.h"

namespace host {

// The capture program's sound output: what the chosen device plays, made on the show's thread
// in step with the virtual frames, so that the same run always gives the same sound.
//
// The samples of frame n are those the device plays from the retrace of frame n - 1 (or from
// MusicStart) up to the retrace of frame n: a frame lasts 1796/125875 of a second, and after
// k frames of music exactly floor(k * rate * 1796 / 125875) samples have played, so nothing
// drifts. 8-bit unsigned mono (0x80 silence) at Rate().
class CaptureSound : public pc::SoundOutput {
 public:
  // Becomes the music kit's output; frames are counted on this machine.
  void Attach(pc::Machine& machine);

  // The samples of frame n. Frames are asked for in order, by every sink that wants them, in
  // the sink's Frame(n); a frame asked for again gives the same samples, a frame skipped is
  // played through unheard. Empty while no music plays.
  std::span<const uint8_t> Samples(uint64_t frame);
  // The mixing rate of the music; 0 when none has started.
  int Rate() const { return rate_; }

  // pc::SoundOutput: always there; plays from the next frame on.
  bool Present() override { return true; }
  bool Start(pc::SoundSource& source, int rate) override;
  void Stop() override;

  // The samples of the first `frames` frames of music at `rate`.
  static uint64_t SamplesAfter(uint64_t frames, int rate);

 private:
  const pc::Machine* machine_ = nullptr;
  pc::SoundSource* source_ = nullptr;
  int rate_ = 0;
  uint64_t startFrame_ = 0;  // frames already passed when the music started
  uint64_t frame_ = 0;       // the frame whose samples are held
  std::vector<uint8_t> samples_;
};

}  // namespace host
