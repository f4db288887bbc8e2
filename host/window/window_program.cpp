#include "host/window/window_program.h"

#include <cerrno>
#include <iostream>

#include "pc/program_exit.h"

namespace host {

WindowProgram::WindowProgram(PacingLog* log)
    // A break that the display's thread does not come to take within a second (it waits inside
    // SDL for a window manager that has not shown the window yet) ends the program from the
    // watcher.
    : screenshots_({}, [this] { link_.Notify(ShowLink::Wake::kFrameReady); }),
      signals_([this] { link_.Notify(ShowLink::Wake::kBreak); },
               [this] {
                 // No picture half written is left behind.
                 if (const size_t unsaved = screenshots_.Abandon()) {
                   std::cerr << program_invocation_short_name << ": " << UnsavedScreenshots(unsaved)
                             << '\n';
                 }
                 EndProgramNow(terminal_, pc::kBreakExitCode);
               },
               1000),
      log_(log), host_(link_, log) {
  host_.SetAudio(&audio_);
}

ShowRunner WindowProgram::Runner(const std::filesystem::path& folder) {
  ShowRunner runner;
  runner.host = &host_;
  runner.lead = &host_.Lead();
  runner.folder = folder;
  runner.begin = [this](pc::Machine&, int) { host_.BeginRun(); };
  return runner;
}

int WindowProgram::Run(DisplaySettings settings, const std::function<int()>& show) {
  display_.emplace(link_, terminal_, screenshots_, log_, std::move(settings), &audio_);
  return display_->Run(show);
}

std::string WindowProgram::WindowDescription() const {
  return display_ ? display_->WindowDescription() : std::string();
}

}  // namespace host
