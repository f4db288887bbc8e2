#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>

#include "host/web/page_bridge.h"

namespace host {

namespace {

constexpr int64_t kLongestCatchUp = 250'000'000;  // nanoseconds: 17 frames

}  // namespace

void PictureToRgba(FrameState& state, uint32_t* rgba) {
  uint8_t dac[768];
  state.Dac8(dac);
  uint32_t palette[256];
  for (int i = 0; i < 256; ++i) {
    // Bytes R, G, B, A in memory, as the canvas takes them.
    palette[i] = 0xFF000000u | static_cast<uint32_t>(dac[3 * i + 2]) << 16 |
                 static_cast<uint32_t>(dac[3 * i + 1]) << 8 | dac[3 * i];
  }
  const auto& picture = state.Picture();
  for (size_t i = 0; i < picture.size(); ++i) rgba[i] = palette[picture[i]];
}

int64_t WebHost::Nanoseconds() { return static_cast<int64_t>(page::Now() * 1e6); }

void WebHost::BeginRun() {
  state_.reset();
  clock_ = RetraceClock();  // each run's retraces begin at its first, as the page's first's do
  tick_ = 0;
  shown_ = 0;
  if (jump_) {
    landing_ = *jump_;
    jump_.reset();
  }
}

void WebHost::Jump(uint64_t frame) {
  jump_ = frame;
  steps_ = 0;
}

void WebHost::Retrace(pc::Machine& machine) {
  if (jump_) throw Rerun{*jump_};
  const LeadIn::Step step = lead_.Retrace(machine);
  if (step == LeadIn::Step::kVirtual) return;
  if (!state_) {
    state_ = std::make_unique<FrameState>(machine.vga);
    for (auto& picture : pictures_) picture.assign(pc::Vga::kPictureSize, 0xFF000000u);
  }
  // The frame's state as the wait begins; it goes on screen at the retrace.
  PictureToRgba(*state_, pictures_[pending_].data());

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
  // The next retrace on the grid. A browser's main thread stalls now and then (collecting
  // garbage, drawing); a frame that missed its retrace is made up at once, so the frames keep
  // their rate. After a long stall the grid goes on from now instead of racing to catch up.
  int64_t deadline = clock_.TickTime(++tick_);
  if (now - deadline > kLongestCatchUp) {
    tick_ = clock_.NextTick(now);
    deadline = clock_.TickTime(tick_);
  }
  for (;;) {
    audio_->Pump();
    if (hidden_) {
      HoldWhile([this] { return hidden_; });
      break;  // the frame shows as the page comes back
    }
    now = Nanoseconds();
    if (now >= deadline) break;
    // Timers run late rather than early; the last millisecond is waited in short yields.
    emscripten_sleep(static_cast<unsigned>(std::max<int64_t>(0, (deadline - now) / 1'000'000 - 1)));
  }
  page::Frame(reinterpret_cast<const uint8_t*>(pictures_[pending_].data()), machine.Frame());
  pending_ ^= 1;
  shown_ = machine.Frame();
  landing_ = 0;
  if (paused_) {
    HoldWhile([this] { return (paused_ || hidden_) && steps_ == 0 && !jump_; });
    if (steps_ > 0) --steps_;
    if (jump_) throw Rerun{*jump_};
  }
}

template <typename Held>
void WebHost::HoldWhile(Held held) {
  const int64_t from = Nanoseconds();
  audio_->Pause();
  while (held()) emscripten_sleep(20);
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
