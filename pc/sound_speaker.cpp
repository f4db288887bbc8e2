/*
 * Shapes mixed samples like a small speaker: a high-pass and two low-pass stages narrow the band,
 * then each sample is rounded to one of levels_ steps. The constructor derives the coefficients
 * from the rate.
 */
#include "pc/sound_speaker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pc {

namespace {

constexpr double kHighPassHz = 120.0;
constexpr double kLowPassHz = 4000.0;
// The band loses some of the mix's loudness; this brings the tune back to the levels' range.
constexpr double kDrive = 1.6;

}  // namespace

int SpeakerCharacter::Levels(int rate) {
  // Keeps a zero rate from dividing and a negative one from turning into a huge unsigned value.
  if (rate <= 0) return 256;
  return static_cast<int>(std::min<uint32_t>(kTimerClock / static_cast<uint32_t>(rate), 256));
}

SpeakerCharacter::SpeakerCharacter(int rate) : levels_(Levels(rate)) {
  const double dt = 1.0 / std::max(rate, 1);
  const double rcHigh = 1.0 / (2 * std::numbers::pi * kHighPassHz);
  const double rcLow = 1.0 / (2 * std::numbers::pi * kLowPassHz);
  highPass_ = rcHigh / (rcHigh + dt);
  lowPass_ = dt / (rcLow + dt);
}

void SpeakerCharacter::Convert(const int16_t* in, uint8_t* out, size_t count) {
  const double top = levels_ - 1;
  for (size_t i = 0; i < count; ++i) {
    const double x = in[i] / 32768.0;
    high_ = highPass_ * (high_ + x - lastIn_);
    lastIn_ = x;
    low1_ += lowPass_ * (high_ - low1_);
    low2_ += lowPass_ * (low1_ - low2_);
    const double y = std::clamp(low2_ * kDrive, -1.0, 1.0);
    // Rounds to a level, then spreads it over the byte. With 74 levels, y = 0 gives 36.5, level
    // 37, and byte 129.
    const long level = std::lround((y + 1) * 0.5 * top);
    out[i] = static_cast<uint8_t>(std::lround(static_cast<double>(level) * 255.0 / top));
  }
}

}  // namespace pc
