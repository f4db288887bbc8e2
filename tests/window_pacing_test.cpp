#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "host/frame/retrace_clock.h"
#include "host/look/sharp_layout.h"
#include "host/window/frame_mailbox.h"

namespace {

constexpr int64_t kSecond = 1'000'000'000;

TEST(RetraceClock, TicksFollowTheAdaptersFrameRateWithoutDrift) {
  host::RetraceClock clock;
  const int64_t origin = 5 * kSecond + 123;
  clock.Start(origin);
  EXPECT_EQ(clock.TickTime(0), origin);
  EXPECT_EQ(clock.TickTime(1) - origin, 14'268'123);  // 1796/125875 s, rounded down
  EXPECT_EQ(clock.TickTime(70) - origin, 998'768'619);
  // 125,875 frames are exactly 1,796 s; after ten days' worth the grid is still exact.
  EXPECT_EQ(clock.TickTime(125875) - origin, 1796 * kSecond);
  EXPECT_EQ(clock.TickTime(125875ull * 481) - origin, 481 * 1796 * kSecond);
  for (uint64_t k : {1ull, 6739ull, 1'000'000ull}) {
    EXPECT_LT(clock.TickTime(k), clock.TickTime(k + 1));
    const int64_t step = clock.TickTime(k + 1) - clock.TickTime(k);
    EXPECT_TRUE(step == 14'268'123 || step == 14'268'124) << k;
  }
}

TEST(RetraceClock, ALateWaitEndsOnTheNextTickNotACatchUp) {
  host::RetraceClock clock;
  clock.Start(0);
  // On time: the tick after the last one waited for (none yet: tick 1).
  EXPECT_EQ(clock.NextTick(0), 1u);
  EXPECT_EQ(clock.NextTick(clock.TickTime(1) - 1), 1u);
  // Exactly on tick 1 or later, tick 1 has begun already: a retrace in progress is not waited
  // for, the next one is.
  EXPECT_EQ(clock.NextTick(clock.TickTime(1)), 2u);
  EXPECT_EQ(clock.NextTick(clock.TickTime(7) + 5), 8u);
  EXPECT_EQ(clock.NextTick(1796 * kSecond), 125876u);
}

TEST(RetraceClock, WaitSleepsToItsTickAndCountsWhatItMissed) {
  host::RetraceClock clock;
  const auto first = clock.WaitForRetrace();
  EXPECT_GE(first.woke, first.deadline);
  EXPECT_EQ(first.skipped, 0u);
  // The next tick, or, where this thread was kept from running past it (a loaded machine), the
  // first one after the ticks it missed.
  const auto second = clock.WaitForRetrace();
  EXPECT_EQ(second.deadline, clock.TickTime(2 + second.skipped));
  EXPECT_GE(second.woke, second.deadline);
  // Three frames' time lost between two waits: the next wait ends on the first tick after now.
  std::this_thread::sleep_for(std::chrono::nanoseconds(3 * 14'268'124));
  const auto late = clock.WaitForRetrace();
  EXPECT_GE(late.skipped, 3u);
  EXPECT_GE(late.woke, late.deadline);
}

TEST(SharpLayout, LetterboxesTheFourByThreePicture) {
  struct Case {
    int width, height;
    host::SharpLayout expected;
  };
  const Case cases[] = {
      {1024, 768, {0, 0, 1024, 768, 4, 2}},
      {1920, 1080, {240, 0, 1440, 1080, 5, 3}},  // pillarbox
      {800, 1000, {0, 200, 800, 600, 3, 2}},     // letterbox
      {320, 240, {0, 0, 320, 240, 1, 1}},
      {1600, 1200, {0, 0, 1600, 1200, 5, 3}},  // whole factors: nothing left to smooth
      {641, 481, {0, 0, 641, 481, 3, 2}},
      {3840, 2160, {480, 0, 2880, 2160, 9, 6}},
  };
  for (const Case& c : cases) {
    const auto got = host::LayoutSharp(c.width, c.height);
    EXPECT_EQ(got.x, c.expected.x) << c.width << "x" << c.height;
    EXPECT_EQ(got.y, c.expected.y) << c.width << "x" << c.height;
    EXPECT_EQ(got.width, c.expected.width) << c.width << "x" << c.height;
    EXPECT_EQ(got.height, c.expected.height) << c.width << "x" << c.height;
    EXPECT_EQ(got.factorX, c.expected.factorX) << c.width << "x" << c.height;
    EXPECT_EQ(got.factorY, c.expected.factorY) << c.width << "x" << c.height;
  }
  // The enlarged picture never outgrows what the renderer can hold.
  const auto capped = host::LayoutSharp(7680, 4320, 4096);
  EXPECT_LE(320 * capped.factorX, 4096);
  EXPECT_LE(400 * capped.factorY, 4096);
  EXPECT_EQ(host::LayoutSharp(0, 0).width, 0);
}

TEST(SharpLayout, OpensAtAComfortableSize) {
  int w = 0;
  int h = 0;
  host::ComfortableWindowSize(1920, 1080, w, h);
  EXPECT_EQ(h, 864);
  EXPECT_EQ(w, 1152);
  host::ComfortableWindowSize(1280, 1024, w, h);  // 80% of the height: 819
  EXPECT_EQ(h, 819);
  EXPECT_EQ(w, 1092);
  host::ComfortableWindowSize(1024, 1024, w, h);  // the width limits it
  EXPECT_LE(w, 1024 * 9 / 10);
  EXPECT_EQ(w * 3, h * 4);
}

TEST(SharpLayout, AWindowLargerThanTheUsableAreaIsMadeToFitItAtFourToThree) {
  struct Case {
    int usableWidth, usableHeight, width, height;
    bool fitted;
    int fittedWidth, fittedHeight;
  };
  for (const Case c : {Case{1280, 1024, 16384, 16384, true, 1280, 960},
                       Case{1920, 1050, 16384, 16384, true, 1400, 1050},  // under a panel
                       Case{1920, 1080, 2000, 500, true, 664, 498},       // the height asked stays
                       Case{1920, 1080, 1920, 1080, false, 1920, 1080},   // as large as allowed
                       Case{1920, 1080, 800, 900, false, 800, 900},
                       Case{0, 0, 16384, 16384, false, 16384, 16384}}) {  // nothing known
    int w = c.width;
    int h = c.height;
    EXPECT_EQ(host::FitWindowSize(c.usableWidth, c.usableHeight, w, h), c.fitted)
        << c.width << "x" << c.height << " in " << c.usableWidth << "x" << c.usableHeight;
    EXPECT_EQ(w, c.fittedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.fittedHeight) << c.width << "x" << c.height;
  }
}

TEST(SharpLayout, DacValuesBecomeRoundedEightBitIntensities) {
  const uint8_t expected[][2] = {{0, 0},    {1, 4},    {10, 40}, {31, 125},
                                 {32, 130}, {62, 251}, {63, 255}};
  for (const auto& e : expected) EXPECT_EQ(host::Dac8(e[0]), e[1]) << int{e[0]};
  uint8_t dac[768] = {};
  dac[3] = 63;
  dac[4] = 32;
  dac[5] = 1;
  dac[767] = 0xFF;  // only the low six bits count, as in the DAC
  uint32_t argb[256];
  host::DacToArgb(dac, argb);
  EXPECT_EQ(argb[0], 0xFF000000u);
  EXPECT_EQ(argb[1], 0xFFFF8204u);
  EXPECT_EQ(argb[255], 0xFF0000FFu);
}

TEST(FrameMailbox, TheDisplayGetsTheNewestFrameOnce) {
  host::FrameMailbox mailbox;
  std::unique_ptr<host::DisplayFrame> front;
  EXPECT_FALSE(mailbox.Take(front));
  mailbox.Back().frame = 1;
  EXPECT_TRUE(mailbox.Publish());  // the display must be woken
  mailbox.Back().frame = 2;
  EXPECT_FALSE(mailbox.Publish());  // it has not taken frame 1 yet: no second wake-up
  ASSERT_TRUE(mailbox.Take(front));
  EXPECT_EQ(front->frame, 2u);  // frame 1 was overtaken
  EXPECT_FALSE(mailbox.Take(front));
  EXPECT_EQ(front->frame, 2u);
  // The show fills a frame the display does not hold.
  mailbox.Back().frame = 3;
  EXPECT_NE(&mailbox.Back(), front.get());
  EXPECT_TRUE(mailbox.Publish());
  ASSERT_TRUE(mailbox.Take(front));
  EXPECT_EQ(front->frame, 3u);
}

}  // namespace
