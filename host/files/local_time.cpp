/*
 * Makes a pc::TimeOfDay either from the computer's clock or from an eleven-character text.
 */
#include "host/files/local_time.h"

#include <chrono>
#include <ctime>

#include "host/files/long_options.h"

namespace host {

pc::TimeOfDay LocalTimeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Taken from the same clock reading as the seconds, so the two belong to one instant: 12,345 ms
  // gives 1,234, then 34 hundredths.
  const auto hundredths =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() / 10 %
      100;
  return pc::TimeOfDay{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                       static_cast<uint8_t>(local.tm_sec), static_cast<uint8_t>(hundredths)};
}

std::optional<pc::TimeOfDay> ParseTimeOfDay(std::string_view text) {
  // The exact length keeps the substr calls below in range, and refuses 9:05:00.00, which has ten
  // characters.
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return std::nullopt;
  uint64_t h = 0, m = 0, s = 0, c = 0;
  if (!ParseWholeNumber(text.substr(0, 2), h) || !ParseWholeNumber(text.substr(3, 2), m) ||
      !ParseWholeNumber(text.substr(6, 2), s) || !ParseWholeNumber(text.substr(9, 2), c)) {
    return std::nullopt;
  }
  // The hundredths need no check, as two digits cannot pass 99.
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  return pc::TimeOfDay{static_cast<uint8_t>(h), static_cast<uint8_t>(m), static_cast<uint8_t>(s),
                       static_cast<uint8_t>(c)};
}

}  // namespace host
