// Prints what F12 costs the picture: the show plays the plasma full screen, first with no key
// (the gaps between two new pictures on screen as they normally are), then with F12 pressed every
// quarter of a second and in a burst of presses at once; for each stretch the longest gap between
// two new pictures on screen and the longer ones. The pictures go to a folder of their own,
// removed afterwards. Needs a display; under a virtual one:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench/korvid-bench-f12

#include <SDL.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/frame/retrace_clock.h"
#include "host/look/sharp_layout.h"
#include "host/player/show_runs.h"
#include "host/window/pacing_log.h"
#include "host/window/screenshot.h"
#include "host/window/window_program.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kPlasma = 1339;

struct Stretch {
  const char* what;
  int64_t from = 0;
  int64_t to = 0;
};

void PressF12() {
  for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_F12;
    event.key.keysym.sym = SDLK_F12;
    SDL_PushEvent(&event);
  }
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

int main() {
  if (chdir(KORVID_BIN_DIR) != 0) {
    std::fprintf(stderr, "cannot enter %s\n", KORVID_BIN_DIR);
    return 1;
  }
  // F12's folder: the user's pictures folder, here one of our own.
  char made[] = "/tmp/korvid-bench-f12-XXXXXX";
  if (mkdtemp(made) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = made;
  fs::create_directories(dir / "pictures");
  std::ofstream(dir / "user-dirs.dirs")
      << "XDG_PICTURES_DIR=\"" << (dir / "pictures").string() << "\"\n";
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);

  host::PacingLog log;
  log.retraces.reserve(100000);
  log.presents.reserve(100000);
  host::WindowProgram window(&log);
  if (!window.Ok()) {
    std::fprintf(stderr, "korvid-bench-f12: %s\n", window.Error().c_str());
    return 1;
  }
  host::ShowLink& link = window.Link();
  host::ShowRunner runner = window.Runner(KORVID_BIN_DIR);
  host::ShowPlan plan;
  plan.start = kPlasma;
  std::istringstream in("0\n");
  std::ostringstream out;

  constexpr int kPresses = 16;
  constexpr int kBurst = 6;
  Stretch stretches[] = {{"no key"}, {"F12 every 250 ms"}, {"F12 six times at once"}};
  std::thread keys([&] {
    Sleep(2000);  // the window is up and the plasma plays
    stretches[0].from = host::MonotonicNow();
    Sleep(3000);
    stretches[0].to = stretches[1].from = host::MonotonicNow();
    for (int i = 0; i < kPresses; ++i) {
      PressF12();
      Sleep(250);
    }
    Sleep(750);
    stretches[1].to = stretches[2].from = host::MonotonicNow();
    for (int i = 0; i < kBurst; ++i) PressF12();
    Sleep(4000);
    stretches[2].to = host::MonotonicNow();
    link.RequestEnd();
    link.Notify(host::ShowLink::Wake::kBreak);
  });
  host::DisplaySettings settings;
  settings.window.fullScreen = true;
  window.Run(settings, [&] { return host::PlayShow(runner, plan, in, out); });
  keys.join();

  std::printf("window: %s\n", window.WindowDescription().c_str());
  for (const Stretch& stretch : stretches) {
    std::vector<double> gaps;
    const host::PacingLog::Present* previous = nullptr;
    for (const auto& present : log.presents) {
      if (present.presented < stretch.from || present.presented > stretch.to) continue;
      if (previous != nullptr) {
        gaps.push_back(static_cast<double>(present.presented - previous->presented) / 1e6);
      }
      previous = &present;
    }
    std::sort(gaps.begin(), gaps.end());
    const auto over = [&](double ms) {
      return std::count_if(gaps.begin(), gaps.end(), [ms](double g) { return g > ms; });
    };
    std::printf(
        "%-22s %4zu new pictures, longest gap %6.1f ms, gaps over 30 ms: %ld, over 60 ms: "
        "%ld\n",
        stretch.what, gaps.size() + (previous != nullptr ? 1 : 0), gaps.empty() ? 0.0 : gaps.back(),
        over(30), over(60));
  }
  size_t saved = 0;
  for (const auto& entry : fs::directory_iterator(dir / "pictures")) {
    if (entry.path().extension() == ".png") ++saved;
  }
  std::printf("files saved: %zu (of %d presses, three files each)\n", saved, kPresses + kBurst);

  // The writer's own time for one press, at that size: a frame of the plasma as the window had it.
  host::ScreenshotJob job;
  for (size_t i = 0; i < job.frame.picture.size(); ++i) {
    job.frame.picture[i] = static_cast<uint8_t>((i % 320) * 3 + (i / 320) * 5 + (i % 7));
  }
  for (size_t i = 0; i < job.frame.dac.size(); ++i) job.frame.dac[i] = static_cast<uint8_t>(i % 64);
  job.view.look = host::Look::kAuto;
  job.view.width = job.view.screenWidth = 1920;
  job.view.height = job.view.screenHeight = 1080;
  job.view.layout = host::LayoutSharp(1920, 1080);
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    job.number = static_cast<uint64_t>(i + 1);
    const int64_t from = host::MonotonicNow();
    const auto result = host::SaveScreenshot(job, dir / "pictures");
    times.push_back(static_cast<double>(host::MonotonicNow() - from) / 1e6);
    if (!result.saved) std::fprintf(stderr, "%s\n", result.line.c_str());
  }
  std::sort(times.begin(), times.end());
  std::printf(
      "the writer's time for one press at 1920x1080 (its own thread): median %.1f ms, "
      "best %.1f ms\n",
      times[times.size() / 2], times.front());
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
