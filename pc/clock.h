#pragma once

#include <cstdint>

namespace pc {

// The time of day as DOS reports it.
struct TimeOfDay {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t hundredths = 0;
};

// Hundredths of a second since midnight, and back; the day wraps at 24 hours.
uint32_t ToHundredths(const TimeOfDay& time);
TimeOfDay FromHundredths(uint64_t hundredths);

}  // namespace pc
