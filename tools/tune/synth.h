#pragma once

#include <optional>
#include <string>

#include "tools/tune/song.h"

namespace tune {

// The rate at which a sample plays on note C-2 (period 428 of the PAL clock): the rate every
// sample is made at, so that drums sound as made there.
inline constexpr double kSampleRate = 7093789.2 / (2 * 428);

// Makes one of our instruments as an 8-bit sample, peaking near full scale (the pattern's
// sample volume sets its loudness in the mix). Kinds:
//   kick, snare, hat, openhat   one-shot drums
//   bass    a plucked saw, one 64-byte cycle (A-1 sounds A2, 110 Hz)
//   lead    a pulse wave with a slow chorus, 32-byte cycles (A-2 sounds A4, 440 Hz)
//   pluck   a soft square that decays to a held tone, 32-byte cycles, for arpeggios
// Nothing for an unknown kind.
std::optional<Sample> MakeSample(const std::string& kind);

}  // namespace tune
