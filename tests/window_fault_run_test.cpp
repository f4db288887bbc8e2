// korvid.exe under hostile use, each fault a case: F12 never holds up the picture nor a close,
// its files never replace one another nor anything planted at their names, an end while it
// writes leaves nothing half written, a window made larger than the screen is refused, the
// chapter keys after Home move from the frame on screen, and a message box ends with its
// program.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/window_run.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using namespace test;  // the window tests' harness: tests/support/window_run.h and its parts

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// When the picture on screen changed, seen from outside: patches of the screen read from the X
// server every couple of milliseconds (the plasma changes somewhere in them at every frame).
class PictureWatch {
 public:
  explicit PictureWatch(const VirtualDisplay& display) : x_(XOpenDisplay(display.Name().c_str())) {}
  ~PictureWatch() {
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  PictureWatch(const PictureWatch&) = delete;
  PictureWatch& operator=(const PictureWatch&) = delete;

  bool Open() const { return x_ != nullptr; }

  // Watches until `until`; the times at which the patches changed.
  std::vector<Clock::time_point> Changes(Clock::time_point until) {
    std::vector<Clock::time_point> changes;
    const Window root = DefaultRootWindow(x_);
    const int width = DisplayWidth(x_, DefaultScreen(x_));
    const int height = DisplayHeight(x_, DefaultScreen(x_));
    std::vector<unsigned long> last;
    while (Clock::now() < until) {
      std::vector<unsigned long> now;
      for (int i = 0; i < kPatches; ++i) {
        const int px = width / 4 + (i % 4) * (width / 8);
        const int py = height / 4 + (i / 4) * (height / 4);
        XImage* patch = XGetImage(x_, root, px, py, kPatchWidth, kPatchHeight, AllPlanes, ZPixmap);
        if (patch == nullptr) continue;
        for (int y = 0; y < kPatchHeight; ++y) {
          for (int x = 0; x < kPatchWidth; ++x) now.push_back(XGetPixel(patch, x, y));
        }
        XDestroyImage(patch);
      }
      if (now != last) changes.push_back(Clock::now());
      last = std::move(now);
      std::this_thread::sleep_for(milliseconds(2));
    }
    return changes;
  }

 private:
  static constexpr int kPatches = 12;
  static constexpr int kPatchWidth = 64;
  static constexpr int kPatchHeight = 16;
  Display* x_;
};

// Keys typed into a window through a connection of the test's own, kept open: a program
// started for each key (xdotool) holds the X server up for tens of milliseconds as it connects.
class KeyPresser {
 public:
  explicit KeyPresser(const VirtualDisplay& display) : x_(XOpenDisplay(display.Name().c_str())) {}
  ~KeyPresser() {
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  KeyPresser(const KeyPresser&) = delete;
  KeyPresser& operator=(const KeyPresser&) = delete;

  bool Open() const { return x_ != nullptr; }

  void Press(const std::string& window, KeySym key) {
    XKeyEvent event{};
    event.display = x_;
    event.window = static_cast<Window>(std::stoul(window));
    event.root = DefaultRootWindow(x_);
    event.time = CurrentTime;
    event.same_screen = True;
    event.keycode = XKeysymToKeycode(x_, key);
    for (const int type : {KeyPress, KeyRelease}) {
      event.type = type;
      XSendEvent(x_, event.window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                 reinterpret_cast<XEvent*>(&event));
    }
    XFlush(x_);
  }

 private:
  Display* x_;
};

double LongestGap(const std::vector<Clock::time_point>& changes) {
  double longest = 0;
  for (size_t i = 1; i < changes.size(); ++i) {
    longest = std::max(longest, Ms(changes[i] - changes[i - 1]));
  }
  return longest;
}

// F12 in full screen over the plasma: the pictures keep coming while it saves, as without it
// (F12 once took the drawing thread about 190 ms a press at this size), and every press is saved.
// All within the plasma's second variant (frames 1589 to 1838), which changes the screen at
// every frame; between two variants it is white for a few.
TEST_F(WindowRun, F12KeepsNewPicturesComing) {
  NeedDisplay("1920x1080x24");
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = MakeRunFolder();
  ChildProcess show;
  StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "none", "--fullscreen", "--start", "1600"},
            PicturesIn(dir));
  std::string window;
  ASSERT_TRUE(WaitForWindow(display, window)) << WhatWasSeen(dir);
  PictureWatch watch(display);
  KeyPresser keys(display);
  ASSERT_TRUE(watch.Open() && keys.Open());
  std::this_thread::sleep_for(milliseconds(200));
  const double without = LongestGap(watch.Changes(Clock::now() + milliseconds(1000)));

  constexpr int kPresses = 6;
  std::thread presses([&] {
    for (int i = 0; i < kPresses; ++i) {
      keys.Press(window, XK_F12);
      std::this_thread::sleep_for(milliseconds(250));
    }
  });
  const auto changes = watch.Changes(Clock::now() + milliseconds(kPresses * 250 + 200));
  presses.join();
  const double with = LongestGap(changes);
  std::vector<std::string> saved;
  EXPECT_TRUE(WaitForLines(dir / "err.txt", " saved as ", kPresses, saved)) << WhatWasSeen(dir);
  show.Signal(SIGTERM);
  const auto code = show.Wait(kEndBound);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 255);
  std::printf("longest gap between new pictures: %.1f ms without F12, %.1f ms with it\n", without,
              with);
  EXPECT_GT(changes.size(), static_cast<size_t>(kPresses * 250 / 20)) << "the picture stood still";
  // A slow build (the sanitizers') draws every frame later, F12 or not.
  EXPECT_LT(with, std::max(60.0, without + 30.0)) << "without F12: " << without << " ms";
}

// Home, then PageDown once the logo is on screen: the chapter after the logo (the plasma), not
// the one after the titles; the position after a jump to frame 1 is the frame on screen.
TEST_F(WindowRun, AfterHomeTheChapterKeysMoveFromTheFrameOnScreen) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = MakeRunFolder();
  ChildProcess show;
  StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "none", "--start", "plasma"},
            PicturesIn(dir));
  std::string window;
  ASSERT_TRUE(WaitForWindow(display, window)) << WhatWasSeen(dir);
  uint64_t told = 0;
  ASSERT_TRUE(WaitForFrame(window, dir, 1345, told)) << WhatWasSeen(dir);
  Key(display, window, "Home");
  ASSERT_TRUE(WaitFor("the titles", kStartBound, [&](std::string& saw) {
    told = SaveFrame(window, dir);
    saw = "frame " + std::to_string(told);
    return told > 0 && told < 688;
  })) << WhatWasSeen(dir);
  // The logo, from frame 688 of the run from the start; held there.
  ASSERT_TRUE(WaitForFrame(window, dir, 700, told)) << WhatWasSeen(dir);
  Key(display, window, "Pause");
  uint64_t held = 0;
  ASSERT_TRUE(WaitFor("the pause", kEndBound, [&](std::string& saw) {
    const uint64_t before = held;
    held = SaveFrame(window, dir);
    saw = "frame " + std::to_string(held);
    return held != 0 && held == before;
  })) << WhatWasSeen(dir);
  ASSERT_LT(held, 1339u);
  Key(display, window, "Next");
  ASSERT_TRUE(WaitFor("the jump to land", kStartBound, [&](std::string& saw) {
    told = SaveFrame(window, dir);
    saw = "frame " + std::to_string(told);
    return told != 0 && told != held;
  })) << WhatWasSeen(dir);
  EXPECT_EQ(told, 1339u) << "not the chapter after the logo";
  show.Signal(SIGTERM);
  ASSERT_TRUE(show.Wait(kEndBound));
}

// What F12 saves never replaces a file: a second picture of a frame (paused, F12, F10 for
// another look, F12) is kept beside the first, and a link or a FIFO planted where its pictures
// or their temporaries would go is neither followed nor opened.
TEST_F(WindowRun, F12NeverReplacesFollowsOrWaitsForWhatStandsAtItsNames) {
  NeedDisplay("1280x1024x24");
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = MakeRunFolder();
  const fs::path pictures = dir / "pictures";
  ChildProcess show;
  StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "none", "--window", "1200x900"},
            PicturesIn(dir));
  std::string window;
  ASSERT_TRUE(WaitForWindow(display, window)) << WhatWasSeen(dir);
  uint64_t told = 0;
  ASSERT_TRUE(WaitForFrame(window, dir, 100, told)) << WhatWasSeen(dir);
  Key(display, window, "Pause");
  std::this_thread::sleep_for(milliseconds(300));
  fs::path first;
  const uint64_t held = SaveFrame(window, dir, &first);
  ASSERT_GT(held, 0u) << WhatWasSeen(dir);
  char base[32];
  std::snprintf(base, sizeof base, "korvid-%05llu", static_cast<unsigned long long>(held));
  EXPECT_EQ(first, pictures / (std::string(base) + ".png"));
  // The old temporaries' names and the next pictures' own.
  std::ofstream(dir / "precious") << "keep";
  fs::create_symlink(dir / "precious", pictures / (std::string(base) + ".png.part"));
  ASSERT_EQ(mkfifo((pictures / (std::string(base) + "-screen.png.part")).c_str(), 0600), 0);
  fs::create_symlink(dir / "precious", pictures / (std::string(base) + "-2-4x3.png"));
  Key(display, window, "F10");  // auto to sharp: at 1200 x 900 the same pixels, another look
  Key(display, window, "F10");  // vga, which falls back to sharp here
  fs::path second;
  EXPECT_EQ(SaveFrame(window, dir, &second), held) << WhatWasSeen(dir);
  EXPECT_EQ(second, pictures / (std::string(base) + "-3.png"));
  fs::path third;
  EXPECT_EQ(SaveFrame(window, dir, &third), held) << "the window stopped answering";
  EXPECT_EQ(third, pictures / (std::string(base) + "-4.png"));
  show.Signal(SIGTERM);
  ASSERT_TRUE(show.Wait(kEndBound));
  EXPECT_EQ(ReadFileText(dir / "precious"), "keep");
  EXPECT_TRUE(ReadFileBytes(first) == ReadFileBytes(second)) << "not the same frame";
  for (const char* suffix : {"", "-4x3", "-screen"}) {
    for (const char* k : {"", "-3", "-4"}) {
      const fs::path file = pictures / (std::string(base) + k + suffix + ".png");
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
    }
  }
  for (const auto& entry : fs::directory_iterator(pictures)) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
  }
}

// F12 after the window was made 32767 x 32767 from outside: refused at once in one line (the
// whole window's picture would take gigabytes), the window going on; back at its size, F12 saves.
TEST_F(WindowRun, F12BeyondTheScreensSizeIsRefusedInOneLine) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = MakeRunFolder();
  ChildProcess show;
  StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "none"}, PicturesIn(dir));
  std::string window;
  ASSERT_TRUE(WaitForWindow(display, window)) << WhatWasSeen(dir);
  display.Run("xdotool windowsize " + window + " 32767 32767");
  ASSERT_TRUE(WaitForSize(display, window, 32767, 32767)) << WhatWasSeen(dir);
  std::this_thread::sleep_for(milliseconds(300));
  const auto pressed = Clock::now();
  EXPECT_EQ(SaveFrame(window, dir), 0u);
  EXPECT_LT(Ms(Clock::now() - pressed), 2000) << "F12 took its time";
  std::vector<std::string> lines;
  ASSERT_TRUE(WaitForLines(dir / "err.txt", "cannot save the screenshot", 1, lines));
  EXPECT_NE(lines[0].find(": the window is 32767 x 32767, larger than the screen's 1024 x 768"),
            std::string::npos)
      << lines[0];
  EXPECT_TRUE(fs::is_empty(dir / "pictures"));
  display.Run("xdotool windowsize " + window + " 640 480");
  ASSERT_TRUE(WaitForSize(display, window, 640, 480)) << WhatWasSeen(dir);
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_GT(SaveFrame(window, dir), 0u) << WhatWasSeen(dir);
  show.Signal(SIGTERM);
  const auto code = show.Wait(kEndBound);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 255) << ReadFileText(dir / "err.txt");
}

// F12 pressed again and again at 6000 x 4500 (each press seconds of work), then the end (a
// signal, Ctrl+C's, the window closed) soon after: it ends at once, as without F12, and leaves
// every picture whole or absent: each saved one with its two companions, no temporary beside
// them; one line says how many were not saved.
TEST_F(WindowRun, AnEndWhileF12WritesIsNotHeldBackAndLeavesNothingHalfWritten) {
  NeedDisplay("6000x4500x24");
  if (IsSkipped() || HasFatalFailure()) return;
  struct Case {
    const char* what;
    int signal;  // 0: the window closed
    int afterMs;
  };
  for (const Case c : {Case{"TERM", SIGTERM, 200}, Case{"INT", SIGINT, 700}, Case{"closed", 0, 400},
                       Case{"TERM later", SIGTERM, 1400}}) {
    SCOPED_TRACE(c.what);
    const fs::path dir = MakeRunFolder();
    const fs::path pictures = dir / "pictures";
    ChildProcess show;
    StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "none", "--window", "6000x4500"},
              PicturesIn(dir));
    std::string window;
    ASSERT_TRUE(WaitForWindow(display, window)) << WhatWasSeen(dir);
    // Frames on screen (a press of F12 here takes more than a second to be answered: none is
    // pressed before the five).
    std::this_thread::sleep_for(milliseconds(1500));
    Key(display, window, "--delay 30 F12 F12 F12 F12 F12");
    std::this_thread::sleep_for(milliseconds(c.afterMs));
    const auto asked = Clock::now();
    if (c.signal != 0) {
      show.Signal(c.signal);
    } else {
      display.Run("xdotool windowclose " + window);
    }
    const auto code = show.Wait(kEndBound);
    const double took = Ms(Clock::now() - asked);
    ASSERT_TRUE(code) << WhatWasSeen(dir);
    EXPECT_EQ(*code, 255) << ReadFileText(dir / "err.txt");
    EXPECT_LT(took, 1500) << "the end waited for F12";

    std::map<std::string, int> kinds;  // a picture's base name, and how many of its three
    for (const auto& entry : fs::directory_iterator(pictures)) {
      std::string name = entry.path().filename().string();
      EXPECT_NE(name[0], '.') << "left behind: " << name;
      EXPECT_EQ(entry.path().extension(), ".png") << "left behind: " << name;
      for (const char* suffix : {"-4x3.png", "-screen.png", ".png"}) {
        const std::string s = suffix;
        if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
          ++kinds[name.substr(0, name.size() - s.size())];
          break;
        }
      }
    }
    for (const auto& [name, count] : kinds) EXPECT_EQ(count, 3) << name;
    // Each of the five told.
    const auto saved = LinesWith(dir / "err.txt", " saved as ").size();
    const auto unsaved = LinesWith(dir / "err.txt", "not saved: the program ended first");
    size_t notSaved = 0;
    if (!unsaved.empty()) {
      const auto at = unsaved[0].find(": ");
      const std::string count = unsaved[0].substr(at + 2);
      notSaved = count.rfind("a screenshot", 0) == 0 ? 1 : std::stoul(count);
    }
    EXPECT_EQ(saved + notSaved, 5u) << ReadFileText(dir / "err.txt");
    EXPECT_EQ(kinds.size(), saved);
  }
}

// A failure told in a message box (no terminal, a display), then a signal to korvid: the box
// goes with the program, within the second the program takes to end while its box is up.
TEST_F(WindowRun, AMessageBoxEndsWithItsProgram) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  struct Case {
    const char* what;
    std::vector<std::string> options;
  };
  const fs::path fifoFolder = MakeRunFolder() / "fifo";
  fs::create_directory(fifoFolder);
  ASSERT_EQ(mkfifo((fifoFolder / "korvid.exe").c_str(), 0600), 0);
  for (const Case& c :
       {Case{"a rate left out", {"--sound", "sb:"}},
        Case{"a korvid.exe that is a FIFO", {"--sound", "none", "--dir", fifoFolder.string()}}}) {
    SCOPED_TRACE(c.what);
    const fs::path dir = MakeRunFolder();
    ChildProcess show;
    StartShow(show, dir, "SDL_RENDER_DRIVER", c.options, {"KORVID_MESSAGE_BOX_LOG"});
    show.CloseInput();
    ASSERT_TRUE(WaitFor("the message box", kStartBound, [&] {
      return TopWindowTitled(display, "korvid.exe") != 0;
    })) << WhatWasSeen(dir);
    show.Signal(SIGTERM);
    // Before the program is waited for (which would end what it left).
    EXPECT_TRUE(WaitFor("the box to go", milliseconds(5000), [&] {
      return TopWindowTitled(display, "korvid.exe") == 0;
    })) << WhatWasSeen(dir);
    const auto code = show.Wait(kEndBound);
    ASSERT_TRUE(code) << WhatWasSeen(dir);
  }
}

}  // namespace
