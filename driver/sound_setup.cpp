#include "driver/sound_setup.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "pc/dos.h"
#include "routines/routines.h"

int16_t SoundDevice;
int16_t MixingRate;
uint16_t MusicOption;
uint16_t MusicPlayMode;
char MusicFileName[256];
uint16_t MusicStatus;

namespace {

constexpr size_t kAnswerLength = 32;
constexpr int kNotANumber = 106;

int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// The number an answer spells, kept within a little beyond the 16-bit range; false when it is
// not a number.
bool ParseAnswer(const std::string& answer, int32_t& number) {
  size_t at = 0;
  bool negative = false;
  if (at < answer.size() && (answer[at] == '+' || answer[at] == '-')) {
    negative = answer[at] == '-';
    ++at;
  }
  int base = 10;
  if (at < answer.size() && answer[at] == '$') {
    base = 16;
    ++at;
  }
  if (at == answer.size()) return false;
  int32_t magnitude = 0;
  for (; at < answer.size(); ++at) {
    const int digit = DigitValue(answer[at], base);
    if (digit < 0) return false;
    // Past 65,536 the value no longer matters: it is out of range either way.
    magnitude = std::min<int32_t>(magnitude * base + digit, 1 << 17);
  }
  number = negative ? -magnitude : magnitude;
  return true;
}

// Spaces, tabs and the other control codes part answers. A NUL is no character that a key types
// (the keyboard's 0 leads an extended key's code), so it is not taken for a space: input full of
// NULs is an answer that is not a number, not an answer that never comes.
bool Blank(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code != 0 && code <= 32;
}

}  // namespace

__attribute__((noinline)) bool ReadWholeNumber(int16_t& value) {
  // The console holds a line of at most 255 characters; of its answer only the first 32 are
  // kept, so no input, however long, takes more than that.
  std::string line;
  size_t at = 0;
  do {
    if (!pc::ConsoleReadLine(line)) return false;
    at = 0;
    while (at < line.size() && Blank(line[at])) ++at;
  } while (at == line.size());
  std::string answer;
  answer.reserve(kAnswerLength);
  for (size_t end = at; end < line.size() && !Blank(line[end]) && answer.size() < kAnswerLength;
       ++end) {
    answer.push_back(line[end]);
  }
  int32_t number = 0;
  if (!ParseAnswer(answer, number)) {
    pc::RunError(kNotANumber, __builtin_extract_return_addr(__builtin_return_address(0)));
  }
  constexpr int32_t kLow = std::numeric_limits<int16_t>::min();
  constexpr int32_t kHigh = std::numeric_limits<int16_t>::max();
  value = static_cast<int16_t>(std::clamp(number, kLow, kHigh));
  return true;
}

void SoundSetup() {
  MusicOption = 0;
  MusicPlayMode = 4;
  SoundDevice = 0;
  std::strcpy(MusicFileName, "korvid.001");

  do {
    pc::ConsoleWriteLine("Sound Device?");
    pc::ConsoleWriteLine("0=No Sound");
    pc::ConsoleWriteLine("1=PC Speaker");
    pc::ConsoleWriteLine("2=Soundblaster at 220H");
    if (!ReadWholeNumber(SoundDevice)) SoundDevice = 0;
  } while (SoundDevice < 0 || SoundDevice > 2);

  SoundOn = true;
  if (SoundDevice == 0) SoundOn = false;
  if (SoundDevice == 1) SoundDevice = 0;
  if (SoundDevice == 2) SoundDevice = 7;
  if (!SoundOn) return;

  do {
    pc::ConsoleWriteLine("Mixing Rate?");
    pc::ConsoleWriteLine("8000=286,386SX");
    pc::ConsoleWriteLine("10000=slow 386");
    pc::ConsoleWriteLine("16000=fast 386");
    pc::ConsoleWriteLine("20000=faster");
    if (!ReadWholeNumber(MixingRate)) {
      // The input ended without a rate: no sound after all.
      SoundOn = false;
      return;
    }
  } while (MixingRate < LowestMixingRate || MixingRate > HighestMixingRate);

  pc::MusicDetect();
  pc::MusicSetVolumes(255, 255, 255, 255);
  pc::MusicStart(MusicStatus, SoundDevice, MixingRate, MusicOption, MusicPlayMode, MusicFileName);
}
