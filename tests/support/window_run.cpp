#include "tests/support/window_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace test {

namespace fs = std::filesystem;

void WindowRun::SetUp() {
  bin = KORVID_BIN_DIR;
  if (!fs::exists(bin / "korvid.exe")) GTEST_SKIP() << "korvid.exe is not built";
}

void WindowRun::NeedDisplay(const std::string& screen) {
  for (const char* tool : {"Xvfb", "xdotool", "import"}) {
    if (!OnPath(tool)) {
      GTEST_SKIP() << tool << " is not installed (Debian packages xvfb, xdotool, imagemagick)";
    }
  }
  std::string why;
  ASSERT_TRUE(display.Start(why, screen)) << why;
}

void WindowRun::StartShow(ChildProcess& show, const fs::path& dir, const std::string& renderer,
                          const std::vector<std::string>& options,
                          const std::vector<std::string>& env) {
  std::vector<std::string> argv = {"./korvid.exe"};
  argv.insert(argv.end(), options.begin(), options.end());
  // Started without a terminal, a failure would wait in a message box for a click: here it is
  // written down instead.
  std::vector<std::string> environment = {"DISPLAY=" + display.Name(),
                                          "WAYLAND_DISPLAY",
                                          "SDL_VIDEODRIVER",
                                          "SDL_AUDIODRIVER=dummy",
                                          renderer,
                                          "KORVID_MESSAGE_BOX_LOG=" + (dir / "box.txt").string()};
  const auto leaks = LeakOptions();
  environment.insert(environment.end(), leaks.begin(), leaks.end());
  environment.insert(environment.end(), env.begin(), env.end());
  show.Start(argv, environment, bin, dir / "out.txt", dir / "err.txt");
}

// Under the sanitizers korvid.exe's leaks are checked, but for the blocks that the system
// libraries behind its window keep to the end (D-Bus, Mesa's software rasterizer), named in
// tests/lsan.supp. Mesa unloads its driver at the end, which would leave its blocks without a
// name to be told by: preloaded, it stays. The sanitizer's own library is then not the first one
// loaded, which it is told to accept. What was left out is not told: standard error holds the
// program's own lines only.
std::vector<std::string> WindowRun::LeakOptions() {
  const char* inherited = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> env = {
      std::string("ASAN_OPTIONS=") + (inherited != nullptr ? inherited : "") +
          ":verify_asan_link_order=0",
      "LSAN_OPTIONS=print_suppressions=0:suppressions=" KORVID_SOURCE_DIR "/tests/lsan.supp"};
#if defined(__SANITIZE_ADDRESS__)
  for (const char* driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                             "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so"}) {
    if (fs::exists(driver)) env.push_back(std::string("LD_PRELOAD=") + driver);
  }
#endif
  return env;
}

std::vector<std::string> WindowRun::PicturesIn(const fs::path& dir) {
  fs::create_directories(dir / "pictures");
  fs::create_directories(dir / "config");
  std::ofstream(dir / "config" / "user-dirs.dirs")
      << "XDG_PICTURES_DIR=\"" << (dir / "pictures").string() << "\"\n";
  return {"XDG_CONFIG_HOME=" + (dir / "config").string()};
}

uint64_t WindowRun::SaveFrame(const std::string& window, const fs::path& dir,
                              fs::path* saved) const {
  // F12's line: "korvid.exe: frame N saved as FILE..." or "...: cannot save the screenshot: ...".
  const auto lines = [&] {
    std::vector<std::string> told;
    for (const auto& line : LinesWith(dir / "err.txt", "")) {
      if ((line.find(": frame ") != std::string::npos &&
           line.find(" saved as ") != std::string::npos) ||
          line.find("cannot save the screenshot") != std::string::npos) {
        told.push_back(line);
      }
    }
    return told;
  };
  const size_t before = lines().size();
  // An F12 that comes before the window takes keys gets no answer: until one has been answered,
  // F12 again each second. (Once it takes keys it answers every F12, within a fraction of a
  // second: pressed again sooner, a slow answer would be taken for the next F12's.)
  std::vector<std::string> after;
  Clock::time_point pressed{};
  if (!WaitFor(
          "F12's line", kEndBound,
          [&] {
            if (pressed == Clock::time_point{} ||
                (before == 0 && Clock::now() - pressed >= std::chrono::seconds(1))) {
              Key(display, window, "F12");
              pressed = Clock::now();
            }
            after = lines();
            return after.size() > before;
          },
          std::chrono::milliseconds(5))) {
    return 0;
  }
  const std::string& line = after[before];
  const auto at = line.find(": frame ");
  const auto named = line.find(" saved as ");
  if (at == std::string::npos || named == std::string::npos) return 0;
  if (saved != nullptr) *saved = line.substr(named + 10, line.find(", ", named) - named - 10);
  return std::strtoull(line.c_str() + at + 8, nullptr, 10);
}

fs::path WindowRun::SavedPicture(const fs::path& dir, uint64_t frame, const std::string& suffix) {
  char name[32];
  std::snprintf(name, sizeof name, "korvid-%05llu", static_cast<unsigned long long>(frame));
  return dir / "pictures" / (name + suffix + ".png");
}

::testing::AssertionResult WindowRun::WaitForFrame(const std::string& window, const fs::path& dir,
                                                   uint64_t frame, uint64_t& told,
                                                   std::chrono::milliseconds bound) const {
  told = 0;
  // A window just shown has no frame yet to answer F12 with: where none has been answered, the
  // first comes once the frames asked for have had their time, half a second at most.
  auto nextPress = Clock::now();
  if (LinesWith(dir / "err.txt", " saved as ").empty()) {
    nextPress += std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::min(0.5, static_cast<double>(frame) * kFrameSeconds)));
  }
  std::string last = "no F12 yet";
  return WaitFor("F12 to tell frame " + std::to_string(frame) + " or a later one", bound,
                 [&](std::string& saw) {
                   if (Clock::now() >= nextPress) {
                     told = SaveFrame(window, dir);
                     last = told == 0 ? "F12 saved nothing" : "frame " + std::to_string(told);
                     // Asked again once the frames still to come have had their time.
                     const double rest = told == 0 || told >= frame
                                             ? 0.0
                                             : static_cast<double>(frame - told) * kFrameSeconds;
                     nextPress = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(rest));
                   }
                   saw = last;
                   return told >= frame;
                 });
}

CaptureResult WindowRun::CaptureFrames(std::vector<std::string> args, int from, int to) {
  for (int frame = from; frame <= to; ++frame) {
    args.push_back("--png");
    args.push_back(std::to_string(frame) + ":f" + std::to_string(frame) + ".png");
  }
  return RunCapture(args);
}

Match WindowRun::BestMatch(const RgbImage& shot, const CaptureResult& frames, int from, int to,
                           int& bestFrame) {
  Match best;
  for (int frame = from; frame <= to; ++frame) {
    const auto png = ReadRgbPng(frames.dir / ("f" + std::to_string(frame) + ".png"));
    if (!png) continue;
    const Match m = Compare(shot, *png);
    if (m.agreeing + m.pictureAgreeing > best.agreeing + best.pictureAgreeing) {
      best = m;
      bestFrame = frame;
    }
  }
  return best;
}

void WindowRun::ExpectShows(const RgbImage& shot, const CaptureResult& frames, int from, int to,
                            bool somethingShown, const std::string& what) {
  int bestFrame = 0;
  const Match best = BestMatch(shot, frames, from, to, bestFrame);
  const std::string which = what + ": best frame " + std::to_string(bestFrame) + " of " +
                            std::to_string(from) + " to " + std::to_string(to);
  EXPECT_GT(best.samples, shot.width * shot.height / 8) << which;  // most of it the picture
  EXPECT_GE(best.Share(), 0.995) << which;
  if (somethingShown) {
    // A title line is a small part of the screen: a hundred samples inside its letters.
    EXPECT_GT(best.pictureSamples, 100) << which;
    EXPECT_GE(best.PictureShare(), 0.99) << which;
  }
  EXPECT_TRUE(best.barsBlack) << which;
}

int WindowRun::FirstFrameWithAPicture(bool& somethingShown) {
  std::vector<std::string> probe;
  for (int frame = 35; frame <= 420; frame += 35) {
    probe.push_back("--png");
    probe.push_back(std::to_string(frame) + ":probe" + std::to_string(frame) + ".png");
  }
  const auto probed = RunCapture(probe);
  somethingShown = false;
  for (int frame = 35; frame <= 420 && probed.exitCode == 0; frame += 35) {
    const auto png = ReadRgbPng(probed.dir / ("probe" + std::to_string(frame) + ".png"));
    int others = 0;
    if (png) MostCommonColour(*png, &others);
    if (others >= 320 * 400 / 200) {
      somethingShown = true;
      return frame;
    }
  }
  return 35;
}

void WindowRun::StartManager() {
  manager = std::make_unique<WindowManager>();
  ASSERT_TRUE(manager->Start(display)) << WhatWasSeen();
}

std::string WindowRun::WhatWasSeen(const fs::path& dir) const {
  std::string seen;
  if (!dir.empty()) {
    seen += "\n--- korvid.exe's standard output:\n" + ReadFileText(dir / "out.txt") +
            "\n--- its standard error:\n" + ReadFileText(dir / "err.txt");
  }
  if (!display.Name().empty()) {
    seen += "\n--- the X server's windows (xwininfo -root -tree):\n" +
            (OnPath("xwininfo") ? display.Run("xwininfo -root -tree")
                                : std::string("(xwininfo is not installed: Debian package "
                                              "x11-utils)\n"));
  }
  if (manager) seen += "--- openbox's output:\n" + manager->Output();
  return seen;
}

}  // namespace test
