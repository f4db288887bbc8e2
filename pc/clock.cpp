/*
 * Converts a time of day to a single count of hundredths and back.
 */
#include "pc/clock.h"

namespace pc {

uint32_t ToHundredths(const TimeOfDay& time) {
  return ((static_cast<uint32_t>(time.hour) * 60 + time.minute) * 60 + time.second) * 100 +
         time.hundredths;
}

TimeOfDay FromHundredths(uint64_t hundredths) {
  // A day has 8,640,000 hundredths, so 8,640,150 wraps to 150 and comes out as 00:00:01.50.
  const uint64_t inDay = hundredths % (24ull * 60 * 60 * 100);
  TimeOfDay time;
  time.hundredths = static_cast<uint8_t>(inDay % 100);
  time.second = static_cast<uint8_t>(inDay / 100 % 60);
  time.minute = static_cast<uint8_t>(inDay / 6000 % 60);
  time.hour = static_cast<uint8_t>(inDay / 360000);
  return time;
}

}  // namespace pc
