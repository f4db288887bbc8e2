// Prints how long the player takes to start the show at a frame: from the request (a key) to
// that frame on screen in the window, for every chapter, a frame in the middle of the plasma and
// the last frame, each several times; and the lead-in alone (the run without keys on the virtual
// clock to that frame, with the music of the Sound Blaster at 22050 Hz) without a window.
// Needs a display; under a virtual one:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench/korvid-bench-jump

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/player/chapters.h"
#include "host/player/lead_in.h"
#include "host/player/show_runs.h"
#include "host/window/pacing_log.h"
#include "host/frame/retrace_clock.h"
#include "host/window/window_program.h"
#include "pc/program_exit.h"

namespace {

constexpr int kRepeats = 3;

std::vector<uint64_t> Targets() {
  std::vector<uint64_t> targets;
  for (const auto& chapter : host::kChapters) targets.push_back(chapter.first);
  targets.push_back(1800);
  targets.push_back(host::kLastFrame);
  return targets;
}

// The lead-in alone: a run to `target` that stops on arrival.
class ArrivalHost : public pc::Host {
 public:
  void Retrace(pc::Machine& machine) override {
    if (lead.Retrace(machine) != host::LeadIn::Step::kVirtual) throw pc::ProgramExit{77};
  }
  pc::TimeOfDay Now(const pc::Machine& machine) override { return lead.Now(machine); }
  host::LeadIn lead;
};

// A sound output that takes what it is given and plays nothing, so the lead-in makes its music.
class Silent : public pc::SoundOutput {
 public:
  bool Present() override { return true; }
  bool Start(pc::SoundSource&, int) override { return true; }
  void Stop() override {}
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main() {
  if (chdir(KORVID_BIN_DIR) != 0) {
    std::fprintf(stderr, "cannot enter %s\n", KORVID_BIN_DIR);
    return 1;
  }
  const auto targets = Targets();

  std::printf("lead-in alone (the run to the frame, its music made and passed over), best and "
              "median of 5:\n");
  for (const uint64_t target : targets) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
      ArrivalHost arrival;
      Silent silent;
      arrival.lead.SetLive(&silent);
      host::ShowRunner runner;
      runner.host = &arrival;
      runner.lead = &arrival.lead;
      runner.folder = KORVID_BIN_DIR;
      host::ShowPlan plan;
      plan.start = target;
      std::istringstream in("2\n22050\n");
      std::ostringstream out;
      const int64_t from = host::MonotonicNow();
      host::PlayShow(runner, plan, in, out);
      times.push_back(static_cast<double>(host::MonotonicNow() - from) / 1e6);
    }
    std::printf("  frame %5llu (%s): %.1f ms, %.1f ms\n", static_cast<unsigned long long>(target),
                std::string(host::kChapters[host::ChapterAt(target)].name).c_str(),
                *std::min_element(times.begin(), times.end()), Median(times));
  }

  host::PacingLog log;
  log.retraces.reserve(100000);
  log.presents.reserve(100000);
  host::WindowProgram window(&log);
  if (!window.Ok()) {
    std::fprintf(stderr, "korvid-bench-jump: %s\n", window.Error().c_str());
    return 1;
  }
  host::ShowLink& link = window.Link();
  window.Host().KeepWindowOpen(true);
  host::ShowRunner runner = window.Runner(KORVID_BIN_DIR);
  host::ShowPlan plan;
  plan.loop = true;
  std::istringstream in("2\n22050\n");
  std::ostringstream out;

  struct Request {
    uint64_t target;
    int64_t at;
  };
  std::vector<Request> requests;
  std::thread keys([&] {
    // The window is up and the show plays before the first request.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (int r = 0; r < kRepeats; ++r) {
      for (const uint64_t target : targets) {
        requests.push_back({target, host::MonotonicNow()});
        link.RequestJump(target);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
      }
    }
    link.RequestEnd();
    link.Notify(host::ShowLink::Wake::kBreak);
  });
  window.Run({}, [&] { return host::PlayShow(runner, plan, in, out); });
  keys.join();

  std::printf("window: %s\n", window.WindowDescription().c_str());
  std::printf("request to the frame on screen in the window (Sound Blaster at 22050 Hz), each of "
              "%d times: worst, median\n", kRepeats);
  double worst = 0;
  for (const uint64_t target : targets) {
    std::vector<double> times;
    for (const Request& request : requests) {
      if (request.target != target) continue;
      for (const auto& present : log.presents) {
        if (present.frame == target && present.presented >= request.at) {
          times.push_back(static_cast<double>(present.presented - request.at) / 1e6);
          break;
        }
      }
    }
    if (times.empty()) {
      std::printf("  frame %5llu: never on screen\n", static_cast<unsigned long long>(target));
      continue;
    }
    const double most = *std::max_element(times.begin(), times.end());
    worst = std::max(worst, most);
    std::printf("  frame %5llu (%s): %.1f ms, %.1f ms\n", static_cast<unsigned long long>(target),
                std::string(host::kChapters[host::ChapterAt(target)].name).c_str(), most,
                Median(times));
  }
  std::printf("worst of all: %.1f ms\n", worst);
  return 0;
}
