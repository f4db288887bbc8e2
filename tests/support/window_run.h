#pragma once

// The fixture of the window's tests: korvid.exe started on a virtual display of the test's own,
// its window's frames told by F12 and compared with the capture program's, and what the test saw
// when it gives up. A test that needs a display is TEST_F(WindowRun, ...), with
// `using test::WindowRun;`, in any test file: tests/CMakeLists.txt runs the suite WindowRun alone,
// with the machine to itself, under CTest's label `display`.
//
//   TEST_F(WindowRun, F12TellsAFrame) {
//     NeedDisplay();
//     if (IsSkipped() || HasFatalFailure()) return;
//     const auto dir = test::MakeRunFolder();
//     test::ChildProcess show;
//     StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "none"}, PicturesIn(dir));
//     std::string window;
//     ASSERT_TRUE(test::WaitForWindow(display, window)) << WhatWasSeen(dir);
//     uint64_t frame = 0;
//     ASSERT_TRUE(WaitForFrame(window, dir, 100, frame)) << WhatWasSeen(dir);
//     ...
//   }

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/capture_run.h"
#include "tests/support/child_process.h"
#include "tests/support/virtual_display.h"
#include "tests/support/wait_for.h"
#include "tests/support/window_manager.h"
#include "tests/support/window_picture.h"
#include "tests/support/x_window.h"

namespace test {

// A frame of the show lasts 800 x 449 dot clocks of 25.175 MHz.
constexpr double kFrameSeconds = 1796.0 / 125875.0;

class WindowRun : public ::testing::Test {
 public:
  // Skips the test where korvid.exe is not built.
  void SetUp() override;

  // Starts the virtual display (skips the test where Xvfb, xdotool or ImageMagick's import is not
  // installed; fails it where the display does not start).
  void NeedDisplay(const std::string& screen = "1024x768x24");

  // korvid.exe, started from the folder that holds it, on the virtual display, with its
  // standard output and error in dir/out.txt and dir/err.txt and its message box written to
  // dir/box.txt instead of shown. renderer: "SDL_RENDER_DRIVER" for SDL's choice (the CPU's
  // scaler on a virtual display), "SDL_RENDER_DRIVER=opengl" for SDL's OpenGL renderer. env as
  // ChildProcess::Start takes it, after the fixture's own.
  void StartShow(ChildProcess& show, const std::filesystem::path& dir,
                 const std::string& renderer = "SDL_RENDER_DRIVER",
                 const std::vector<std::string>& options = {},
                 const std::vector<std::string>& env = {});
  // The environment that checks korvid.exe's leaks under the sanitizers (see window_run.cpp).
  static std::vector<std::string> LeakOptions();
  // The environment that makes dir/pictures the user's pictures folder, where F12 saves.
  static std::vector<std::string> PicturesIn(const std::filesystem::path& dir);

  // F12 in the window, and the frame its line on standard error (dir/err.txt) names: the frame
  // on screen. The first F12 of a run is pressed again each second until a line comes: a window
  // that has not yet been drawn takes no key. 0 when no line comes within kEndBound, or it says
  // the picture was not saved. `saved`, when given, gets the name of the 320 x 400 picture the
  // line names (a second picture of a frame has a name of its own: korvid-NNNNN-2.png).
  uint64_t SaveFrame(const std::string& window, const std::filesystem::path& dir,
                     std::filesystem::path* saved = nullptr) const;
  // Where F12 first saved frame N: dir/pictures/korvid-NNNNN.png, with "-4x3" or "-screen" the
  // picture enlarged to 4:3 and as on screen.
  static std::filesystem::path SavedPicture(const std::filesystem::path& dir, uint64_t frame,
                                            const std::string& suffix = "");
  // F12 until it tells frame `frame` or a later one, the last told in `told`: pressed again
  // after the time the frames still to come take, so a wait of seconds takes a few presses.
  ::testing::AssertionResult WaitForFrame(const std::string& window,
                                          const std::filesystem::path& dir, uint64_t frame,
                                          uint64_t& told,
                                          std::chrono::milliseconds bound = kStartBound) const;

  // A capture run (with `args`) giving the pictures of frames from to to, as dir/fN.png.
  static CaptureResult CaptureFrames(std::vector<std::string> args, int from, int to);
  // The frame of those that the screenshot shows best, and how well.
  static Match BestMatch(const RgbImage& shot, const CaptureResult& frames, int from, int to,
                         int& bestFrame);
  // Checks that a screenshot shows one of the frames from to to: the picture on most of it,
  // black bars around; with `somethingShown`, a hundred samples inside what the frame shows.
  static void ExpectShows(const RgbImage& shot, const CaptureResult& frames, int from, int to,
                          bool somethingShown, const std::string& what);
  // The first of frames 35, 70, ... 420 with something on it (where a comparison means much),
  // and whether there is one.
  static int FirstFrameWithAPicture(bool& somethingShown);

  // Starts openbox on the display (a failure is the test's); it runs to the end of the test.
  void StartManager();

  // What the test saw when it gave up waiting: the show's output (with dir), the X server's
  // windows and, where one runs, the window manager's output.
  std::string WhatWasSeen(const std::filesystem::path& dir = {}) const;

  std::filesystem::path bin;  // the build's programs
  VirtualDisplay display;
  std::unique_ptr<WindowManager> manager;  // where one runs
};

}  // namespace test
