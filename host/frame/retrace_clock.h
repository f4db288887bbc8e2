#pragma once

#include <cstdint>

namespace host {

// Nanoseconds on the monotonic clock.
int64_t MonotonicNow();

// The adapter's retraces on the monotonic clock: tick k falls k frames after the origin, a frame
// being 800 x 449 clocks of 25.175 MHz (1796/125875 s, 14.268 ms). Tick times are computed from
// the origin, never summed, so a long run does not drift.
class RetraceClock {
 public:
  static constexpr int64_t kFramesPerPeriod = 125875;
  static constexpr int64_t kPeriodSeconds = 1796;  // 125,875 frames take exactly 1,796 s

  struct Wait {
    int64_t deadline = 0;  // the tick the wait ended on
    int64_t woke = 0;      // when the sleep returned
    uint64_t skipped = 0;  // ticks that had passed before the wait began
  };

  // The grid starts at `origin`; the first wait ends on tick 1.
  void Start(int64_t origin);
  bool Started() const { return started_; }

  // Time of tick k.
  int64_t TickTime(uint64_t tick) const;

  // The tick a wait that begins at `now` ends on: the one after the last tick waited for, or,
  // when that has already passed, the first tick after `now` (an adapter's retrace does not
  // wait for a late program).
  uint64_t NextTick(int64_t now) const;

  // Sleeps to the next tick (starting the grid at the first call) without spinning.
  Wait WaitForRetrace();

 private:
  int64_t origin_ = 0;
  uint64_t lastTick_ = 0;
  bool started_ = false;
};

}  // namespace host
