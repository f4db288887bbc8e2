#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "host/frame/frame_state.h"
#include "host/player/lead_in.h"
#include "host/web/page_console.h"
#include "host/web/web_audio.h"
#include "host/frame/retrace_clock.h"
#include "pc/machine.h"

namespace host {

// The page's host: the show's frames on the real clock at the adapter's 70.086 a second, on
// absolute deadlines from the page's clock whatever the display's refresh. A retrace wait is a
// yield to the browser. While the page is hidden the show and its music stand still; they go on
// where they were. The player's pause holds them the same way, and its steps and jumps are
// taken at the next retrace: a jump leaves the run for one that goes to its target on the
// virtual clock (the lead-in), of which the page shows nothing before that frame.
class WebHost : public pc::Host {
 public:
  WebHost(PageConsole& console, WebAudio& audio)
      : console_(&console), audio_(&audio), lead_(&audio) {}

  void Retrace(pc::Machine& machine) override;
  void ModeSet(pc::Machine& machine, uint8_t mode) override;
  pc::TimeOfDay Now(const pc::Machine& machine) override;

  void SetHidden(bool hidden) { hidden_ = hidden; }

  // The music kit's output for every run.
  LeadIn& Lead() { return lead_; }
  // Each run begins on a new machine.
  void BeginRun();
  // A loop keeps the picture when the show returns to text mode.
  void KeepGraphics(bool keep) { keepGraphics_ = keep; }

  // The player. A jump to a frame of the show, taken at the next retrace; the frame it moves
  // from (a jump's target while it is under way, else the frame on screen).
  void Jump(uint64_t frame);
  uint64_t Position() const { return jump_ ? *jump_ : (landing_ ? landing_ : shown_); }
  void SetPaused(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_; }
  // While paused: lets the show run `frames` more frames, and hold again.
  void Step(int frames) { steps_ += frames; }
  uint64_t FrameShown() const { return shown_; }
  // Past the questions, in the picture: where the player's controls act.
  bool Playing() const { return shownGraphics_; }

 private:
  static int64_t Nanoseconds();
  // Holds the show and its music while `held` says so; false when a jump is waiting.
  template <typename Held>
  void HoldWhile(Held held);
  void ShowMode();

  PageConsole* console_;
  WebAudio* audio_;
  LeadIn lead_;
  RetraceClock clock_;
  uint64_t tick_ = 0;  // the retrace of the grid the last frame went on screen at
  std::unique_ptr<FrameState> state_;
  std::vector<uint32_t> pictures_[2];  // the frame on screen and the one being made
  int pending_ = 0;
  bool hidden_ = false;
  bool graphics_ = false;       // what the show's mode is
  bool shownGraphics_ = false;  // what the page shows
  bool keepGraphics_ = false;
  bool paused_ = false;
  int steps_ = 0;
  std::optional<uint64_t> jump_;
  uint64_t landing_ = 0;  // the target of the run under way, until it is on screen
  uint64_t shown_ = 0;
};

// Each frame's picture as RGBA words, its palette the DAC as the capture program's PNG files
// have it.
void PictureToRgba(FrameState& state, uint32_t* rgba);

}  // namespace host
