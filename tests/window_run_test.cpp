// korvid.exe itself, under a virtual X server: the window shows the frames the capture program
// computes, and every way of ending it early ends it at once with the exit code of a break.

#include "tests/support/window_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using namespace test;  // the window tests' harness: tests/support/window_run.h and its parts

// One round of the full-screen test; `from` is a frame with something on it.
void FullScreenRound(WindowRun& run, const std::string& what, int from, bool somethingShown) {
  SCOPED_TRACE(what);
  const fs::path dir = MakeRunFolder();
  ChildProcess show;
  run.StartShow(show, dir, "SDL_RENDER_DRIVER",
                {"--sound", "none", "--fullscreen", "--window", "800x500"}, run.PicturesIn(dir));
  std::string window;
  ASSERT_TRUE(WaitForWindow(run.display, window)) << run.WhatWasSeen(dir);
  // F12 before and after each screenshot tells the frames it may show.
  uint64_t before = 0;
  ASSERT_TRUE(run.WaitForFrame(window, dir, static_cast<uint64_t>(from), before))
      << run.WhatWasSeen(dir);
  const auto screen = Screenshot(run.display, "root", dir / "screen.png");
  const uint64_t first = run.SaveFrame(window, dir);
  Key(run.display, window, "F11");
  // Its key comes after the window's new size: F12 then tells a frame drawn at that size.
  ASSERT_TRUE(WaitForSize(run.display, window, 800, 500)) << run.WhatWasSeen(dir);
  const uint64_t windowedFrom = run.SaveFrame(window, dir);
  const auto windowed = Screenshot(run.display, window, dir / "window.png");
  const uint64_t second = run.SaveFrame(window, dir);
  show.Signal(SIGTERM);
  const auto code = show.Wait(kEndBound);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 255);
  ASSERT_GE(first, before) << run.WhatWasSeen(dir);
  ASSERT_GT(windowedFrom, first) << run.WhatWasSeen(dir);
  ASSERT_GE(second, windowedFrom) << run.WhatWasSeen(dir);

  const auto shots = run.CaptureFrames({}, static_cast<int>(before), static_cast<int>(first));
  ASSERT_EQ(shots.exitCode, 0) << shots.err;
  ASSERT_TRUE(screen) << "no screenshot";
  ASSERT_EQ(screen->width, 1280);
  ASSERT_EQ(screen->height, 720);
  run.ExpectShows(*screen, shots, static_cast<int>(before), static_cast<int>(first), somethingShown,
                  "full screen");

  const auto shots2 =
      run.CaptureFrames({}, static_cast<int>(windowedFrom), static_cast<int>(second));
  ASSERT_EQ(shots2.exitCode, 0) << shots2.err;
  ASSERT_TRUE(windowed) << "no screenshot";
  EXPECT_EQ(windowed->width, 800) << "not the window asked for";
  EXPECT_EQ(windowed->height, 500) << "not the window asked for";
  run.ExpectShows(*windowed, shots2, static_cast<int>(windowedFrom), static_cast<int>(second),
                  somethingShown, "windowed");
  EXPECT_EQ(ReadFileText(dir / "out.txt"),
            "Sound Device?\n0=No Sound\n1=PC Speaker\n"
            "2=Soundblaster at 220H\n0\n")
      << "the answer is shown after the question, as if typed";
}

TEST_F(WindowRun, WithoutADisplayItSaysSoAndAsksNothing) {
  const fs::path dir = MakeRunFolder();
  ChildProcess show;
  std::vector<std::string> env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  const auto leaks = LeakOptions();
  env.insert(env.end(), leaks.begin(), leaks.end());
  show.Start({"./korvid.exe"}, env, bin, dir / "out.txt", dir / "err.txt");
  show.Input("0\n");
  const auto code = show.Wait(milliseconds(10000));
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 69);
  EXPECT_EQ(ReadFileText(dir / "out.txt"), "") << "the questions were asked";
  const std::string err = ReadFileText(dir / "err.txt");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("DISPLAY"), std::string::npos) << err;
}

// A failure before the show is the run-time's own line on standard output (where the show has
// one), one line on standard error naming the file or the value and what is wrong, and, without
// a terminal as here (the menu starts it so), the same line in a message box.
TEST_F(WindowRun, AFailureBeforeTheShowIsOneLineAndAMessageBoxWithoutATerminal) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  struct Case {
    const char* what;
    std::function<std::vector<std::string>(const fs::path&)> options;
    int code;
    std::string out;   // in the show's own output
    std::string line;  // in the line, after "korvid.exe: "
  };
  const Case cases[] = {
      {"a folder without korvid.exe",
       [](const fs::path& dir) {
         fs::create_directory(dir / "empty");
         return std::vector<std::string>{"--sound", "none", "--dir", (dir / "empty").string()};
       },
       2, "Runtime error 002 at ", "/empty/korvid.exe: no such file"},
      {"an empty korvid.exe",
       [](const fs::path& dir) {
         fs::create_directory(dir / "short");
         std::ofstream(dir / "short" / "korvid.exe");
         return std::vector<std::string>{"--sound", "none", "--dir", (dir / "short").string()};
       },
       100, "Runtime error 100 at ", "/short/korvid.exe: too short (0 bytes)"},
      {"a --dir that is no folder",
       [](const fs::path&) {
         return std::vector<std::string>{"--dir", "/no/such/folder"};
       },
       64, "", "--dir \"/no/such/folder\": No such file or directory"},
      {"a rate left out",
       [](const fs::path&) {
         return std::vector<std::string>{"--sound", "sb:"};
       },
       64, "", "--sound \"sb:\": the mixing rate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = MakeRunFolder();
    ChildProcess show;
    StartShow(show, dir, "SDL_RENDER_DRIVER", c.options(dir));
    show.CloseInput();
    const auto code = show.Wait(kStartBound);
    ASSERT_TRUE(code) << "still running" << WhatWasSeen(dir);
    EXPECT_EQ(*code, c.code);
    const std::string out = ReadFileText(dir / "out.txt");
    if (c.out.empty()) {
      EXPECT_EQ(out, "");
    } else {
      EXPECT_NE(out.find(c.out), std::string::npos) << out;
    }
    const std::string err = ReadFileText(dir / "err.txt");
    const std::string first = err.substr(0, err.find('\n'));
    EXPECT_EQ(first.rfind("korvid.exe: ", 0), 0u) << err;
    EXPECT_NE(first.find(c.line), std::string::npos) << err;
    if (c.code != 64) {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // The box, titled with the program's name, shows the same line.
    EXPECT_EQ(ReadFileText(dir / "box.txt"), "korvid.exe: " + first + "\n");
  }
}

// The real message box comes up on the display and waits for its OK, which Enter gives.
TEST_F(WindowRun, TheMessageBoxWaitsForItsOk) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = MakeRunFolder();
  ChildProcess show;
  StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "sb:"}, {"KORVID_MESSAGE_BOX_LOG"});
  unsigned long box = 0;
  const auto boxUp = WaitFor(
      "a message box titled korvid.exe", kStartBound,
      [&] {
        box = TopWindowTitled(display, "korvid.exe");
        return box != 0;
      },
      milliseconds(20));
  ASSERT_TRUE(boxUp) << WhatWasSeen(dir);
  // Still there a moment later: the time is what is tested.
  EXPECT_FALSE(show.Wait(milliseconds(300))) << "it did not wait for the box";
  display.Run("xdotool key --window " + std::to_string(box) + " Return");
  const auto code = show.Wait(kEndBound);
  ASSERT_TRUE(code) << "still running after the box's OK" << WhatWasSeen(dir);
  EXPECT_EQ(*code, 64);
  EXPECT_NE(ReadFileText(dir / "err.txt").find("--sound \"sb:\""), std::string::npos);
}

// The window's class is the program's name as the menu entry knows it, and a window asked for
// larger than the screen is made to fit it, with a line that says so.
TEST_F(WindowRun, ItsClassIsKorvidAndATooLargeWindowFitsTheScreen) {
  NeedDisplay("1280x1024x24");
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = MakeRunFolder();
  ChildProcess show;
  StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "none", "--window", "16384x16384"});
  std::string window;
  ASSERT_TRUE(WaitForWindow(display, window)) << WhatWasSeen(dir);
  EXPECT_EQ(WindowClass(display, window),
            std::make_pair(std::string("korvid"), std::string("korvid")));
  const WindowGeometry at = GeometryOf(display, window);
  EXPECT_EQ(at.width, 1280) << at.Text();
  EXPECT_EQ(at.height, 960) << at.Text();
  EXPECT_GE(at.x, 0) << at.Text();
  EXPECT_GE(at.y, 0) << at.Text();
  std::vector<std::string> lines;
  ASSERT_TRUE(WaitForLines(dir / "err.txt", "usable area", 1, lines)) << WhatWasSeen(dir);
  ASSERT_EQ(lines.size(), 1u) << WhatWasSeen(dir);
  EXPECT_NE(lines[0].find("--window 16384x16384"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("1280x960"), std::string::npos) << lines[0];
  show.Signal(SIGTERM);
  const auto code = show.Wait(kEndBound);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 255);
}

TEST_F(WindowRun, ShowsTheFramesOfTheCaptureProgramAndEndsWhenTheWindowIsClosed) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  // The first frame worth comparing: one with something on it, in the first seconds.
  bool somethingShown = false;
  const int first = FirstFrameWithAPicture(somethingShown);

  // The CPU's scaler (chosen where, as here, the only renderer rasterizes in software) and
  // SDL's OpenGL renderer, which a graphics card would run.
  for (const std::string renderer : {"", "opengl"}) {
    SCOPED_TRACE(renderer.empty() ? "cpu" : renderer);
    const fs::path dir = MakeRunFolder();
    ChildProcess show;
    StartShow(show, dir,
              renderer.empty() ? std::string("SDL_RENDER_DRIVER") : "SDL_RENDER_DRIVER=" + renderer,
              {}, PicturesIn(dir));
    show.Input("0\n");
    std::string window;
    ASSERT_TRUE(WaitForWindow(display, window)) << WhatWasSeen(dir);
    const auto opened = Clock::now();
    // Another shape than 4:3, so the picture is letterboxed.
    display.Run("xdotool windowsize " + window + " 900 600");
    ASSERT_TRUE(WaitForSize(display, window, 900, 600)) << WhatWasSeen(dir);
    uint64_t from = 0;
    ASSERT_TRUE(WaitForFrame(window, dir, first, from)) << WhatWasSeen(dir);
    const auto shot = Screenshot(display, window, dir / "shot.png");
    // F12 just after tells the frame on screen then. The window shows frame n about n frames
    // after it opens, a little later where the start of the renderer or a busy machine holds it
    // up: at most 40 frames later, and at most 10 early.
    const double shotAt = std::chrono::duration<double>(Clock::now() - opened).count();
    const uint64_t to = SaveFrame(window, dir);
    const double toldAt = std::chrono::duration<double>(Clock::now() - opened).count();
    ASSERT_GE(to, from) << WhatWasSeen(dir);
    EXPECT_GE(static_cast<double>(to), shotAt / kFrameSeconds - 40) << "behind the clock";
    EXPECT_LE(static_cast<double>(to), toldAt / kFrameSeconds + 10) << "ahead of the clock";
    ASSERT_TRUE(shot) << "no screenshot";
    EXPECT_EQ(shot->width, 900);
    EXPECT_EQ(shot->height, 600);

    display.Run("xdotool windowclose " + window);
    const auto code = show.Wait(kEndBound);
    ASSERT_TRUE(code) << "still running after its window was closed" << WhatWasSeen(dir);
    EXPECT_EQ(*code, 255) << ReadFileText(dir / "err.txt");
    EXPECT_FALSE(show.LeftProcessesBehind());

    // The screenshot shows one of the frames that F12 told before and after it.
    const auto expected = CaptureFrames({}, static_cast<int>(from), static_cast<int>(to));
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    int bestFrame = 0;
    const Match best =
        BestMatch(*shot, expected, static_cast<int>(from), static_cast<int>(to), bestFrame);
    const std::string which = "best frame " + std::to_string(bestFrame) + " of " +
                              std::to_string(from) + " to " + std::to_string(to);
    EXPECT_GT(best.samples, 100000) << which;
    EXPECT_GE(best.Share(), 0.995) << which;
    if (somethingShown) {
      EXPECT_GT(best.pictureSamples, 200) << which;
      EXPECT_GE(best.PictureShare(), 0.99) << which;
    }
    EXPECT_TRUE(best.barsBlack);
    std::printf("%s: matched %s: %.4f of %d samples, %.4f of %d in the picture\n",
                renderer.empty() ? "cpu" : renderer.c_str(), which.c_str(), best.Share(),
                best.samples, best.PictureShare(), best.pictureSamples);
  }
}

// A key typed in the window during the first title line ends the title after that line, so
// that by frame 300 the show is in the part after it, as the capture program shows with the key.
TEST_F(WindowRun, AKeyTypedInTheWindowReachesTheShow) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = MakeRunFolder();
  ChildProcess show;
  StartShow(show, dir, "SDL_RENDER_DRIVER", {}, PicturesIn(dir));
  show.Input("0\n");
  std::string window;
  ASSERT_TRUE(WaitForWindow(display, window)) << WhatWasSeen(dir);
  // The first title line is on screen from frame 2 to 229.
  uint64_t before = 0;
  ASSERT_TRUE(WaitForFrame(window, dir, 35, before)) << WhatWasSeen(dir);
  Key(display, window, "space");
  const uint64_t keyed = SaveFrame(window, dir);  // the key came before F12's
  ASSERT_LE(keyed, 229u) << "the key came after the first title line" << WhatWasSeen(dir);
  const int target = 300;
  uint64_t from = 0;
  ASSERT_TRUE(WaitForFrame(window, dir, target, from)) << WhatWasSeen(dir);
  const auto shot = Screenshot(display, window, dir / "shot.png");
  const uint64_t to = SaveFrame(window, dir);
  ASSERT_GE(to, from) << WhatWasSeen(dir);
  show.Signal(SIGTERM);
  const auto code = show.Wait(kEndBound);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 255);

  ASSERT_TRUE(shot) << "no screenshot";
  // A key in any frame of the first line gives the same show after it.
  const auto expected = CaptureFrames({"--key", std::to_string(keyed) + ":space"},
                                      static_cast<int>(from), static_cast<int>(to));
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  int bestFrame = 0;
  const Match best =
      BestMatch(*shot, expected, static_cast<int>(from), static_cast<int>(to), bestFrame);
  EXPECT_GE(best.Share(), 0.995) << "best frame " << bestFrame;
  EXPECT_GE(best.PictureShare(), 0.99) << "best frame " << bestFrame;
  // Without the key the picture there is another one.
  const auto without = CaptureFrames({}, static_cast<int>(from), static_cast<int>(from));
  ASSERT_EQ(without.exitCode, 0) << without.err;
  int ignored = 0;
  EXPECT_LT(
      BestMatch(*shot, without, static_cast<int>(from), static_cast<int>(from), ignored).Share(),
      0.9);
}

TEST_F(WindowRun, SignalsEndItAtOnceInTheDialogueAndInTheShow) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  struct Case {
    const char* when;
    bool answer;
    int signal;
  };
  for (const Case c : {Case{"in the dialogue", false, SIGINT}, Case{"in the show", true, SIGTERM},
                       Case{"in the show", true, SIGINT}}) {
    const fs::path dir = MakeRunFolder();
    ChildProcess show;
    StartShow(show, dir);
    if (c.answer) {
      show.Input("0\n");
      std::string window;
      ASSERT_TRUE(WaitForWindow(display, window)) << WhatWasSeen(dir);
    } else {
      const auto asked = WaitFor("the question on standard output", kStartBound,
                                 [&] { return !ReadFileText(dir / "out.txt").empty(); });
      ASSERT_TRUE(asked) << WhatWasSeen(dir);
    }
    show.Signal(c.signal);
    const auto code = show.Wait(kEndBound);
    ASSERT_TRUE(code) << "still running after signal " << c.signal << " " << c.when
                      << WhatWasSeen(dir);
    EXPECT_EQ(*code, 255) << c.when << "\n" << ReadFileText(dir / "err.txt");
    EXPECT_FALSE(show.LeftProcessesBehind());
    EXPECT_TRUE(WindowNamed(display).empty()) << "window left open";
  }
}

// Another program can make the window larger than any surface SDL can make (up to 32767 a
// side): the window draws a part the size of the screen in its middle, and goes on as before
// once it is small again. Moved so that its middle is on the screen, the part shows the show.
// With the CPU's scaler. SDL's OpenGL renderer draws a part the same way, but Mesa's software
// rasterizer takes the window's size from the X server itself, and a resize that comes between
// the window's look at the size and the driver's still reaches the driver, which fails at that
// size: that round would test Mesa's timing, not ours.
TEST_F(WindowRun, AHugeWindowShowsThePictureInItsMiddle) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  bool somethingShown = false;
  const int first = FirstFrameWithAPicture(somethingShown);
  const int last = first + 50;
  const auto expected = CaptureFrames({}, first, last);
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  const fs::path dir = MakeRunFolder();
  ChildProcess show;
  StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "none"}, PicturesIn(dir));
  std::string window;
  ASSERT_TRUE(WaitForWindow(display, window)) << WhatWasSeen(dir);
  uint64_t from = 0;
  ASSERT_TRUE(WaitForFrame(window, dir, first, from)) << WhatWasSeen(dir);
  // F12 no more while the window is huge: its picture as on screen would be the window's size.
  display.Run("xdotool windowsize " + window + " 32767 32767");
  // The screen is 1024 x 768: the part's corner is this far into the window.
  display.Run("xdotool windowmove " + window + " -15871 -15999");
  // The part is drawn once the window has its new size; until then the screen shows the small
  // window, moved away.
  std::optional<RgbImage> screen;
  const auto partShown = WaitFor(
      "the screen to show one of frames " + std::to_string(first) + " to " + std::to_string(last),
      kEndBound, [&](std::string& saw) {
        screen = Screenshot(display, "root", dir / "screen.png");
        if (!screen) return false;
        int bestFrame = 0;
        const Match m = BestMatch(*screen, expected, first, last, bestFrame);
        saw = "frame " + std::to_string(bestFrame) + " best, " + std::to_string(m.Share()) +
              " of the samples alike";
        return m.Share() >= 0.995;
      });
  ASSERT_TRUE(partShown) << WhatWasSeen(dir);
  ExpectShows(*screen, expected, first, last, somethingShown, "a huge window");

  display.Run("xdotool windowsize " + window + " 640 480");
  display.Run("xdotool windowmove " + window + " 0 0");
  ASSERT_TRUE(WaitForSize(display, window, 640, 480)) << WhatWasSeen(dir);
  // F12's key comes after the window's new size: it saves the window as it is now.
  const uint64_t later = SaveFrame(window, dir);
  EXPECT_GT(later, from) << "the show did not go on" << WhatWasSeen(dir);
  const auto saved = ReadRgbPng(SavedPicture(dir, later, "-screen"));
  ASSERT_TRUE(saved) << SavedPicture(dir, later, "-screen");
  EXPECT_EQ(saved->width, 640);
  EXPECT_EQ(saved->height, 480);
  const auto ended = show.Wait(milliseconds(0));
  ASSERT_FALSE(ended) << "ended with " << *ended << ": " << ReadFileText(dir / "err.txt");
  const auto small = Screenshot(display, window, dir / "small.png");
  ASSERT_TRUE(small) << "no screenshot";
  EXPECT_EQ(small->width, 640);
  show.Signal(SIGTERM);
  const auto code = show.Wait(kEndBound);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 255) << ReadFileText(dir / "err.txt");
}

// Started with its standard output into a pipe that nobody reads any more (`korvid | head -c 1`)
// the show goes on: what it writes there is only a copy of what the window shows.
TEST_F(WindowRun, AStandardOutputThatGoesAwayDoesNotEndTheShow) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = MakeRunFolder();
  int gone[2];
  ASSERT_EQ(pipe(gone), 0);
  // As StartShow does, but with the pipe for standard output, its reader closed.
  std::vector<std::string> environment = {"DISPLAY=" + display.Name(), "WAYLAND_DISPLAY",
                                          "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"};
  const auto leaks = LeakOptions();
  environment.insert(environment.end(), leaks.begin(), leaks.end());
  const auto pictures = PicturesIn(dir);
  environment.insert(environment.end(), pictures.begin(), pictures.end());
  ChildProcess piped;
  piped.Start({"./korvid.exe", "--sound", "none"}, environment, bin,
              "/proc/self/fd/" + std::to_string(gone[1]), dir / "err.txt");
  close(gone[0]);
  close(gone[1]);
  std::string window;
  ASSERT_TRUE(WaitForWindow(display, window)) << WhatWasSeen(dir);
  // A second of the show, its answer long written.
  uint64_t told = 0;
  ASSERT_TRUE(WaitForFrame(window, dir, 70, told)) << WhatWasSeen(dir);
  EXPECT_FALSE(piped.Wait(milliseconds(0))) << "ended: " << ReadFileText(dir / "err.txt");
  piped.Signal(SIGTERM);
  const auto code = piped.Wait(kEndBound);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 255) << ReadFileText(dir / "err.txt");
}

// Full screen from the start, then F11: the picture fills the screen at 4:3, centred, and the
// window comes back at the size asked for, with the picture laid out for the window as it really
// is. Without a window manager nobody carries out SDL's request for full screen: the window
// covers the screen itself. With one (openbox), the manager does it.
TEST_F(WindowRun, FullScreenFillsTheScreenAndF11GivesTheWindowBack) {
  NeedDisplay("1280x720x24");  // wider than 4:3, so the picture stands between black bars
  if (IsSkipped() || HasFatalFailure()) return;
  bool somethingShown = false;
  const int from = FirstFrameWithAPicture(somethingShown);
  FullScreenRound(*this, "without a window manager", from, somethingShown);
  if (HasFatalFailure()) return;
  if (!OnPath("openbox")) {
    std::printf("openbox is not installed (Debian package openbox): no round with a manager\n");
    return;
  }
  StartManager();
  if (HasFatalFailure()) return;
  FullScreenRound(*this, "with openbox", from, somethingShown);
}

// A window manager that does not answer (here openbox, stopped once it has started) never shows
// the window, and SDL waits for it to inside its call that shows the window: a signal ends the
// show all the same, at once.
TEST_F(WindowRun, ASignalEndsItWhileAManagerThatDoesNotAnswerHoldsTheWindowBack) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  if (!OnPath("openbox")) GTEST_SKIP() << "openbox is not installed (Debian package openbox)";
  StartManager();
  if (HasFatalFailure()) return;
  manager->Signal(SIGSTOP);
  const fs::path dir = MakeRunFolder();
  ChildProcess show;
  StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "none"});
  const auto made = WaitFor("a window named korvid, shown or not", kStartBound,
                            [&] { return !WindowNamed(display, "^korvid$", false).empty(); });
  ASSERT_TRUE(made) << WhatWasSeen(dir);
  // Made, then asked to be shown a moment later. That request goes to the stopped manager
  // alone, so nothing outside tells when the show has begun to wait for it: a time it stays,
  // which it takes a few milliseconds of.
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_TRUE(WindowNamed(display).empty()) << "shown all the same";
  show.Signal(SIGTERM);
  const auto code = show.Wait(kEndBound);
  const std::string seen = code ? "" : WhatWasSeen(dir);  // with openbox still stopped
  manager->Signal(SIGCONT);
  ASSERT_TRUE(code) << "still running after SIGTERM" << seen;
  EXPECT_EQ(*code, 255) << WhatWasSeen(dir);
  EXPECT_FALSE(show.LeftProcessesBehind());
}

// F12 saves the frame on screen, Pause holds the show: the frame counter stands still while it
// is held, and the key that releases it does not reach the show, which goes on as if it had
// never stopped.
TEST_F(WindowRun, F12SavesTheFrameOnScreenAndPauseHoldsTheShow) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = MakeRunFolder();
  const fs::path pictures = dir / "pictures";
  ChildProcess show;
  StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "none"}, PicturesIn(dir));
  std::string window;
  ASSERT_TRUE(WaitForWindow(display, window)) << WhatWasSeen(dir);
  const auto key = [&](const std::string& name) { Key(display, window, name); };

  // In the first title line (frames 2 to 229), where a key would end the titles early.
  uint64_t shown = 0;
  ASSERT_TRUE(WaitForFrame(window, dir, 70, shown)) << WhatWasSeen(dir);
  key("Pause");
  // Held once two F12s in a row tell the same frame.
  uint64_t held = SaveFrame(window, dir);
  const auto holds =
      WaitFor("two F12s in a row to tell the same frame", kEndBound, [&](std::string& saw) {
        const uint64_t again = SaveFrame(window, dir);
        saw = "frames " + std::to_string(held) + " and " + std::to_string(again);
        const bool same = again == held;
        held = again;
        return same && held > 0;
      });
  ASSERT_TRUE(holds) << WhatWasSeen(dir);
  ASSERT_LE(held, 229u) << "held after the first title line";
  // A second held: the time is what is tested.
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_EQ(SaveFrame(window, dir), held) << "the frames went on while held";
  key("space");  // releases the show, and only that
  // Three seconds of the show again, 210 frames at its rate: more than 100 of them on screen.
  std::this_thread::sleep_for(milliseconds(3000));
  const uint64_t after = SaveFrame(window, dir);
  EXPECT_GT(after, held + 100) << "the show did not go on";

  show.Signal(SIGTERM);
  const auto code = show.Wait(kEndBound);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 255);

  // The pictures are the capture program's of the same frames, without any key.
  const auto saved = [&](uint64_t frame, const char* suffix) {
    return SavedPicture(dir, frame, suffix);
  };
  const auto expected = RunCapture(
      {"--png", std::to_string(held) + ":held.png", "--png", std::to_string(after) + ":after.png"});
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  for (const auto& [frame, capture] :
       {std::pair{held, "held.png"}, std::pair{after, "after.png"}}) {
    const auto mine = ReadRgbPng(saved(frame, ""));
    const auto theirs = ReadRgbPng(expected.dir / capture);
    ASSERT_TRUE(mine && theirs) << saved(frame, "");
    EXPECT_EQ(mine->width, 320);
    EXPECT_EQ(mine->height, 400);
    EXPECT_TRUE(mine->rgb == theirs->rgb) << "frame " << frame << " is not the capture's";
    EXPECT_EQ(ReadFileBytes(saved(frame, "")), ReadFileBytes(expected.dir / capture))
        << "frame " << frame << ": not the file korvid-capture --png writes";
    const auto wide = ReadRgbPng(saved(frame, "-4x3"));
    ASSERT_TRUE(wide) << saved(frame, "-4x3");
    EXPECT_EQ(wide->width, 1280);
    EXPECT_EQ(wide->height, 960);
    const Match m = Compare(*wide, *theirs);
    EXPECT_GE(m.Share(), 0.999) << "frame " << frame << " at 4:3";
    // The frame as on screen: the window's size, the look it draws there.
    const auto screen = ReadRgbPng(saved(frame, "-screen"));
    ASSERT_TRUE(screen) << saved(frame, "-screen");
    const auto indexed = ReadIndexedPng(expected.dir / capture);
    ASSERT_TRUE(indexed);
    EXPECT_GE(screen->width, 320);
    EXPECT_TRUE(screen->rgb ==
                LookedScreen(*indexed, host::Look::kAuto, screen->width, screen->height))
        << "frame " << frame << " is not as on screen";
  }
  // Had the releasing key reached the show, the titles would have ended early.
  const auto keyed = RunCapture({"--key", std::to_string(held + 1) + ":space", "--png",
                                 std::to_string(after) + ":keyed.png"});
  ASSERT_EQ(keyed.exitCode, 0) << keyed.err;
  const auto withKey = ReadRgbPng(keyed.dir / "keyed.png");
  const auto mine = ReadRgbPng(saved(after, ""));
  ASSERT_TRUE(withKey && mine);
  EXPECT_FALSE(withKey->rgb == mine->rgb) << "frame " << after << " does not tell";
  for (const auto& entry : fs::directory_iterator(pictures)) {
    EXPECT_EQ(entry.path().extension(), ".png") << "left behind: " << entry.path();
  }
}

// The vga look on screen: at 1600 x 1200 the scan lines, three pixels apart, by the CPU and by
// OpenGL alike and as the look's tables draw them, as bright as the sharp look; F10 turns to the
// next look; at 1152 x 864 auto is the sharp look, pixel for pixel.
TEST_F(WindowRun, TheVgaLookShowsItsLinesWhereTheyFitOnEveryPath) {
  NeedDisplay("1920x1440x24");
  if (IsSkipped() || HasFatalFailure()) return;
  // The logo stands still from frame 710 to 1010.
  const auto capture = RunCapture({"--frames", "1-900", "--png", "900:logo.png"});
  ASSERT_EQ(capture.exitCode, 0) << capture.err;
  const auto logo = ReadIndexedPng(capture.dir / "logo.png");
  ASSERT_TRUE(logo);
  const auto vga = LookedScreen(*logo, host::Look::kVga, 1600, 1200);
  const auto sharp = LookedScreen(*logo, host::Look::kSharp, 1600, 1200);
  const auto smallSharp = LookedScreen(*logo, host::Look::kSharp, 1152, 864);
  ASSERT_NE(vga, sharp);
  std::vector<uint8_t> shown[2];
  for (const std::string renderer : {"", "opengl"}) {
    SCOPED_TRACE(renderer.empty() ? "cpu" : renderer);
    const fs::path dir = MakeRunFolder();
    ChildProcess show;
    StartShow(show, dir,
              renderer.empty() ? std::string("SDL_RENDER_DRIVER") : "SDL_RENDER_DRIVER=" + renderer,
              {"--sound", "none", "--window", "1600x1200"}, PicturesIn(dir));
    std::string window;
    ASSERT_TRUE(WaitForWindow(display, window)) << WhatWasSeen(dir);
    // F10 turns to the next look, draws the frame on screen anew and says so on standard error.
    const auto nextLook = [&] {
      const size_t told = LinesWith(dir / "err.txt", ": look ").size();
      Key(display, window, "F10");
      std::vector<std::string> lines;
      return WaitForLines(dir / "err.txt", ": look ", told + 1, lines);
    };
    // What the window shows once it has drawn it.
    const auto waitToShow = [&](const std::vector<uint8_t>& picture, int width, int height,
                                const std::string& what) {
      return WaitFor("the window to show " + what, kEndBound, [&](std::string& saw) {
        const auto now = Screenshot(display, window, dir / "shot.png");
        if (!now) return false;
        saw = std::to_string(now->width) + "x" + std::to_string(now->height) +
              ", largest difference " + std::to_string(LargestDifference(now->rgb, picture));
        return now->width == width && now->height == height && now->rgb == picture;
      });
    };
    uint64_t from = 0;
    ASSERT_TRUE(WaitForFrame(window, dir, 720, from)) << WhatWasSeen(dir);
    const auto shot = Screenshot(display, window, dir / "vga.png");
    ASSERT_TRUE(shot && shot->width == 1600 && shot->height == 1200);
    EXPECT_LE(LargestDifference(shot->rgb, vga), 2);
    shown[renderer.empty() ? 0 : 1] = shot->rgb;
    EXPECT_NEAR(MeanOf(shot->rgb), MeanOf(sharp), 0.03 * MeanOf(sharp));
    // Each row's brightness comes back three rows on, and differs from the next row's.
    double toNext = 0;
    double toThird = 0;
    const auto rowMean = [&](int y) {
      double sum = 0;
      for (int x = 100; x < 1500; ++x)
        sum += shot->At(x, y)[0] + shot->At(x, y)[1] + shot->At(x, y)[2];
      return sum;
    };
    for (int y = 0; y + 3 < 1200; ++y) {
      toNext += std::abs(rowMean(y) - rowMean(y + 1));
      toThird += std::abs(rowMean(y) - rowMean(y + 3));
    }
    EXPECT_LT(toThird, toNext / 2) << toThird << " against " << toNext;

    ASSERT_TRUE(nextLook()) << WhatWasSeen(dir);  // auto, then sharp
    EXPECT_TRUE(waitToShow(sharp, 1600, 1200, "the sharp look")) << WhatWasSeen(dir);
    ASSERT_TRUE(nextLook()) << WhatWasSeen(dir);
    ASSERT_TRUE(nextLook()) << WhatWasSeen(dir);  // vga, then auto again
    display.Run("xdotool windowsize " + window + " 1152 864");
    ASSERT_TRUE(WaitForSize(display, window, 1152, 864)) << WhatWasSeen(dir);
    EXPECT_TRUE(waitToShow(smallSharp, 1152, 864, "auto at 1152 x 864, the sharp look"))
        << WhatWasSeen(dir);
    EXPECT_LE(SaveFrame(window, dir), 1010u) << "the logo went on: the screenshots are not of it";

    show.Signal(SIGTERM);
    const auto code = show.Wait(kEndBound);
    ASSERT_TRUE(code);
    const std::string said = ReadFileText(dir / "err.txt");
    for (const char* line :
         {"look sharp: sharp pixels", "look vga: the scan lines", "look auto: the scan lines"}) {
      EXPECT_NE(said.find(line), std::string::npos) << line << " not in: " << said;
    }
  }
  EXPECT_LE(LargestDifference(shown[0], shown[1]), 2) << "the CPU and OpenGL differ";
}

// The player in the window: a start at a chapter or a frame shows the capture program's picture
// of that frame; PageDown, PageUp, Home and the steps while paused land where the host's key
// table says; and a loop goes on past the show's end into the titles of its next round. F12
// tells each frame on screen, whose picture is the capture's of the run without keys.
TEST_F(WindowRun, ThePlayerStartsAnywhereItsKeysLandWhereTheTableSaysAndItLoops) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  constexpr const char* kTime = "12:00:00.00";
  struct Step {
    std::string keys;  // sent in turn; "back" steps back to `frame` from the frame on screen
    uint64_t frame;    // what F12 then saves; 0: any frame in round 2's titles
  };
  struct Session {
    std::vector<std::string> options;
    std::vector<Step> steps;
  };
  const Session sessions[] = {
      {{"--start", "plasma"},
       {{"Pause", 1339},
        {"Next", 2403},
        {"Next", 3153},
        {"Next", 4193},
        {"Next", 5307},
        {"Prior", 4193},
        {"Left", 4192},
        {"period", 4193},
        {"Home", 1},
        {"Next", 688}}},
      {{"--start", "1800"}, {{"Pause", 1800}, {"Prior", 1339}, {"Right", 1340}}},
      {{"--start", "6700", "--loop"}, {{"Pause", 6739}, {"space", 0}}},
  };
  for (const Session& session : sessions) {
    SCOPED_TRACE(session.options[1]);
    const fs::path dir = MakeRunFolder();
    ChildProcess show;
    std::vector<std::string> options = {"--sound", "none"};
    options.insert(options.end(), session.options.begin(), session.options.end());
    auto env = PicturesIn(dir);
    env.push_back(std::string("KORVID_TEST_TIME_OF_DAY=") + kTime);
    StartShow(show, dir, "SDL_RENDER_DRIVER", options, env);
    std::string window;
    ASSERT_TRUE(WaitForWindow(display, window)) << ReadFileText(dir / "err.txt");
    const auto key = [&](const std::string& name, int times = 1) {
      display.Run("xdotool key --window " + window + " --repeat " + std::to_string(times) +
                  " --delay 20 " + name);
    };
    fs::path lastSaved;  // the last F12's 320 x 400 picture
    const auto shot = [&] { return SaveFrame(window, dir, &lastSaved); };
    // F12 until the frame on screen is the one a jump went to (or, for 0, one of the titles of
    // the next round): a jump lands when its run gets there. Then once more, until two F12s in a
    // row save the same picture of that frame: the one the window settled on.
    const auto shotOf = [&](uint64_t want) {
      uint64_t frame = 0;
      uint64_t before = 0;  // the frame F12 told before, where it was one wanted
      std::vector<uint8_t> picture;
      const auto landedThere = WaitFor(
          want != 0 ? "F12 to save frame " + std::to_string(want) + " twice alike"
                    : "F12 to tell two frames of the next round's titles",
          kStartBound,
          [&](std::string& saw) {
            frame = shot();
            saw = "frame " + std::to_string(frame);
            const bool there = want != 0 ? frame == want : frame > 0 && frame < 688;
            if (!there) {
              before = 0;
              return false;
            }
            auto now = ReadFileBytes(lastSaved);
            const bool settled = before != 0 && (want == 0 || now == picture);
            before = frame;
            picture = std::move(now);
            return settled;
          },
          milliseconds(20));
      EXPECT_TRUE(landedThere) << WhatWasSeen(dir);
      return frame;
    };
    struct Landing {
      uint64_t frame;  // F12's
      uint64_t want;
      fs::path picture;
    };
    std::vector<Landing> landed;
    for (const Step& step : session.steps) {
      key(step.keys);
      uint64_t frame = 0;
      if (step.keys == "Pause") {
        // The start went on a few frames before the pause: back, or on, to it one by one.
        // Held once two shots show the same frame.
        frame = shot();
        const auto holds =
            WaitFor("two F12s in a row to tell the same frame", kEndBound, [&](std::string& saw) {
              const uint64_t again = shot();
              saw = "frames " + std::to_string(frame) + " and " + std::to_string(again);
              const bool same = again == frame;
              frame = again;
              return same && frame > 0;
            });
        ASSERT_TRUE(holds) << WhatWasSeen(dir);
        if (frame > step.frame) key("Left", static_cast<int>(frame - step.frame));
        if (frame < step.frame) key("Right", static_cast<int>(step.frame - frame));
      }
      frame = shotOf(step.frame);
      landed.push_back({frame, step.frame, lastSaved});
    }
    show.Signal(SIGTERM);
    const auto code = show.Wait(kEndBound);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 255);

    std::vector<std::string> args = {"--time-of-day", kTime};
    std::vector<uint64_t> asked;
    for (const auto& [frame, want, saved] : landed) {
      if (want != 0) {
        EXPECT_EQ(frame, want) << ReadFileText(dir / "err.txt");
      } else {
        EXPECT_GT(frame, 0u) << "no frame of round 2";
        EXPECT_LT(frame, 688u) << "not in round 2's titles";
      }
      if (std::find(asked.begin(), asked.end(), frame) != asked.end()) continue;
      asked.push_back(frame);
      args.insert(args.end(),
                  {"--png", std::to_string(frame) + ":f" + std::to_string(frame) + ".png"});
    }
    const auto expected = RunCapture(args);
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    for (const auto& [frame, want, saved] : landed) {
      EXPECT_EQ(saved.parent_path(), dir / "pictures");
      EXPECT_EQ(ReadFileBytes(saved),
                ReadFileBytes(expected.dir / ("f" + std::to_string(frame) + ".png")))
          << "frame " << frame << " is not the capture's";
    }
  }
}

// The sound of a start or a jump is the whole run's from the sample of the frame it goes to:
// SDL's disk driver writes what the device takes, 8-bit mono at the mixing rate as the show asks
// for it.
TEST_F(WindowRun, AStartOrAJumpPlaysTheWholeRunsSoundFromThatFramesSample) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const auto whole =
      RunCapture({"--time-of-day", "12:00:00.00", "--wav", "show.wav"}, "2\n16000\n");
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  const auto wav = ReadFileBytes(whole.dir / "show.wav");
  ASSERT_GT(wav.size(), 44u);
  struct Case {
    const char* start;
    const char* key;  // a jump after the start, or nothing
    uint64_t frame;   // where the sound comes from
  };
  // The disk driver writes its file anew each time the device opens: a jump's run opens it
  // again at its target.
  for (const Case c :
       {Case{"plasma", "", 1339}, Case{"4000", "", 4000}, Case{"plasma", "Next", 2403}}) {
    SCOPED_TRACE(std::string(c.start) + " " + c.key);
    const fs::path dir = MakeRunFolder();
    ChildProcess show;
    StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "sb:16000", "--start", c.start},
              {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (dir / "sound.raw").string(),
               "KORVID_TEST_TIME_OF_DAY=12:00:00.00"});
    std::string window;
    ASSERT_TRUE(WaitForWindow(display, window)) << ReadFileText(dir / "err.txt");
    // The disk driver writes what the device takes as the device would play it: 16,000 bytes
    // a second.
    const auto written = [&] {
      std::error_code none;
      const auto size = fs::file_size(dir / "sound.raw", none);
      return none ? 0 : size;
    };
    const auto waitForSound = [&](uintmax_t bytes, const std::string& what) {
      return WaitFor(
          what, kStartBound,
          [&](std::string& saw) {
            saw = std::to_string(written()) + " bytes";
            return written() >= bytes;
          },
          milliseconds(20));
    };
    if (*c.key != '\0') {
      ASSERT_TRUE(waitForSound(8000, "half a second of the start's sound")) << WhatWasSeen(dir);
      const auto before = written();
      Key(display, window, c.key);
      // The jump's run has opened the device again once the file starts over.
      const auto startedOver = WaitFor(
          "the file to start over", kStartBound,
          [&](std::string& saw) {
            saw = std::to_string(written()) + " bytes, " + std::to_string(before) + " before";
            return written() < before;
          },
          milliseconds(20));
      ASSERT_TRUE(startedOver) << WhatWasSeen(dir);
    }
    ASSERT_TRUE(waitForSound(24000, "a second and a half of sound")) << WhatWasSeen(dir);
    show.Signal(SIGTERM);
    const auto code = show.Wait(kEndBound);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 255);
    const auto sound = ReadFileBytes(dir / "sound.raw");
    ASSERT_GT(sound.size(), 8000u) << "not half a second of sound";
    // The music starts with the answers, before the first frame: frame n's sample is the one
    // after n frames of music.
    const size_t from = 44 + static_cast<size_t>(c.frame * 16000 * 1796 / 125875);
    ASSERT_LE(from + sound.size(), wav.size());
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), wav.begin() + static_cast<long>(from)))
        << "not the whole run's sound from frame " << c.frame;
  }
}

}  // namespace
