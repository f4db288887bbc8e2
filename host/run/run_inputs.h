#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/clock.h"
#include "pc/keyboard.h"

namespace host {

// A key stroke that arrives in the retrace of frame `frame` of a virtual run.
struct ScheduledKey {
  uint64_t frame = 0;
  pc::KeyStroke key;
};

// A key stroke N[:NAME] as --key takes it, and a time of day HH:MM:SS.hh as --time-of-day
// takes it; on a mistake false, with one line in error that names the value as `option` spells
// it ("--key" on the command line, "key=" in the page's address).
bool ParseScheduledKey(std::string_view text, ScheduledKey& out, std::string& error,
                       std::string_view option = "--key");
bool ParseTimeOption(std::string_view text, pc::TimeOfDay& out, std::string& error,
                     std::string_view option = "--time-of-day");

}  // namespace host
