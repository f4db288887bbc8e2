#pragma once

#include <cstdint>
#include <memory>

#include "host/frame/frame_state.h"
#include "host/frame/retrace_clock.h"
#include "host/player/lead_in.h"
#include "host/window/pacing_log.h"
#include "host/window/sdl_audio.h"
#include "host/window/show_link.h"
#include "pc/machine.h"

namespace host {

// The machine's side of the window host, on the show's thread: each retrace sleeps to the
// adapter's next tick of real time, hands the frame as it stood when the wait began to the
// display, and takes in the keys typed since; the first graphics mode opens the window, text
// mode closes it. An early end asked for by the display ends the program at its next retrace
// with the exit code of a break, the music stopped. A hold asked for by the display stops the
// show at its next retrace, its music with it, and it goes on from there when released: the
// frames, their count and the music's position are the same as if it had never stopped.
// A run made for a jump or a later start goes to its first frame on the virtual clock (the
// lead-in), and the window shows nothing of it before that frame.
class WindowHost : public pc::Host {
 public:
  explicit WindowHost(ShowLink& link, PacingLog* log = nullptr) : link_(link), log_(log) {}

  // The sound device held with the show while it is paused, and the real output behind the
  // lead-in.
  void SetAudio(SdlAudio* audio) {
    audio_ = audio;
    lead_.SetLive(audio);
  }
  // The music kit's output for every run.
  LeadIn& Lead() { return lead_; }
  // Each run begins on a new machine.
  void BeginRun();
  // A loop keeps the window open when the show returns to text mode.
  void KeepWindowOpen(bool keep) { keepWindow_ = keep; }

  void Retrace(pc::Machine& machine) override;
  void ModeSet(pc::Machine& machine, uint8_t mode) override;
  pc::TimeOfDay Now(const pc::Machine& machine) override;

 private:
  [[noreturn]] void EndEarly(pc::Machine& machine);
  void HoldWhileAsked(pc::Machine& machine);
  // Held as the show ends: its last frame stays on screen, paused, until released (the show then
  // ends) or a jump; a step has nothing to go to.
  void HoldAtEnd(pc::Machine& machine);
  // Opens or closes the window as the mode wants it.
  void FollowMode(pc::Machine& machine);
  // Fills the mailbox's back frame when the picture or the DAC changed since the last one sent.
  bool CaptureIfChanged(pc::Machine& machine);
  // The frame's picture among the previews, where it is one of theirs and the run is the run
  // without keys.
  void KeepPreview(pc::Machine& machine);
  // A retrace of a drag's advance: on unseen to the frame asked for, which then goes on screen
  // at once, held.
  void Advance(pc::Machine& machine);

  ShowLink& link_;
  PacingLog* log_;
  SdlAudio* audio_ = nullptr;
  LeadIn lead_;
  RetraceClock clock_;
  std::unique_ptr<FrameState> state_;
  bool windowOpen_ = false;
  bool graphics_ = false;
  bool keepWindow_ = false;
  bool advancing_ = false;
  uint64_t sentDisplay_ = 0;  // generations of what the display last got; 0 for nothing yet
  uint64_t sentDac_ = 0;
};

}  // namespace host
