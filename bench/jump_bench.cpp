// Prints how long the player takes to show a frame: from the request (a key) to that frame on
// screen in the window, for every chapter, a frame in the middle of the plasma and the last
// frame, each 20 times, with the Sound Blaster's music at 22050 Hz; the lead-in alone (the run
// without keys on the virtual clock to that frame, with its music) without a window; and drags
// along the player's bar from every chapter (the mouse's events given to the window as SDL's):
// from each move of the pointer to a picture on screen within 35 frames of the one under it, from
// the pointer's rest to exactly its frame, and the pictures a second the drag shows.
// Needs a display; under a virtual one, with SDL's sound device that plays nothing:
//   SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1920x1080x24" bench/korvid-bench-jump

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/frame/retrace_clock.h"
#include "host/look/sharp_layout.h"
#include "host/player/chapters.h"
#include "host/player/lead_in.h"
#include "host/player/show_runs.h"
#include "host/window/pacing_log.h"
#include "host/window/player_bar.h"
#include "host/window/window_program.h"
#include "pc/program_exit.h"

namespace {

constexpr int kRepeats = 20;
// A picture of a drag is near enough within half a second.
constexpr uint64_t kNear = 35;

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

double Ms(int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e6; }

std::string ChapterOf(uint64_t frame) {
  return std::string(host::kChapters[host::ChapterAt(frame)].name);
}

// The mouse on the window, as SDL's events: the display's thread takes them as it takes the
// real mouse's, woken by the link.
class Mouse {
 public:
  Mouse(host::ShowLink& link, Uint32 window) : link_(link), window_(window) {}
  void Move(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = window_;
    event.motion.x = x;
    event.motion.y = y;
    Push(event);
  }
  void Button(bool down, int x, int y) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = window_;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    Push(event);
  }

 private:
  void Push(SDL_Event& event) {
    SDL_PushEvent(&event);
    link_.Notify(host::ShowLink::Wake::kFrameReady);
  }
  host::ShowLink& link_;
  Uint32 window_;
};

struct Request {
  uint64_t target;
  int64_t at;
};

struct Move {
  uint64_t frame;  // under the pointer
  int64_t at;
  bool rest;  // the pointer rests here
};

}  // namespace

int main() {
  if (chdir(KORVID_BIN_DIR) != 0) {
    std::fprintf(stderr, "cannot enter %s\n", KORVID_BIN_DIR);
    return 1;
  }
  const auto targets = Targets();

  std::printf(
      "lead-in alone (the run to the frame, its music made and passed over), best and "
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
      times.push_back(Ms(host::MonotonicNow() - from));
    }
    std::printf("  frame %5llu (%s): %.1f ms, %.1f ms\n", static_cast<unsigned long long>(target),
                ChapterOf(target).c_str(), *std::min_element(times.begin(), times.end()),
                Median(times));
  }

  host::PacingLog log;
  log.retraces.reserve(400000);
  log.presents.reserve(400000);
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

  std::vector<Request> requests;
  std::vector<Move> moves;
  std::vector<std::pair<int64_t, int64_t>> drags;  // each drag's first move and its release
  std::atomic<bool> gaveUp{false};
  uint64_t missed = 0;  // the first target that did not land in time
  std::thread user([&] {
    const auto waitFor = [&](auto done, int64_t bound) {
      const int64_t until = host::MonotonicNow() + bound;
      while (!done()) {
        if (host::MonotonicNow() > until) {
          gaveUp = true;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    };
    // The window is up and the show plays before the first request.
    waitFor([&] { return link.LastRetrace() > 70; }, 20'000'000'000);
    for (int r = 0; r < kRepeats; ++r) {
      for (const uint64_t target : targets) {
        requests.push_back({target, host::MonotonicNow()});
        link.RequestJump(target);
        // Landed, and on a little.
        waitFor(
            [&] {
              const uint64_t at = link.LastRetrace();
              return link.Position() == at && at >= target && at < target + 70;
            },
            5'000'000'000);
        if (gaveUp && missed == 0) missed = target;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
      }
    }

    // The drags: the window's bar as the window lays it out.
    SDL_Window* shown = nullptr;
    for (Uint32 id = 1; id < 16 && shown == nullptr; ++id) shown = SDL_GetWindowFromID(id);
    if (shown == nullptr) {
      gaveUp = true;
    } else {
      int width = 0;
      int height = 0;
      SDL_GetWindowSize(shown, &width, &height);
      host::PlayerBar bar;
      bar.Layout(width, height, host::LayoutSharp(width, height));
      Mouse mouse(link, SDL_GetWindowID(shown));
      const int y = bar.Y() + 4 * bar.Unit();
      for (size_t c = 0; c < host::kChapterCount; ++c) {
        // The bar shows for a pointer that moves; a press on its strip begins the drag.
        mouse.Move(bar.XOf(host::kChapters[c].first) + 3, y);
        mouse.Move(bar.XOf(host::kChapters[c].first), y);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int64_t began = host::MonotonicNow();
        mouse.Button(true, bar.XOf(host::kChapters[c].first), y);
        // Through the rest of the show and back to the chapter's start, 4 pixels every 8 ms, and
        // resting a while halfway.
        std::vector<int> path;
        const int first = bar.XOf(host::kChapters[c].first);
        const int last = bar.XOf(host::kLastFrame);
        for (int x = first; x <= last; x += 4) path.push_back(x);
        for (int x = last; x >= first; x -= 4) path.push_back(x);
        for (size_t i = 0; i < path.size(); ++i) {
          mouse.Move(path[i], y);
          const bool rest = i == path.size() * 3 / 4;
          moves.push_back({bar.FrameAt(path[i]), host::MonotonicNow(), rest});
          std::this_thread::sleep_for(std::chrono::milliseconds(rest ? 600 : 8));
        }
        mouse.Button(false, first, y);
        drags.push_back({began, host::MonotonicNow()});
        waitFor(
            [&] {
              const uint64_t at = link.LastRetrace();
              return link.Position() == at && at + 10 >= host::kChapters[c].first &&
                     at < host::kChapters[c].first + 70;
            },
            5'000'000'000);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
    }
    link.RequestEnd();
    link.Notify(host::ShowLink::Wake::kBreak);
  });
  window.Run({}, [&] { return host::PlayShow(runner, plan, in, out); });
  user.join();
  if (gaveUp) {
    std::printf("(a request did not land in time: first of them to frame %llu)\n",
                static_cast<unsigned long long>(missed));
  }

  std::printf("window: %s\n", window.WindowDescription().c_str());
  std::printf(
      "request to the frame on screen in the window (Sound Blaster at 22050 Hz), each of "
      "%d times: worst, median\n",
      kRepeats);
  double worst = 0;
  for (const uint64_t target : targets) {
    std::vector<double> times;
    for (const Request& request : requests) {
      if (request.target != target) continue;
      for (const auto& present : log.presents) {
        if (present.frame == target && present.presented >= request.at) {
          times.push_back(Ms(present.presented - request.at));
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
                ChapterOf(target).c_str(), most, Median(times));
  }
  std::printf("worst of all: %.1f ms\n", worst);

  // The pointer's frame at a time: that of the last move before it (0 before a drag's first).
  const auto pointerAt = [&](int64_t at, int64_t began) {
    uint64_t frame = 0;
    for (const Move& move : moves) {
      if (move.at > at) break;
      if (move.at >= began) frame = move.frame;
    }
    return frame;
  };
  const auto near = [](uint64_t a, uint64_t b) { return (a > b ? a - b : b - a) <= kNear; };
  // Each move: the time to the first picture on screen after it within kNear frames of the frame
  // under the pointer as the picture comes; and at a rest, to exactly the pointer's frame.
  std::vector<double> waits;
  std::vector<double> rests;
  size_t pictures = 0;
  size_t goodPictures = 0;
  int64_t dragging = 0;
  for (const auto& [began, released] : drags) {
    dragging += released - began;
    std::vector<std::pair<int64_t, bool>> shown;  // each picture's time, and whether it is near
    for (const auto& present : log.presents) {
      if (present.presented < began || present.presented >= released) continue;
      const uint64_t pointer = pointerAt(present.presented, began);
      const bool good = pointer != 0 && near(present.frame, pointer);
      shown.push_back({present.presented, good});
      ++pictures;
      goodPictures += good ? 1 : 0;
    }
    for (const Move& move : moves) {
      if (move.at < began || move.at >= released) continue;
      // The picture on screen as the pointer moves may be near its new frame already.
      uint64_t onScreen = 0;
      for (const auto& present : log.presents) {
        if (present.presented > move.at) break;
        onScreen = present.frame;
      }
      if (onScreen != 0 && near(onScreen, move.frame)) {
        waits.push_back(0);
      } else {
        const auto next = std::find_if(shown.begin(), shown.end(), [&](const auto& picture) {
          return picture.first >= move.at && picture.second;
        });
        waits.push_back(Ms((next != shown.end() ? next->first : released) - move.at));
      }
      if (!move.rest) continue;
      for (const auto& present : log.presents) {
        if (present.presented >= move.at && present.frame == move.frame) {
          rests.push_back(Ms(present.presented - move.at));
          break;
        }
      }
    }
  }
  std::sort(waits.begin(), waits.end());
  const double seconds = Ms(dragging) / 1000;
  std::printf(
      "drags along the strip from each chapter to the end and back, %zu moves 8 ms "
      "apart:\n",
      moves.size());
  std::printf(
      "  a move to a picture within %llu frames of the pointer's: worst %.1f ms, 99th "
      "%.1f ms, median %.1f ms\n",
      static_cast<unsigned long long>(kNear), waits.empty() ? 0 : waits.back(),
      waits.empty() ? 0 : waits[waits.size() * 99 / 100], Median(waits));
  std::printf("  a rest to exactly the frame under the pointer: worst %.1f ms, median %.1f ms\n",
              rests.empty() ? 0 : *std::max_element(rests.begin(), rests.end()), Median(rests));
  std::printf(
      "  pictures on screen while dragging: %.1f a second, %.1f a second within %llu "
      "frames of the pointer's\n",
      seconds > 0 ? static_cast<double>(pictures) / seconds : 0,
      seconds > 0 ? static_cast<double>(goodPictures) / seconds : 0,
      static_cast<unsigned long long>(kNear));
  return 0;
}
