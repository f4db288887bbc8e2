#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "host/player/show_runs.h"
#include "host/window/display_loop.h"
#include "host/window/early_end.h"
#include "host/window/pacing_log.h"
#include "host/window/screenshot.h"
#include "host/window/sdl_audio.h"
#include "host/window/show_link.h"
#include "host/window/video_window.h"
#include "host/window/window_host.h"

namespace host {

// What the window program sets up around the show, in the order it must: the terminal's state
// kept, the ending signals blocked before any other thread starts, SDL's video (nobody should
// answer the questions of a show that cannot be seen), the sound device, the link between the
// show's thread and the display's, the watcher of signals and the window host. The program and
// the benchmarks that measure it start the same way.
class WindowProgram {
 public:
  // `log`, when given, records every retrace and picture shown (for measurements).
  explicit WindowProgram(PacingLog* log = nullptr);

  // Whether SDL's video could be started; else why not.
  bool Ok() const { return video_.Ok(); }
  std::string Error() const { return video_.Error(); }

  TerminalState& Terminal() { return terminal_; }
  ShowLink& Link() { return link_; }
  WindowHost& Host() { return host_; }
  SdlAudio& Audio() { return audio_; }

  // A runner of the show on the window host, with the show's folder `folder`.
  ShowRunner Runner(const std::filesystem::path& folder);

  // Opens the window and runs `show` on its own thread until it ends; its exit code.
  int Run(DisplaySettings settings, const std::function<int()>& show);
  // What the window was drawn with, once it was open (for measurements).
  std::string WindowDescription() const;

 private:
  struct SignalsBlocked {
    SignalsBlocked() { SignalWatcher::BlockEndingSignals(); }
  };

  TerminalState terminal_;
  SignalsBlocked blocked_;
  SdlVideo video_;
  SdlAudio audio_;  // outlives the machines, whose music kit plays on it
  ShowLink link_;
  ScreenshotWriter screenshots_;  // F12's: ended by the watcher too, where it ends the program
  SignalWatcher signals_;
  PacingLog* log_;
  WindowHost host_;
  std::optional<DisplayLoop> display_;
};

}  // namespace host
