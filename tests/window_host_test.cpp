#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "host/window/show_link.h"
#include "host/window/window_host.h"
#include "pc/machine.h"
#include "pc/program_exit.h"

namespace {

// The show's side of the window host against a link whose display side the test plays.
class WindowHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0); }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

  WindowHostTest()
      : link(std::make_unique<host::ShowLink>()), windowHost(*link), machine(windowHost) {
    pc::InstallMachine(&machine);
  }
  ~WindowHostTest() override { pc::InstallMachine(nullptr); }

  // Sets a video mode on a thread of its own, as the show does, and answers its wish for the
  // window as the display would.
  void SetModeGranted(uint8_t mode, bool expectWish) {
    auto done = std::async(std::launch::async, [&] { machine.SetVideoMode(mode); });
    if (expectWish) {
      std::optional<bool> wish;
      for (int i = 0; i < 500 && !wish; ++i) {
        wish = link->PendingWindowWish();
        if (!wish) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      ASSERT_TRUE(wish);
      EXPECT_EQ(*wish, mode == 0x13);
      link->GrantWindowWish();
    }
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    done.get();
  }

  std::unique_ptr<host::ShowLink> link;
  host::WindowHost windowHost;
  pc::Machine machine;
};

TEST_F(WindowHostTest, KeysTypedInTheWindowArriveAtTheNextRetrace) {
  link->PushKey({0x1E, 'a'});
  link->PushKey({0x48, 0});
  EXPECT_FALSE(machine.keyboard.KeyPressed());
  windowHost.Retrace(machine);
  EXPECT_EQ(machine.keyboard.ReadKey(), 'a');
  EXPECT_EQ(machine.keyboard.ReadKey(), 0);
  EXPECT_EQ(machine.keyboard.ReadKey(), 0x48);
  EXPECT_FALSE(machine.keyboard.KeyPressed());
}

TEST_F(WindowHostTest, AnEarlyEndStopsTheProgramAtItsNextRetraceAsABreak) {
  windowHost.Retrace(machine);
  link->RequestEnd();
  try {
    windowHost.Retrace(machine);
    FAIL() << "the retrace returned";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.code, pc::kBreakExitCode);
  }
  EXPECT_FALSE(machine.music.Playing());
}

TEST_F(WindowHostTest, GraphicsModeOpensTheWindowAndTextModeClosesIt) {
  SetModeGranted(0x13, true);
  SetModeGranted(0x13, false);  // already open: the display is not asked again
  SetModeGranted(0x03, true);
  SetModeGranted(0x03, false);
}

TEST_F(WindowHostTest, AnEarlyEndWhileTheWindowOpensEndsTheProgram) {
  auto ran = std::async(std::launch::async, [&] {
    return pc::RunProgram(machine, [] { pc::TheMachine().SetVideoMode(0x13); });
  });
  while (!link->PendingWindowWish()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  link->RequestEnd();
  ASSERT_EQ(ran.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(ran.get(), pc::kBreakExitCode);
}

TEST_F(WindowHostTest, HandsOverEachChangedFrameAsItStoodWhenTheWaitBegan) {
  std::unique_ptr<host::DisplayFrame> shown;
  windowHost.Retrace(machine);
  EXPECT_FALSE(link->frames.Take(shown)) << "no frames before the window is open";

  SetModeGranted(0x13, true);
  machine.vga.WriteWindow(5, 7);  // chain-4: pixel 5 of line 0 (and 1) in colour 7
  machine.vga.SetDacEntry(7, 63, 32, 1);
  const uint64_t frame = machine.Frame() + 1;
  machine.ReadInputStatus();  // the program polls the status until the retrace begins
  machine.ReadInputStatus();
  ASSERT_EQ(machine.Frame(), frame);
  ASSERT_TRUE(link->frames.Take(shown));
  EXPECT_EQ(shown->frame, frame);
  EXPECT_EQ(shown->picture[5], 7);
  EXPECT_EQ(shown->picture[320 + 5], 7);
  EXPECT_EQ(shown->dac[21], 63);
  EXPECT_EQ(shown->dac[22], 32);
  EXPECT_GT(shown->due, 0);

  // Nothing changed: nothing to draw again.
  windowHost.Retrace(machine);
  EXPECT_FALSE(link->frames.Take(shown));
  // A palette change alone is a new frame.
  machine.vga.SetDacEntry(7, 0, 0, 0);
  windowHost.Retrace(machine);
  ASSERT_TRUE(link->frames.Take(shown));
  EXPECT_EQ(shown->dac[21], 0);
  EXPECT_EQ(shown->picture[5], 7);
}

}  // namespace

namespace {

// Pause: the show stops at its next retrace and goes on from the same frame once released,
// with no retraces caught up; an end asked for meanwhile ends it.
TEST_F(WindowHostTest, AHoldStopsTheShowAtARetraceUntilReleased) {
  windowHost.Retrace(machine);
  const uint64_t before = machine.Frame();
  link->Hold();
  auto held = std::async(std::launch::async, [&] {
    machine.ReadInputStatus();
    machine.ReadInputStatus();
  });
  EXPECT_EQ(held.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_EQ(link->LastRetrace(), before + 1) << "held at the retrace it reached";
  link->PushKey({0x39, ' '});  // typed while held, it still arrives after the release
  const auto released = std::chrono::steady_clock::now();
  link->Release();
  ASSERT_EQ(held.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(machine.Frame(), before + 1);
  EXPECT_EQ(machine.keyboard.ReadKey(), ' ');

  // The next retrace comes a frame after the release, not at once to catch up.
  windowHost.Retrace(machine);
  EXPECT_GE(std::chrono::steady_clock::now() - released, std::chrono::milliseconds(10));

  link->Hold();
  auto ended = std::async(std::launch::async, [&] {
    try {
      windowHost.Retrace(machine);
    } catch (const pc::ProgramExit& exit) {
      return exit.code;
    }
    return 0;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  link->RequestEnd();
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(ended.get(), pc::kBreakExitCode);
}

}  // namespace

namespace {

// The display's wait: a wake-up sent before it is kept for it and taken once; the other
// descriptor it sleeps beside (the X connection's) ends it as well.
TEST_F(WindowHostTest, TheDisplaysWaitEndsOnAWakeUpOrItsOtherDescriptor) {
  using Clock = std::chrono::steady_clock;
  const auto waited = [&](int alsoFd) {
    const auto start = Clock::now();
    link->WaitForWake(5000, alsoFd);
    return Clock::now() - start;
  };
  link->Notify(host::ShowLink::Wake::kFrameReady);
  link->Notify(host::ShowLink::Wake::kFrameReady);
  EXPECT_LT(waited(-1), std::chrono::seconds(2)) << "sent before the wait";
  const auto start = Clock::now();
  link->WaitForWake(60, -1);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50)) << "both taken by the first";

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_LT(waited(fds[0]), std::chrono::seconds(2)) << "the other descriptor readable";
  close(fds[0]);
  close(fds[1]);

  auto later = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    link->Notify(host::ShowLink::Wake::kBreak);
  });
  EXPECT_LT(waited(-1), std::chrono::seconds(2)) << "sent from another thread during the wait";
  later.get();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace
