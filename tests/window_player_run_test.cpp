// korvid.exe as a player, under a virtual X server: P pauses, a step past the last frame stays
// there, the mouse shows the bar that no screenshot holds, a drag along the strip shows the
// frames under the pointer and lands where it is let go, and a start with keys is the capture
// program's moment, which F12's line names.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/look/sharp_layout.h"
#include "host/player/chapters.h"
#include "host/window/player_bar.h"
#include "tests/support/indexed_png.h"
#include "tests/support/window_run.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::WindowRun;

fs::path Saved(const fs::path& dir, uint64_t frame, const char* suffix = "") {
  char name[40];
  std::snprintf(name, sizeof name, "korvid-%05llu%s.png", static_cast<unsigned long long>(frame),
                suffix);
  return dir / "pictures" / name;
}

// F12 until two of its frames in a row are the same: the show held there.
uint64_t HeldFrame(const WindowRun& run, const std::string& window, const fs::path& dir) {
  uint64_t frame = run.SaveFrame(window, dir);
  for (uint64_t again = run.SaveFrame(window, dir); again != frame && again != 0;
       again = run.SaveFrame(window, dir)) {
    frame = again;
  }
  return frame;
}

// The rows from `top` on of a picture, RGB.
std::vector<uint8_t> RowsFrom(const test::RgbImage& image, int top) {
  return std::vector<uint8_t>(image.rgb.begin() + static_cast<long>(top) * image.width * 3,
                              image.rgb.end());
}

TEST_F(WindowRun, PPausesTheWindowAndAStepPastTheLastFrameLeavesItOpenAndPaused) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = test::MakeRunFolder();
  test::ChildProcess show;
  StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "none", "--start", "6600"},
            PicturesIn(dir));
  std::string window;
  ASSERT_TRUE(test::WaitForWindow(display, window)) << WhatWasSeen(dir);
  test::Key(display, window, "p");
  const uint64_t held = HeldFrame(*this, window, dir);
  ASSERT_GT(held, 0u) << WhatWasSeen(dir);
  ASSERT_LT(held, host::kLastFrame) << "the show ended before the pause";
  std::this_thread::sleep_for(milliseconds(500));  // the time a show not held would go on
  EXPECT_EQ(SaveFrame(window, dir), held) << "P did not hold the show";

  // Steps, more than the frames left: the last frame stays on screen, held, the window open.
  test::Key(display, window,
            "--repeat " + std::to_string(host::kLastFrame - held + 20) + " --delay 5 Right");
  uint64_t told = 0;
  ASSERT_TRUE(WaitForFrame(window, dir, host::kLastFrame, told)) << WhatWasSeen(dir);
  EXPECT_EQ(told, host::kLastFrame);
  EXPECT_FALSE(show.Wait(milliseconds(500))) << "the show ended at a step past its last frame";
  EXPECT_EQ(SaveFrame(window, dir), host::kLastFrame);
  test::Key(display, window, "Right");
  EXPECT_EQ(SaveFrame(window, dir), host::kLastFrame);
  // Released, the show ends as it always does.
  test::Key(display, window, "p");
  const auto code = show.Wait(test::kEndBound);
  ASSERT_TRUE(code) << WhatWasSeen(dir);
  EXPECT_EQ(*code, 0);
}

// P and M are the player's keys: typed in the titles, neither cuts them short as the show's keys
// do.
TEST_F(WindowRun, PAndMNeverReachTheShow) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = test::MakeRunFolder();
  test::ChildProcess show;
  StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "none"}, PicturesIn(dir));
  std::string window;
  ASSERT_TRUE(test::WaitForWindow(display, window)) << WhatWasSeen(dir);
  uint64_t told = 0;
  ASSERT_TRUE(WaitForFrame(window, dir, 60, told)) << WhatWasSeen(dir);
  test::Key(display, window, "m p");
  const uint64_t held = HeldFrame(*this, window, dir);
  test::Key(display, window, "p m");
  ASSERT_TRUE(WaitForFrame(window, dir, held + 300, told)) << WhatWasSeen(dir);
  show.Signal(SIGTERM);
  ASSERT_TRUE(show.Wait(test::kEndBound));
  const auto expected = test::RunCapture({"--png", std::to_string(told) + ":f.png"});
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  EXPECT_EQ(test::ReadFileBytes(Saved(dir, told)), test::ReadFileBytes(expected.dir / "f.png"))
      << "frame " << told << " is not the run without keys'";
}

// A mouse move shows the bar (the window's picture changes at its foot); F12's pictures, the
// screen's too, hold none of it; 2 s after the pointer stands still it is gone.
TEST_F(WindowRun, AMouseMoveShowsTheBarWhichNoScreenshotHolds) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = test::MakeRunFolder();
  test::ChildProcess show;
  StartShow(show, dir, "SDL_RENDER_DRIVER",
            {"--sound", "none", "--start", "plasma", "--window", "800x600"}, PicturesIn(dir));
  std::string window;
  ASSERT_TRUE(test::WaitForWindow(display, window)) << WhatWasSeen(dir);
  test::Key(display, window, "p");
  const uint64_t held = HeldFrame(*this, window, dir);
  ASSERT_GT(held, 0u) << WhatWasSeen(dir);
  const auto expected = test::RunCapture({"--png", std::to_string(held) + ":f.png"});
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  const auto indexed = test::ReadIndexedPng(expected.dir / "f.png");
  ASSERT_TRUE(indexed);
  const std::vector<uint8_t> looked = test::LookedScreen(*indexed, host::Look::kAuto, 800, 600);
  // The foot of the window, where the bar stands over the picture, as the frame has it.
  const int barTop = 600 - 35;
  const std::vector<uint8_t> foot(looked.begin() + barTop * 800 * 3, looked.end());
  const auto footShown = [&](const char* name) {
    const auto shot = test::Screenshot(display, window, dir / name);
    return shot && shot->width == 800 && shot->height == 600 ? RowsFrom(*shot, barTop)
                                                             : std::vector<uint8_t>{};
  };
  // A pointer that was over the window as it opened shows the bar too: gone 2 s after.
  display.Run("xdotool mousemove --window " + window + " 400 300");
  ASSERT_TRUE(test::WaitFor("the frame's own foot", milliseconds(5000), [&] {
    return footShown("before.png") == foot;
  })) << WhatWasSeen(dir);
  display.Run("xdotool mousemove --window " + window + " 420 310");
  ASSERT_TRUE(test::WaitFor("the bar at the window's foot", test::kEndBound, [&] {
    const auto shown = footShown("with.png");
    return !shown.empty() && shown != foot;
  })) << WhatWasSeen(dir);
  EXPECT_EQ(SaveFrame(window, dir), held);
  const auto saved = test::ReadRgbPng(Saved(dir, held, "-screen"));
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->rgb == looked) << "the screen's picture is not the frame as the look draws it";
  EXPECT_EQ(test::ReadFileBytes(Saved(dir, held)), test::ReadFileBytes(expected.dir / "f.png"));
  ASSERT_TRUE(test::WaitFor("the bar gone", milliseconds(5000), [&] {
    return footShown("after.png") == foot;
  })) << WhatWasSeen(dir);
  show.Signal(SIGTERM);
  ASSERT_TRUE(show.Wait(test::kEndBound));
}

// A drag along the strip: the picture follows the pointer, each one near the frame under it, and
// the show lands on the frame where it is let go, held as it was.
TEST_F(WindowRun, ADragAlongTheStripShowsTheFramesUnderThePointerAndLandsWhereLetGo) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = test::MakeRunFolder();
  test::ChildProcess show;
  constexpr const char* kTime = "12:00:00.00";
  auto env = PicturesIn(dir);
  env.push_back(std::string("KORVID_TEST_TIME_OF_DAY=") + kTime);
  StartShow(show, dir, "SDL_RENDER_DRIVER",
            {"--sound", "none", "--start", "plasma", "--window", "800x600"}, env);
  std::string window;
  ASSERT_TRUE(test::WaitForWindow(display, window)) << WhatWasSeen(dir);
  test::Key(display, window, "p");
  ASSERT_GT(HeldFrame(*this, window, dir), 0u) << WhatWasSeen(dir);

  host::PlayerBar bar;
  bar.Layout(800, 600, host::LayoutSharp(800, 600));
  const int y = bar.Y() + 10;
  const auto move = [&](int x) {
    display.Run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
                std::to_string(y));
  };
  move(bar.XOf(1000));
  display.Run("xdotool mousedown 1");
  // Forward into the grid and back into the logo, where the pointer rests.
  std::vector<int> path;
  for (uint64_t frame = 1000; frame <= 2600; frame += 100) path.push_back(bar.XOf(frame));
  for (uint64_t frame = 2600; frame >= 800; frame -= 150) path.push_back(bar.XOf(frame));
  for (const int x : path) {
    move(x);
    std::this_thread::sleep_for(milliseconds(30));
  }
  const int restX = bar.XOf(800);
  const uint64_t rest = bar.FrameAt(restX);
  // Resting, the frame under the pointer comes exactly: the screen shows it.
  const auto expected =
      test::RunCapture({"--time-of-day", kTime, "--png", std::to_string(rest) + ":rest.png"});
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  const auto indexed = test::ReadIndexedPng(expected.dir / "rest.png");
  ASSERT_TRUE(indexed);
  const auto looked = test::LookedScreen(*indexed, host::Look::kAuto, 800, 600);
  ASSERT_TRUE(test::WaitFor(
      "frame " + std::to_string(rest) + " under the resting pointer", test::kEndBound,
      [&] {
        const auto shot = test::Screenshot(display, window, dir / "rest.png");
        return shot &&
               std::equal(shot->rgb.begin(), shot->rgb.begin() + bar.Y() * 800 * 3, looked.begin());
      }))
      << WhatWasSeen(dir);
  const int endX = bar.XOf(3500);
  move(endX);
  display.Run("xdotool mouseup 1");
  const uint64_t landed = bar.FrameAt(endX);
  uint64_t told = 0;
  ASSERT_TRUE(test::WaitFor("F12 to tell frame " + std::to_string(landed), test::kEndBound,
                            [&](std::string& saw) {
                              told = SaveFrame(window, dir);
                              saw = std::to_string(told);
                              return told == landed;
                            }))
      << WhatWasSeen(dir);
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(SaveFrame(window, dir), landed) << "not held where it was let go";
  show.Signal(SIGTERM);
  ASSERT_TRUE(show.Wait(test::kEndBound));
  const auto there =
      test::RunCapture({"--time-of-day", kTime, "--png", std::to_string(landed) + ":landed.png"});
  ASSERT_EQ(there.exitCode, 0) << there.err;
  EXPECT_EQ(test::ReadFileBytes(Saved(dir, landed)), test::ReadFileBytes(there.dir / "landed.png"));
}

// `korvid --start FRAME --key ...` is the capture program's moment with those keys; F12's line
// names the keys the show took (those of the start and one typed since), and the capture program
// given them makes the picture F12 saved.
TEST_F(WindowRun, AStartWithKeysIsTheCaptureProgramsMomentAndF12NamesItsKeys) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = test::MakeRunFolder();
  test::ChildProcess show;
  constexpr const char* kTime = "12:00:00.00";
  auto env = PicturesIn(dir);
  env.push_back(std::string("KORVID_TEST_TIME_OF_DAY=") + kTime);
  StartShow(
      show, dir, "SDL_RENDER_DRIVER",
      {"--sound", "none", "--start", "1672", "--key", "1391", "--key", "1460:up", "--key", "1502"},
      env);
  std::string window;
  ASSERT_TRUE(test::WaitForWindow(display, window)) << WhatWasSeen(dir);
  test::Key(display, window, "p");
  const uint64_t first = HeldFrame(*this, window, dir);
  ASSERT_GE(first, 1672u) << WhatWasSeen(dir);
  // A key of the show's, typed once the pause ends.
  test::Key(display, window, "p");
  std::this_thread::sleep_for(milliseconds(200));
  test::Key(display, window, "a");
  std::this_thread::sleep_for(milliseconds(300));
  test::Key(display, window, "p");
  const uint64_t second = HeldFrame(*this, window, dir);
  ASSERT_GT(second, first) << WhatWasSeen(dir);
  show.Signal(SIGTERM);
  ASSERT_TRUE(show.Wait(test::kEndBound));

  const auto lines = test::LinesWith(dir / "err.txt", " saved as ");
  const auto lineOf = [&](uint64_t frame) {
    const std::string prefix = ": frame " + std::to_string(frame) + " saved as ";
    for (const auto& line : lines) {
      if (line.find(prefix) != std::string::npos) return line;
    }
    return std::string();
  };
  const std::string start = "(the show took --key 1391 --key 1460:up --key 1502";
  EXPECT_NE(lineOf(first).find(start + ")"), std::string::npos) << lineOf(first);
  const std::string later = lineOf(second);
  ASSERT_NE(later.find(start + " --key "), std::string::npos) << later;
  // The keys as the line names them, given to the capture program.
  std::vector<std::string> args = {"--time-of-day", kTime};
  for (size_t at = later.find("--key "); at != std::string::npos;
       at = later.find("--key ", at + 1)) {
    const size_t from = at + 6;
    const size_t to = later.find_first_of(" )", from);
    args.insert(args.end(), {"--key", later.substr(from, to - from)});
  }
  ASSERT_EQ(args.size(), 2u + 2 * 4) << later;
  EXPECT_NE(args.back().find(":a"), std::string::npos) << "the key typed: " << later;
  for (const uint64_t frame : {first, second}) {
    args.insert(args.end(),
                {"--png", std::to_string(frame) + ":f" + std::to_string(frame) + ".png"});
  }
  const auto expected = test::RunCapture(args);
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  const auto withoutKeys =
      test::RunCapture({"--time-of-day", kTime, "--png", std::to_string(first) + ":plain.png"});
  for (const uint64_t frame : {first, second}) {
    EXPECT_EQ(test::ReadFileBytes(Saved(dir, frame)),
              test::ReadFileBytes(expected.dir / ("f" + std::to_string(frame) + ".png")))
        << "frame " << frame << " is not the capture program's with the keys F12 named";
  }
  EXPECT_NE(test::ReadFileBytes(Saved(dir, first)),
            test::ReadFileBytes(withoutKeys.dir / "plain.png"))
      << "the keys change nothing here: not a case";
}

}  // namespace
