#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "host/web/page_bridge.h"

namespace host {

namespace {

// A catch-up lets the page breathe at least this often (nanoseconds) ...
constexpr int64_t kLongestWithoutYield = 50'000'000;
// ... and one the show itself cannot win (its own frames slower than their time) gives up what
// it could not make up past this, the music's time with the pictures', so the two stay together.
constexpr int64_t kMostBehind = 2'000'000'000;
// In a drag: the virtual frames run this long between the page's turns; a pointer still this
// long rests, and its exact frame is wanted; a kept picture this near the pointer's frame shows.
constexpr int64_t kPreviewSlice = 12'000'000;
constexpr int64_t kPreviewRest = 100'000'000;
constexpr uint64_t kPreviewNear = PreviewPictures::kStride / 2;
// A drag's run: the run without keys, all of it on the virtual clock, held where the pointer is.
constexpr uint64_t kPreviewRun = std::numeric_limits<uint64_t>::max();

}  // namespace

void PictureToRgba(FrameState& state, uint32_t* rgba) {
  uint8_t dac[768];
  state.Dac8(dac);
  const auto palette = RgbaPalette(dac);
  const auto& picture = state.Picture();
  for (size_t i = 0; i < picture.size(); ++i) rgba[i] = palette[picture[i]];
}

int64_t WebHost::Nanoseconds() { return static_cast<int64_t>(page::Now() * 1e6); }

void WebHost::Yield(unsigned milliseconds) {
  emscripten_sleep(milliseconds);
  lastYield_ = Nanoseconds();
}

void WebHost::BeginRun() {
  state_.reset();
  clock_ = RetraceClock();  // each run's retraces begin at its first, as the page's first's do
  tick_ = 0;
  shown_ = 0;
  if (jump_) {
    landing_ = jump_->target == kPreviewRun ? 0 : jump_->target;
    jump_.reset();
  }
  // A start with keys gave the run its first keys; the lead-in puts each in at its frame.
  taken_.Clear();
  for (const ScheduledKey& key : lead_.Scheduled()) taken_.Add(key.frame, key.key);
  previews_.SetClock(static_cast<uint32_t>(pc::ToHundredths(lead_.Start())));
  previewHeld_ = false;
  runFrame_ = 0;
}

void WebHost::PushKey(pc::Machine& machine, pc::KeyStroke key) {
  // A drag's run is let go when it ends: a key would be lost with it.
  if (preview_ != 0) return;
  // Before the first frame the keys type the answers; the show empties the buffer as it begins.
  if (machine.keyboard.Push(key) && machine.Frame() >= 1) taken_.Add(machine.Frame(), key);
}

void WebHost::Jump(uint64_t frame, std::vector<ScheduledKey> keys) {
  jump_ = Rerun{frame, std::move(keys)};
  steps_ = 0;
}

void WebHost::TakeJump() { throw Rerun{jump_->target, jump_->keys}; }

FrameState& WebHost::State(pc::Machine& machine) {
  if (!state_) state_ = std::make_unique<FrameState>(machine.vga);
  for (auto& picture : pictures_) {
    if (picture.empty()) picture.assign(pc::Vga::kPictureSize, 0xFF000000u);
  }
  return *state_;
}

void WebHost::KeepPreview(pc::Machine& machine) {
  if (!previews_.Wants(machine.Frame()) || !taken_.Empty()) return;
  FrameState& state = State(machine);
  uint8_t dac[768];
  state.Dac8(dac);
  previews_.Keep(machine.Frame(), state.Picture(), dac);
}

void WebHost::Retrace(pc::Machine& machine) {
  if (jump_) TakeJump();
  const LeadIn::Step step = lead_.Retrace(machine);
  KeepPreview(machine);
  if (preview_ != 0) {
    PreviewRetrace(machine);
    return;
  }
  if (step == LeadIn::Step::kVirtual) return;
  // The frame's state as the wait begins; it goes on screen at the retrace.
  PictureToRgba(State(machine), pictures_[pending_].data());

  int64_t now = Nanoseconds();
  if (step == LeadIn::Step::kArrived) {
    // The target goes on screen at once, with the music from its sample on; the retraces go on
    // from there.
    ShowMode();
    lead_.GoLive();
    clock_.Start(now);
    clock_.Start(now - (clock_.TickTime(1) - now));
    tick_ = 0;
  } else if (!clock_.Started()) {
    // Music that began before the first frame began on the grid's origin, as the capture
    // program counts it: the frames made since then go on screen at once.
    const auto music = audio_->StartedAt();
    clock_.Start(music ? std::min(now, static_cast<int64_t>(*music * 1e6)) : now);
  }
  // The next retrace on the grid. A frame that missed its retrace (the browser busy drawing,
  // collecting garbage) is made at once, and the page shows the newest when it draws next.
  int64_t deadline = clock_.TickTime(++tick_);
  if (now - deadline > kMostBehind) {
    const int64_t behind = now - deadline;
    clock_.Start(clock_.TickTime(0) + behind);
    audio_->Resume(static_cast<double>(behind) / 1e6);  // the music's time moves on as much
    deadline = clock_.TickTime(tick_);
  }
  for (;;) {
    audio_->Pump();
    if (hidden_) {
      HoldWhile([this] { return hidden_ && preview_ == 0; });
      break;  // the frame shows as the page comes back
    }
    if (preview_ != 0) return;  // a drag began: the run stops here, unseen
    now = Nanoseconds();
    if (now >= deadline) {
      if (now - lastYield_ > kLongestWithoutYield) Yield(0);
      break;
    }
    // Timers run late rather than early; the last millisecond is waited in short yields.
    Yield(static_cast<unsigned>(std::max<int64_t>(0, (deadline - now) / 1'000'000 - 1)));
  }
  if (preview_ != 0) return;
  page::Frame(reinterpret_cast<const uint8_t*>(pictures_[pending_].data()), machine.Frame());
  pending_ ^= 1;
  shown_ = machine.Frame();
  landing_ = 0;
  if (paused_) {
    HoldWhile([this] { return (paused_ || hidden_) && steps_ == 0 && !jump_ && preview_ == 0; });
    if (steps_ > 0) --steps_;
    if (jump_) TakeJump();
  }
}

void WebHost::Preview(uint64_t frame) {
  if (frame == 0) return;
  if (frame != preview_) {
    preview_ = frame;
    previewMoved_ = Nanoseconds();
  }
  ShowPreview(nullptr);
}

void WebHost::EndPreview(uint64_t frame) {
  preview_ = 0;
  previewShown_ = 0;
  Jump(frame);
}

void WebHost::PreviewRetrace(pc::Machine& machine) {
  // Only the run without keys has the frames a drag shows: another starts again as that run.
  if (!taken_.Empty()) throw Rerun{kPreviewRun};
  if (!previewHeld_) {
    previewHeld_ = true;
    audio_->Pause();  // the run's music stops with it; the landing's run has its own
    lastYield_ = Nanoseconds();
  }
  runFrame_ = machine.Frame();
  if (runFrame_ < preview_) {
    if (Nanoseconds() - lastYield_ >= kPreviewSlice) {
      ShowPreview(&machine);
      Yield(0);
      if (jump_) TakeJump();
    }
    return;
  }
  // At the pointer's frame or past it: held until the pointer goes further on, or rests behind
  // the run, which then starts again to reach its frame.
  for (;;) {
    if (jump_) TakeJump();
    if (preview_ == 0 || preview_ > runFrame_) return;
    if (preview_ == runFrame_) ShowPreview(&machine);
    if (preview_ < runFrame_ && previewShown_ != preview_ &&
        Nanoseconds() - previewMoved_ >= kPreviewRest) {
      throw Rerun{kPreviewRun};
    }
    Yield(10);
  }
}

void WebHost::ShowPreview(pc::Machine* machine) {
  const uint64_t target = preview_;
  const auto distance = [target](uint64_t frame) {
    return frame > target ? frame - target : target - frame;
  };
  std::optional<uint64_t> best = previews_.Nearest(target, kPreviewNear);
  bool fromRun = false;
  // The run's own frame where it is nearer (it is the exact one once there), or where nothing
  // kept is near: the run on its way shows where it is.
  if (machine != nullptr && (!best || distance(runFrame_) < distance(*best))) {
    best = runFrame_;
    fromRun = true;
  }
  if (!best || *best == previewShown_) return;
  uint32_t* out = pictures_[pending_].data();
  if (pictures_[pending_].empty()) return;  // nothing was ever on screen
  if (fromRun) {
    PictureToRgba(State(*machine), out);
  } else {
    previews_.Rgba(*best, out);
  }
  page::Frame(reinterpret_cast<const uint8_t*>(out), *best);
  pending_ ^= 1;
  previewShown_ = *best;
  shown_ = *best;
}

template <typename Held>
void WebHost::HoldWhile(Held held) {
  const int64_t from = Nanoseconds();
  audio_->Pause();
  while (held()) Yield(20);
  const int64_t paused = Nanoseconds() - from;
  // The grid of retraces moves on by the time the show stood still.
  clock_.Start(clock_.TickTime(0) + paused);
  audio_->Resume(static_cast<double>(paused) / 1e6);
}

void WebHost::ModeSet(pc::Machine& machine, uint8_t mode) {
  graphics_ = mode == 0x13;
  // In the lead-in the page shows nothing before the target.
  if (!lead_.Virtual(machine)) ShowMode();
}

void WebHost::ShowMode() {
  if (graphics_ == shownGraphics_ || (!graphics_ && keepGraphics_)) return;
  // Setting text mode clears the screen, as the BIOS does.
  if (!graphics_) console_->Screen().Clear();
  shownGraphics_ = graphics_;
  page::ShowGraphics(graphics_);
}

pc::TimeOfDay WebHost::Now(const pc::Machine& machine) { return lead_.Now(machine); }

}  // namespace host
