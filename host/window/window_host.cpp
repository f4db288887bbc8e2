#include "host/window/window_host.h"

#include <cstring>

#include "pc/program_exit.h"

namespace host {

void WindowHost::EndEarly(pc::Machine& machine) {
  machine.music.Stop();
  throw pc::ProgramExit{pc::kBreakExitCode};
}

void WindowHost::BeginRun() {
  state_.reset();
  clock_ = RetraceClock();  // each run's retraces begin at its first, as the program's first's do
  sentDisplay_ = sentDac_ = 0;
}

bool WindowHost::CaptureIfChanged(pc::Machine& machine) {
  if (!windowOpen_) return false;
  const pc::Vga& vga = machine.vga;
  if (state_ && vga.DisplayGeneration() == sentDisplay_ && vga.DacGeneration() == sentDac_) {
    return false;
  }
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
  if (const auto jump = link_.TakeJump()) throw Rerun{*jump};
  const LeadIn::Step step = lead_.Retrace(machine);
  if (step == LeadIn::Step::kVirtual) return;
  if (step == LeadIn::Step::kArrived) {
    FollowMode(machine);
    // The target goes on screen at once, and the retraces go on from there.
    const int64_t now = MonotonicNow();
    clock_.Start(now);
    clock_.Start(now - (clock_.TickTime(1) - now));
  }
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
  if (step == LeadIn::Step::kArrived) lead_.GoLive();
  // A jump has landed once its frame is on screen, whether its run went there on the virtual
  // clock or in real time from the start (a jump to frame 1, Home).
  link_.Landed(machine.Frame());
  if (link_.HoldRequested()) HoldWhileAsked(machine);
  link_.DeliverKeys(machine.keyboard);
}

void WindowHost::HoldWhileAsked(pc::Machine& machine) {
  if (audio_ != nullptr) audio_->Hold(true);
  if (!link_.WaitWhileHeld()) EndEarly(machine);
  // A jump asked for while held leaves from here; the run it starts holds at its target.
  if (const auto jump = link_.TakeJump()) throw Rerun{*jump};
  if (audio_ != nullptr) audio_->Hold(false);
  // The retraces go on from now, not from where the clock stood: nothing is caught up.
  clock_.Start(MonotonicNow());
}

void WindowHost::ModeSet(pc::Machine& machine, uint8_t mode) {
  graphics_ = mode != 0x03;
  // In the lead-in the window waits for the first frame it shows.
  if (!lead_.Virtual(machine)) FollowMode(machine);
}

void WindowHost::FollowMode(pc::Machine& machine) {
  if (graphics_ == windowOpen_ || (!graphics_ && keepWindow_)) return;
  if (!link_.WantWindow(graphics_)) EndEarly(machine);
  windowOpen_ = graphics_;
  sentDisplay_ = sentDac_ = 0;
  state_.reset();
}

pc::TimeOfDay WindowHost::Now(const pc::Machine& machine) { return lead_.Now(machine); }

}  // namespace host
