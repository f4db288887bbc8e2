#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <vector>

#include "host/player/lead_in.h"
#include "host/run/run_inputs.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace host {

// What the player asks of a host's runs of the show.
struct ShowPlan {
  uint64_t start = 0;  // the first round's first frame on screen; 0 or 1 for the titles
  bool loop = false;   // an end with 0 starts the next round at the titles
  std::optional<pc::TimeOfDay> clock;  // the first round's time of day; default the real one
  // The first run's keys, each at its frame's retrace, as the capture program's --key: a start
  // with keys is that program's run up to `start`. A jump runs with its Rerun's keys (none for
  // a plain one), a next round without.
  std::vector<ScheduledKey> keys;
};

// The host's side of each run.
struct ShowRunner {
  pc::Host* host = nullptr;
  LeadIn* lead = nullptr;  // the music kit's output, the host's real output behind it
  std::filesystem::path folder;
  std::function<void(std::string_view)> trouble;
  // A run begins on `machine` (round counts from 1), before the program starts; and has ended.
  std::function<void(pc::Machine& machine, int round)> begin;
  std::function<void(pc::Machine& machine)> end;
};

// Plays the show as the player does: each run on a machine of its own, the first reading its
// answers from `in` and writing to `out`. A Rerun from the host's retrace starts the show again
// at its target with its keys, in the same round (its clock and its answers, read again
// unseen); with `plan.loop` an end with 0 starts the next round at the titles, with the same
// answers and the time of day as the clock then tells it. Gives the exit code of the last run.
int PlayShow(ShowRunner& runner, const ShowPlan& plan, std::istream& in, std::ostream& out);

}  // namespace host
