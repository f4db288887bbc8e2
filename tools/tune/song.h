#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tune {

inline constexpr int kChannels = 4;
inline constexpr int kRows = 64;
inline constexpr int kMaxSamples = 31;
inline constexpr int kMaxOrder = 128;

// ProTracker's periods at finetune 0, C-1 to B-3: the only pitches a note may have.
inline constexpr std::array<uint16_t, 36> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // octave 1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // octave 2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // octave 3
};

// An 8-bit signed sample. A one-shot has no loop; a looped sample repeats
// [loopStart, loopStart + loopLength) once it gets there. All of it in bytes, all even.
struct Sample {
  std::string name;
  std::vector<int8_t> data;
  uint8_t volume = 64;
  size_t loopStart = 0;
  size_t loopLength = 0;  // 0: a one-shot
};

// One cell of a pattern: a period (0 none), a sample number (1 to 31, 0 none), an effect.
struct Cell {
  uint16_t period = 0;
  uint8_t sample = 0;
  uint8_t effect = 0;
  uint8_t parameter = 0;
};

using Pattern = std::array<std::array<Cell, kChannels>, kRows>;

struct Song {
  std::string title;
  std::vector<Sample> samples;    // numbered from 1
  std::vector<Pattern> patterns;  // numbered from 0
  std::vector<uint8_t> order;
};

}  // namespace tune
