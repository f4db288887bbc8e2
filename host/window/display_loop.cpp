#include "host/window/display_loop.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "host/frame/retrace_clock.h"
#include "host/player/chapters.h"
#include "host/player/host_keys.h"
#include "host/window/screenshot.h"
#include "host/window/sdl_keys.h"
#include "pc/program_exit.h"

namespace host {

namespace {

// Long enough for the show to reach its next retrace, short enough to feel at once.
constexpr int64_t kEndGrace = 250'000'000;
// The longest the display's thread sleeps beside a window without looking at SDL's events.
constexpr int kLongestSleepMs = 100;

}  // namespace

int DisplayLoop::Run(const std::function<int()>& show) {
  int exitCode = 0;
  std::thread showThread([&] {
    exitCode = show();
    link_.Notify(ShowLink::Wake::kShowEnded);
  });
  bool running = true;
  while (running) {
    SDL_Event event;
    int timeout = -1;
    if (endBy_ != 0) {
      const int64_t left = endBy_ - MonotonicNow();
      if (left <= 0) EndNow();
      timeout = static_cast<int>(left / 1'000'000 + 1);
    }
    if (const int overlay = OverlayTimeoutMs();
        overlay >= 0 && (timeout < 0 || overlay < timeout)) {
      timeout = overlay;
    }
    // On X11 the link's wait sleeps beside the X connection, so a frame wakes this thread
    // without a message through the X server; elsewhere (Wayland) SDL's own wait serves. Without
    // a window (or with one destroyed under us) the link's wake-up alone.
    const bool windowUp = window_ && !window_->Lost();
    const int eventFd = windowUp ? window_->EventFd() : -1;
    if (eventFd >= 0) {
      if (!window_->EventsWaiting() && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        // Now and then all the same, for what SDL's other threads put in its queue.
        link_.WaitForWake(timeout < 0 ? kLongestSleepMs : std::min(timeout, kLongestSleepMs),
                          eventFd);
      }
    } else if (windowUp) {
      if (!SDL_WaitEventTimeout(&event, timeout)) continue;
      running = Handle(event) && running;
    } else {
      link_.WaitForWake(timeout);
    }
    while (SDL_PollEvent(&event)) running = Handle(event) && running;
    if (window_ && window_->Lost()) BeginEarlyEnd();
    SettleDrag(MonotonicNow());
    TakeNewFrame();
    TellScreenshots();
  }
  showThread.join();
  AbandonScreenshots();
  window_.reset();
  std::cout.flush();
  return windowFailed_ ? 1 : exitCode;
}

void DisplayLoop::TakeNewFrame() {
  if (!window_) return;
  if (!link_.frames.Take(front_)) {
    // No new frame: the overlay alone may have changed.
    UpdateOverlay();
    window_->DrawOverlay();
    return;
  }
  const uint64_t frame = front_->frame;
  const int64_t due = front_->due;
  UpdateOverlay(frame);
  window_->Show(front_);  // front_ now holds the frame shown before, to be filled anew
  if (windowDescription_.empty()) windowDescription_ = window_->Describe();
  if (log_ != nullptr) log_->presents.push_back({frame, due, MonotonicNow()});
}

bool DisplayLoop::Handle(const SDL_Event& event) {
  if (const auto wake = link_.WakeOf(event)) {
    switch (*wake) {
      case ShowLink::Wake::kFrameReady: break;  // taken after the batch of events
      case ShowLink::Wake::kWindowWish: GrantWindowWish(); break;
      case ShowLink::Wake::kShowEnded: return false;
      case ShowLink::Wake::kBreak: BeginEarlyEnd(); break;
    }
    return true;
  }
  switch (event.type) {
    case SDL_QUIT: BeginEarlyEnd(); break;
    case SDL_SYSWMEVENT:
      if (window_ && window_->Destroyed(event)) BeginEarlyEnd();
      break;
    case SDL_WINDOWEVENT:
      if (!window_ || event.window.windowID != window_->Id()) break;
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        BeginEarlyEnd();
      } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                 event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        window_->Redraw();
      }
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_MOVED ||
          event.window.event == SDL_WINDOWEVENT_SHOWN) {
        pointerAt_.reset();
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      if (window_) {
        window_->Reset();  // the frame on screen goes into the new textures
        window_->Redraw();
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      if (window_) window_->Redraw();
      break;
    case SDL_KEYDOWN:
      if (window_) HandleKey(event.key);
      break;
    case SDL_KEYUP:
      if (event.key.keysym.scancode == releasedBy_) releasedBy_ = SDL_SCANCODE_UNKNOWN;
      break;
    case SDL_MOUSEMOTION:
      if (window_ && event.motion.windowID == window_->Id()) {
        PointerMoved(event.motion.x, event.motion.y);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (window_ && event.button.windowID == window_->Id() &&
          event.button.button == SDL_BUTTON_LEFT) {
        PointerPressed(event.button.x, event.button.y, event.button.clicks);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (window_ && event.button.windowID == window_->Id() &&
          event.button.button == SDL_BUTTON_LEFT) {
        PointerReleased(event.button.x, event.button.y);
      }
      break;
    default: break;
  }
  return true;
}

void DisplayLoop::HandleKey(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  if (IsFullScreenKey(key.keysym)) {
    if (!key.repeat) window_->ToggleFullScreen();
  } else if (code == SDL_SCANCODE_F12) {
    if (!key.repeat) SaveScreenshot();
  } else if (code == SDL_SCANCODE_F10) {
    if (!key.repeat) NextLook();
  } else if (const auto action = HostActionAtUsage(static_cast<int>(code), held_)) {
    PlayerKey(*action, key.repeat != 0);
  } else if (drag_) {
    return;  // a drag is a jump under way, which the show's keys would not survive
  } else if (held_) {
    // The key that ends the pause is the pause's; a modifier alone is not yet a key.
    const bool modifier = code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI;
    if (key.repeat || modifier) return;
    held_ = false;
    releasedBy_ = code;
    link_.Release();
    Say("playing");
  } else if (key.repeat && code == releasedBy_) {
    return;
  } else if (const auto stroke = KeystrokeOf(key.keysym)) {
    link_.PushKey(*stroke);
  }
}

void DisplayLoop::PlayerKey(HostAction action, bool repeat) {
  switch (action) {
    case HostAction::kPause:
      if (!repeat) TogglePause();
      return;
    case HostAction::kStepForward:
      if (link_.AtEnd()) {
        Say("the show's last frame");
        return;
      }
      link_.Step();  // held and repeated, the frames go by one by one
      return;
    case HostAction::kMute:
      if (!repeat) SoundKey(action);
      return;
    case HostAction::kVolumeUp:
    case HostAction::kVolumeDown: SoundKey(action); return;
    case HostAction::kStepBack: break;
    default:
      if (repeat) return;
      break;
  }
  if (const auto target = HostActionTarget(action, link_.Position())) {
    Jump(*target);
  } else if (action == HostAction::kNextChapter) {
    Say("last chapter");
  }
}

void DisplayLoop::TogglePause() {
  if (drag_) return;  // the drag holds the show, and its end leaves it as it was
  held_ = !held_;
  if (held_) {
    link_.Hold();
    Say("paused");
  } else {
    link_.Release();
    Say("playing");
  }
}

void DisplayLoop::Jump(uint64_t target) {
  link_.RequestJump(target);
  Say(std::string(kChapters[ChapterAt(target)].name) + " " + ShowTime(target));
}

void DisplayLoop::SoundKey(HostAction action) {
  if (audio_ == nullptr) return;
  if (action == HostAction::kMute) {
    audio_->SetMuted(!audio_->Muted());
    Say(audio_->Muted() ? "sound off"
                        : "sound on, volume " + std::to_string(audio_->Volume()) + "%");
    return;
  }
  // In tens of percent; a volume key also brings the sound back.
  const int step = action == HostAction::kVolumeUp ? 10 : -10;
  audio_->SetVolume((audio_->Volume() + step) / 10 * 10);
  audio_->SetMuted(false);
  Say("volume " + std::to_string(audio_->Volume()) + "%");
}

void DisplayLoop::NextLook() {
  window_->CycleLook();
  std::cerr << settings_.program << ": " << window_->DescribeLook() << '\n';
  Say("look " + window_->LookWord());
}

void DisplayLoop::SaveScreenshot() {
  // The frame on screen: the newest one finished, or, where the frames since were all the same,
  // the latest retrace's, which shows the same picture.
  const uint64_t retrace = link_.LastRetrace();
  TakeNewFrame();
  const DisplayFrame* shown = window_->Shown();
  if (shown == nullptr) {
    std::cerr << settings_.program << ": cannot save the screenshot: no frame is on screen yet\n";
    return;
  }
  auto job = std::make_unique<ScreenshotJob>();
  job->frame = *shown;
  job->number = std::max(shown->frame, retrace);
  job->view = window_->View();
  if (const auto refused = ScreenRefusal(job->view)) {
    std::cerr << settings_.program << ": cannot save the screenshot of frame " << job->number
              << ": " << *refused << '\n';
    return;
  }
  // The keys the show took belong to the moment: the same options give the same picture.
  momentKeys_.push_back(KeyArguments(link_.KeysUntil(job->number)));
  screenshots_.Submit(std::move(job));
}

void DisplayLoop::TellScreenshots() {
  for (const ScreenshotResult& result : screenshots_.TakeResults()) {
    // The results come in the order of the presses, one each.
    std::string keys;
    if (!momentKeys_.empty()) {
      keys = std::move(momentKeys_.front());
      momentKeys_.pop_front();
    }
    std::cerr << settings_.program << ": " << result.line
              << (result.saved && !keys.empty() ? " (the show took " + keys + ")" : "") << '\n';
    Say(result.saved ? "saved " + result.indexed.filename().string() : "not saved");
  }
}

void DisplayLoop::AbandonScreenshots() {
  const size_t unsaved = screenshots_.Abandon();
  TellScreenshots();
  if (unsaved > 0) std::cerr << settings_.program << ": " << UnsavedScreenshots(unsaved) << '\n';
}

void DisplayLoop::GrantWindowWish() {
  const auto wish = link_.PendingWindowWish();
  if (!wish) return;
  if (*wish && !window_) {
    std::string error;
    std::string notice;
    window_ = VideoWindow::Open(settings_.window, error, notice);
    if (!notice.empty()) std::cerr << settings_.program << ": " << notice << '\n';
    if (!window_) {
      if (settings_.fail) {
        settings_.fail(error);
      } else {
        std::cerr << settings_.program << ": " << error << '\n';
      }
      windowFailed_ = true;
      BeginEarlyEnd();
    } else if (window_->LookFallsBack()) {
      std::cerr << settings_.program << ": " << window_->DescribeLook() << '\n';
    }
  } else if (!*wish) {
    window_.reset();
    front_.reset();
  }
  link_.GrantWindowWish();
}

void DisplayLoop::BeginEarlyEnd() {
  link_.RequestEnd();
  if (endBy_ == 0) endBy_ = MonotonicNow() + kEndGrace;
}

void DisplayLoop::EndNow() {
  AbandonScreenshots();
  window_.reset();
  SDL_Quit();
  EndProgramNow(terminal_, windowFailed_ ? 1 : pc::kBreakExitCode);
}

}  // namespace host
