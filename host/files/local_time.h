#pragma once

#include <optional>
#include <string_view>

#include "pc/clock.h"

namespace host {

// The real time of day on this computer's clock, as DOS would report it.
pc::TimeOfDay LocalTimeOfDay();

// HH:MM:SS.hh; nothing for another text.
std::optional<pc::TimeOfDay> ParseTimeOfDay(std::string_view text);

// For tests of the window and the page: the time of day their first run starts at, in the
// environment variable KORVID_TEST_TIME_OF_DAY (so that a dot cloud can be compared with the
// capture program's); nothing when it is not set.
inline constexpr const char* kTestTimeVariable = "KORVID_TEST_TIME_OF_DAY";

}  // namespace host
