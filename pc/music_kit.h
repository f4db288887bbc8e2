#pragma once

namespace pc {

// The music player the program hands its module to. Until a module plays, stopping it does
// nothing.
class MusicKit {
 public:
  bool Playing() const { return playing_; }
  void Stop() { playing_ = false; }

 private:
  bool playing_ = false;
};

}  // namespace pc
