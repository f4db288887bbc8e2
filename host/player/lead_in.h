#pragma once

#include <cstdint>
#include <vector>

#include "host/run/run_inputs.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/sound_output.h"

namespace host {

// Leaving the run for another one that starts at `target` (a jump, to a moment where it has keys):
// thrown by a host's retrace through the show's code to the host's loop of runs, which starts the
// show again.
struct Rerun {
  uint64_t target;
  std::vector<ScheduledKey> keys = {};  // a moment's: the keys before its frame, as a start's
};

// How each run of the show in a host gets to its first frame on screen. Up to the target the
// show runs without waiting on the virtual clock of the capture program, its music made frame by
// frame as that program makes it and passed over; at the target's retrace the music goes to the
// host's real output, and the run goes on in real time. Machine, show and music then stand
// exactly where the whole run without keys has them: the sound from there is the whole run's
// from that frame's sample on. Each run's clock tells the time of day it began at plus its
// frames, so a run made again for a jump draws the same dot cloud.
class LeadIn : public pc::SoundOutput {
 public:
  explicit LeadIn(pc::SoundOutput* live = nullptr) : live_(live) {}
  void SetLive(pc::SoundOutput* live) { live_ = live; }

  // A new run on `machine`: virtual up to frame `target` (1 or less: real time from the start,
  // every frame kLive, so a host's jump there lands at the first frame it shows), its clock at
  // `start` before its first frame.
  void Begin(const pc::Machine& machine, uint64_t target, pc::TimeOfDay start);
  // The keys of a start with keys, set after Begin: each arrives in the retrace of its frame,
  // virtual or not, as the capture program's --key does, so that the run to the target is the
  // capture program's run with those keys.
  void Schedule(std::vector<ScheduledKey> keys) { scheduled_ = std::move(keys); }
  const std::vector<ScheduledKey>& Scheduled() const { return scheduled_; }

  enum class Step {
    kVirtual,  // a frame before the target: nothing waits, nothing shows
    kArrived,  // the target: it goes on screen at once, the host calls GoLive() as it does, and
               // the real time starts
    kLive,     // after it
  };
  // At the start of each retrace, with machine.Frame() the frame it is for; the keys scheduled
  // for it go into the keyboard buffer.
  Step Retrace(pc::Machine& machine);
  bool Virtual(const pc::Machine& machine) const { return machine.Frame() < target_; }
  uint64_t Target() const { return target_; }

  pc::TimeOfDay Now(const pc::Machine& machine) const;
  pc::TimeOfDay Start() const { return start_; }
  // The music goes to the real output from the target's sample on.
  void GoLive();

  // pc::SoundOutput: the music kit's output for every run.
  bool Present() override;
  bool Start(pc::SoundSource& source, int rate) override;
  void Stop() override;

 private:
  pc::SoundOutput* live_;
  const pc::Machine* machine_ = nullptr;
  uint64_t target_ = 0;
  pc::TimeOfDay start_{};
  pc::SoundSource* source_ = nullptr;  // while the music plays
  int rate_ = 0;
  uint64_t musicFrame_ = 0;  // frames passed when the music started
  bool livePlaying_ = false;
  std::vector<uint8_t> passed_;  // the samples of a virtual frame
  std::vector<ScheduledKey> scheduled_;
};

}  // namespace host
