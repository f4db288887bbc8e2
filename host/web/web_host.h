#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "host/frame/frame_state.h"
#include "host/frame/retrace_clock.h"
#include "host/player/lead_in.h"
#include "host/player/moment.h"
#include "host/run/run_inputs.h"
#include "host/web/page_console.h"
#include "host/web/preview_pictures.h"
#include "host/web/web_audio.h"
#include "pc/machine.h"

namespace host {

// The page's host: the show's frames on the real clock at the adapter's 70.086 a second, on
// absolute deadlines from the page's clock whatever the display's refresh. A retrace wait is a
// yield to the browser. Where the page falls behind (a slow drawing, a stall of the browser), the
// frames it missed are made at once and not shown: pictures are dropped, never time, so the
// music stays in step. While the page is hidden the show and its music stand still; they go on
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

  // A key of the show's into the BIOS keyboard buffer, as the keyboard interrupt puts it there
  // during the retrace being waited for; one the buffer takes is a key of the run's moments.
  void PushKey(pc::Machine& machine, pc::KeyStroke key);
  // The keys of the moment on screen: those the run took (or a start with keys gave it) up to
  // the frame on screen.
  std::vector<ScheduledKey> MomentKeys() const { return taken_.Until(shown_); }

  // The player. A jump to a moment of the show (a frame, and the keys before it where the moment
  // has some), taken at the next retrace; the frame it moves from (a jump's target while it is
  // under way, else the frame on screen).
  void Jump(uint64_t frame, std::vector<ScheduledKey> keys = {});
  uint64_t Position() const { return jump_ ? jump_->target : (landing_ ? landing_ : shown_); }
  void SetPaused(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_; }
  // While paused: lets the show run `frames` more frames, and hold again.
  void Step(int frames) { steps_ += frames; }
  uint64_t FrameShown() const { return shown_; }
  // Past the questions, in the picture: where the player's controls act.
  bool Playing() const { return shownGraphics_; }

  // A drag along the strip: the page shows the frame under the pointer, `frame`, at once where a
  // picture near it is kept, and the show, held, runs on the virtual clock to it unseen
  // (starting again as the run without keys where it must) and shows it exactly once there.
  // Let go, the show lands on `frame` as a jump does.
  void Preview(uint64_t frame);
  void EndPreview(uint64_t frame);
  bool Previewing() const { return preview_ != 0; }

 private:
  static int64_t Nanoseconds();
  // Holds the show and its music while `held` says so; false when a jump is waiting.
  template <typename Held>
  void HoldWhile(Held held);
  void ShowMode();
  FrameState& State(pc::Machine& machine);
  // A frame's picture to keep for drags, where the run is the run without keys.
  void KeepPreview(pc::Machine& machine);
  // A retrace while a drag goes on.
  void PreviewRetrace(pc::Machine& machine);
  // The picture nearest the pointer's frame, of those kept and the run's own frame, on the page.
  void ShowPreview(pc::Machine* machine);
  void Yield(unsigned milliseconds);
  [[noreturn]] void TakeJump();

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
  std::optional<Rerun> jump_;
  uint64_t landing_ = 0;  // the target of the run under way, until it is on screen
  uint64_t shown_ = 0;
  TakenKeys taken_;
  int64_t lastYield_ = 0;

  PreviewPictures previews_;
  uint64_t preview_ = 0;       // the frame under the pointer in a drag
  int64_t previewMoved_ = 0;   // when it last changed
  bool previewHeld_ = false;   // the run has stopped for the drag
  uint64_t previewShown_ = 0;  // the frame of the picture the drag shows
  uint64_t runFrame_ = 0;      // the frame the held run stands at
};

// Each frame's picture as RGBA words, its palette the DAC as the capture program's PNG files
// have it.
void PictureToRgba(FrameState& state, uint32_t* rgba);

}  // namespace host
