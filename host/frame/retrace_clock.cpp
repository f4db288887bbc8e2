/*
 * Sleeps a thread until the next tick of a fixed time grid, the adapter's retraces. WaitForRetrace
 * starts the grid at its first call, asks NextTick which tick to sleep to, sleeps until that
 * tick's TickTime and remembers it, so ticks missed by a late caller are counted and not made up.
 */
#include "host/frame/retrace_clock.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace host {

namespace {

constexpr int64_t kNanosecond = 1'000'000'000;
constexpr int64_t kPeriodNanoseconds = RetraceClock::kPeriodSeconds * kNanosecond;

timespec ToTimespec(int64_t nanoseconds) {
  return timespec{static_cast<time_t>(nanoseconds / kNanosecond),
                  static_cast<long>(nanoseconds % kNanosecond)};
}

}  // namespace

int64_t MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * kNanosecond + now.tv_nsec;
}

void RetraceClock::Start(int64_t origin) {
  origin_ = origin;
  lastTick_ = 0;
  started_ = true;
}

int64_t RetraceClock::TickTime(uint64_t tick) const {
  // Whole periods first, so the product stays far inside 64 bits for any run length.
  const auto k = static_cast<int64_t>(tick);
  return origin_ + (k / kFramesPerPeriod) * kPeriodNanoseconds +
         (k % kFramesPerPeriod) * kPeriodNanoseconds / kFramesPerPeriod;
}

uint64_t RetraceClock::NextTick(int64_t now) const {
  const uint64_t next = lastTick_ + 1;
  if (TickTime(next) > now) return next;
  const int64_t since = now - origin_;
  const int64_t periods = since / kPeriodNanoseconds;
  const int64_t rest = since % kPeriodNanoseconds;
  // Rounded down, so the loop below finds the first tick after now: 1 s past the origin gives 70,
  // whose time is 998.8 ms, and the loop moves on to 71.
  uint64_t tick = static_cast<uint64_t>(periods * kFramesPerPeriod +
                                        rest * kFramesPerPeriod / kPeriodNanoseconds);
  while (TickTime(tick) <= now) ++tick;
  return tick;
}

RetraceClock::Wait RetraceClock::WaitForRetrace() {
  if (!started_) {
    // The kernel may otherwise let this thread's sleeps run 50 us long, to batch wake-ups.
    prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
  }
  const int64_t now = MonotonicNow();
  if (!started_) Start(now);
  const uint64_t tick = NextTick(now);
  Wait wait;
  // After tick 10, a wait that ends on 13 has skipped two.
  wait.skipped = tick - lastTick_ - 1;
  wait.deadline = TickTime(tick);
  const timespec until = ToTimespec(wait.deadline);
  // The deadline is absolute, so a sleep cut short by a signal resumes without getting longer.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
  wait.woke = MonotonicNow();
  lastTick_ = tick;
  return wait;
}

}  // namespace host
