#include "host/frame/monitor_frames.h"

#include <gtest/gtest.h>

namespace {

// Refresh k of a monitor at hz comes k / hz s after frame 0's retrace; frame j's retrace is
// j * 1796 / 125875 s after it.
TEST(MonitorFrames, EachRefreshShowsTheLatestFrameWhoseRetraceCameAtOrBeforeIt) {
  struct Case {
    uint64_t hz;
    uint64_t refresh;
    uint64_t frame;
  };
  const Case cases[] = {
      {60, 0, 0},
      {60, 1, 1},
      {60, 5, 5},
      {60, 6, 7},  // 0.1 s: frame 7's retrace came at 0.09988 s; frame 6 is never shown
      {60, 7, 8},
      {60, 60, 70},
      {60, 150, 175},  // 2.5 s: frame 175 came at 2.4969 s
      {60, 256, 299},
      {60, 257, 300},
      // 359.2 s: a refresh and a retrace at the same moment; the retrace counts as come.
      {60, 21551, 25173},
      {60, 21552, 25175},
      {60, 21553, 25176},
      // A faster monitor shows some frames twice.
      {75, 0, 0},
      {75, 1, 0},
      {75, 2, 1},
      {75, 15, 14},
      // An hour and more: nothing drifts.
      {60, 216000, 252310},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::FrameAtRefresh(c.refresh, c.hz), c.frame) << c.refresh << " at " << c.hz;
  }
}

TEST(MonitorFrames, RefreshesBeforeAFrameCountWhatAVideoOfItsFramesHolds) {
  struct Case {
    uint64_t hz;
    uint64_t frame;
    uint64_t refreshes;
  };
  const Case cases[] = {
      {60, 0, 0},   {60, 1, 1},     {60, 6, 6},       {60, 7, 6},  // frame 6 is in no refresh
      {60, 30, 26}, {60, 300, 257}, {60, 6739, 5770}, {60, 25175, 21552},
      {75, 1, 2},   {75, 2, 3},     {75, 14, 15},  // frame 0 in refreshes 0 and 1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::RefreshesBefore(c.frame, c.hz), c.refreshes) << c.frame << " at " << c.hz;
  }
  // The two agree: refresh k lies among the refreshes of the frame it shows.
  for (const uint64_t hz : {50, 60, 75, 144}) {
    for (uint64_t k = 0; k < 30000; ++k) {
      const uint64_t frame = host::FrameAtRefresh(k, hz);
      ASSERT_LE(host::RefreshesBefore(frame, hz), k) << k << " at " << hz;
      ASSERT_GT(host::RefreshesBefore(frame + 1, hz), k) << k << " at " << hz;
    }
  }
}

}  // namespace
