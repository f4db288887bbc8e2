/*
 * Plays the show run after run until one ends without a jump or a new round. Each pass builds a
 * new machine, readies the lead-in for it and runs the program; a Rerun exception or the exit code
 * then sets the target, keys and clock for the next pass.
 */
#include "host/player/show_runs.h"

#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "driver/driver.h"
#include "host/files/local_time.h"

namespace host {

int PlayShow(ShowRunner& runner, const ShowPlan& plan, std::istream& in, std::ostream& out) {
  // A stream without a buffer discards what later runs print.
  std::ostream nowhere(nullptr);
  std::string answers;
  bool first = true;
  int round = 1;
  uint64_t target = plan.start;
  std::vector<ScheduledKey> keys = plan.keys;
  pc::TimeOfDay clock = plan.clock.value_or(LocalTimeOfDay());
  for (;;) {
    std::istringstream replay(answers);
    auto machine =
        std::make_unique<pc::Machine>(*runner.host, first ? in : replay, first ? out : nowhere);
    machine->files.SetDirectory(runner.folder);
    machine->music.SetOutput(runner.lead);
    if (first) machine->music.onTrouble = runner.trouble;  // said once, not at every jump
    runner.lead->Begin(*machine, target, clock);
    runner.lead->Schedule(keys);
    if (runner.begin) runner.begin(*machine, round);
    int code = 0;
    std::optional<Rerun> rerun;
    try {
      code = pc::RunProgram(*machine, KorvidMain);
    } catch (const Rerun& jump) {
      rerun = jump;
    }
    machine->music.Stop();  // no sound outlives its run
    if (runner.end) runner.end(*machine);
    // Only the first run reads the real input; what it consumed is replayed to each later run.
    if (first) answers = machine->console.Consumed();
    first = false;
    if (rerun) {
      // The clock and round stay as they are on a jump.
      target = rerun->target;
      keys = std::move(rerun->keys);
    } else if (code == 0 && plan.loop) {
      target = 0;
      keys.clear();
      ++round;
      clock = LocalTimeOfDay();
    } else {
      return code;
    }
  }
}

}  // namespace host
