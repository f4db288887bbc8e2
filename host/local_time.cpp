/*
 * Turns one reading of the system clock into local hours, minutes, seconds and hundredths, so that
 * the parts belong to the same instant.
 */
#include "host/local_time.h"

#include <chrono>
#include <ctime>

namespace host {

pc::TimeOfDay LocalTimeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // A count ending in 5678 ms gives 67.
  const auto hundredths =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() /
      10 % 100;
  return pc::TimeOfDay{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                       static_cast<uint8_t>(local.tm_sec), static_cast<uint8_t>(hundredths)};
}

}  // namespace host
