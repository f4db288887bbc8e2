#pragma once

#include <cstdint>
#include <vector>

#include "host/run/run_inputs.h"
#include "pc/keyboard.h"

namespace host {

// A moment of the show is a frame and the keys the show took before it since its run began (or
// since its last jump, which is the run without keys). A link, F12's line and the capture
// program's --key name the same moment (KeyList, KeyArguments), and give the same picture and
// sound.
//
// The keys the show took in a run, each with the frame whose retrace it arrived in.
class TakenKeys {
 public:
  void Clear() { keys_.clear(); }
  void Add(uint64_t frame, pc::KeyStroke key) { keys_.push_back({frame, key}); }
  // Those that arrived up to frame `frame`'s retrace: the keys of the moment of that frame.
  std::vector<ScheduledKey> Until(uint64_t frame) const;
  bool Empty() const { return keys_.empty(); }

 private:
  std::vector<ScheduledKey> keys_;
};

}  // namespace host
