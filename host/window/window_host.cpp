#include "host/window/window_host.h"

#include <cstring>

#include "host/local_time.h"
#include "pc/program_exit.h"

namespace host {

void WindowHost::EndEarly(pc::Machine& machine) {
  machine.music.Stop();
  throw pc::ProgramExit{pc::kBreakExitCode};
}

bool WindowHost::CaptureIfChanged(pc::Machine& machine) {
  if (!windowOpen_) return false;
  const pc::Vga& vga = machine.vga;
  if (vga.DisplayGeneration() == sentDisplay_ && vga.DacGeneration() == sentDac_) return false;
  if (!state_) state_ = std::make_unique<FrameState>(vga);
  DisplayFrame& frame = link_.frames.Back();
  frame.frame = machine.Frame();
  frame.picture = state_->Picture();
  frame.dac = vga.DacData();
  sentDisplay_ = vga.DisplayGeneration();
  sentDac_ = vga.DacGeneration();
  return true;
}

void WindowHost::Retrace(pc::Machine& machine) {
  if (link_.EndRequested()) EndEarly(machine);
  // The frame is the state at the moment the wait begins; it goes on screen at the retrace.
  const bool changed = CaptureIfChanged(machine);
  const RetraceClock::Wait wait = clock_.WaitForRetrace();
  if (log_ != nullptr) {
    log_->retraces.push_back({machine.Frame(), wait.deadline, wait.woke, wait.skipped});
  }
  if (link_.EndRequested()) EndEarly(machine);
  if (changed) {
    link_.frames.Back().due = wait.deadline;
    if (link_.frames.Publish()) link_.Notify(ShowLink::Wake::kFrameReady);
  }
  link_.Retraced(machine.Frame());
  if (link_.HoldRequested()) HoldWhileAsked(machine);
  link_.DeliverKeys(machine.keyboard);
}

void WindowHost::HoldWhileAsked(pc::Machine& machine) {
  if (audio_ != nullptr) audio_->Hold(true);
  if (!link_.WaitWhileHeld()) EndEarly(machine);
  if (audio_ != nullptr) audio_->Hold(false);
  // The retraces go on from now, not from where the clock stood: nothing is caught up.
  clock_.Start(MonotonicNow());
}

void WindowHost::ModeSet(pc::Machine& machine, uint8_t mode) {
  const bool graphics = mode != 0x03;
  if (graphics == windowOpen_) return;
  if (!link_.WantWindow(graphics)) EndEarly(machine);
  windowOpen_ = graphics;
  sentDisplay_ = sentDac_ = 0;
}

pc::TimeOfDay WindowHost::Now(const pc::Machine& /*machine*/) { return LocalTimeOfDay(); }

}  // namespace host
