#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
// A list of key strokes N[:NAME],N[:NAME]... as the page's keys= takes it (an empty list is
// none); on a mistake false, with one line in error naming the value as `option` spells it.
bool ParseKeyList(std::string_view text, std::vector<ScheduledKey>& out, std::string& error,
                  std::string_view option = "keys=");
bool ParseTimeOption(std::string_view text, pc::TimeOfDay& out, std::string& error,
                     std::string_view option = "--time-of-day");

// The name --key takes for a key stroke. The show only asks whether a key is waiting and reads
// the waiting ones away, whatever they are, so a stroke without a name of its own (Shift with a
// letter, a key of the keypad) stands as the named key at its place, or else as a space: the
// show does the same with either.
std::string KeyStrokeName(pc::KeyStroke key);
// "1391,1460:up,1502": each key's frame, and its name where it is not a space, in the order
// given, as keys= takes them.
std::string KeyList(const std::vector<ScheduledKey>& keys);
// The same as the window's and the capture program's arguments: "--key 1391 --key 1460:up".
std::string KeyArguments(const std::vector<ScheduledKey>& keys);

}  // namespace host
