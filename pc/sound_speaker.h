#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// The PC speaker's character. The kit drives the speaker by pulse width: each sample is a
// count of the timer's 1,193,182 Hz clock, so a sample period holds at most
// floor(1,193,182 / rate) distinct levels (74 at 16,000 Hz). The small cone passes a narrow
// band, roughly 120 Hz to 4 kHz. The mix goes through that band, then onto those levels.
class SpeakerCharacter {
 public:
  static constexpr uint32_t kTimerClock = 1193182;

  explicit SpeakerCharacter(int rate);

  // The levels a sample can take at this rate (never more than the 256 of a byte).
  static int Levels(int rate);
  int Levels() const { return levels_; }

  // The mixer's 16-bit signed samples as the speaker plays them, written as 8-bit unsigned
  // values spread over the full byte. Keeps the filters' state from block to block.
  void Convert(const int16_t* in, uint8_t* out, size_t count);

 private:
  int levels_;
  double highPass_;  // one pole, about 120 Hz
  double lowPass_;   // two poles, about 4 kHz
  double lastIn_ = 0;
  double high_ = 0;
  double low1_ = 0;
  double low2_ = 0;
};

}  // namespace pc
