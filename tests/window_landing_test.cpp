// Where the window's player keys move from after a jump: the jump's target until it is on screen,
// then the frame on screen, whatever the target (the start of the show too).

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "host/window/show_link.h"
#include "host/window/window_host.h"
#include "pc/machine.h"

namespace {

class WindowLanding : public ::testing::TestWithParam<uint64_t> {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0); }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

  WindowLanding()
      : link(std::make_unique<host::ShowLink>()), windowHost(*link), machine(windowHost) {
    pc::InstallMachine(&machine);
  }
  ~WindowLanding() override { pc::InstallMachine(nullptr); }

  // The show polls the status until the retrace begins: one frame on.
  void NextFrame() {
    const uint64_t frame = machine.Frame() + 1;
    while (machine.Frame() != frame) machine.ReadInputStatus();
  }

  std::unique_ptr<host::ShowLink> link;
  host::WindowHost windowHost;
  pc::Machine machine;
};

TEST_P(WindowLanding, AfterAJumpThePlayerMovesFromTheFrameOnScreen) {
  const uint64_t target = GetParam();
  // The run before took the jump and left for this one, which goes to the target.
  link->RequestJump(target);
  ASSERT_EQ(link->TakeJump(), target);
  windowHost.BeginRun();
  windowHost.Lead().Begin(machine, target, {12, 0, 0, 0});
  EXPECT_EQ(link->Position(), target) << "on its way";
  while (machine.Frame() < target) NextFrame();
  EXPECT_EQ(link->Position(), target) << "on screen";
  for (int i = 0; i < 3; ++i) NextFrame();
  EXPECT_EQ(link->Position(), target + 3) << "three frames later";
}

// Home goes to frame 1, which a run reaches in real time from its start, as at the first start.
INSTANTIATE_TEST_SUITE_P(Targets, WindowLanding, ::testing::Values(1u, 2u, 40u),
                         [](const ::testing::TestParamInfo<uint64_t>& each) {
                           return "Frame" + std::to_string(each.param);
                         });

}  // namespace
