#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/window/early_end.h"
#include "host/window/pacing_log.h"
#include "host/window/show_link.h"
#include "host/window/video_window.h"

namespace host {

// The display's side of the window host, on the main thread, where SDL's video must live: it
// runs the show on a thread of its own and meanwhile opens and closes the window when the show
// asks, puts the newest finished frame on screen, turns key presses into keyboard codes and
// turns a closed window or a signal into the show's early end.
class DisplayLoop {
 public:
  DisplayLoop(ShowLink& link, const TerminalState& terminal, PacingLog* log = nullptr)
      : link_(link), terminal_(terminal), log_(log) {}

  // Runs `show` (which gives the program's exit code) until it returns, and gives its code.
  int Run(const std::function<int()>& show);

  // What the window was drawn with, once it was open (for measurements).
  const std::string& WindowDescription() const { return windowDescription_; }

 private:
  // False when the show has ended.
  bool Handle(const SDL_Event& event);
  void GrantWindowWish();
  void BeginEarlyEnd();
  // When the show does not reach a retrace soon after an early end (it waits for a line typed
  // in the terminal, say), the program ends from here.
  [[noreturn]] void EndNow();

  ShowLink& link_;
  const TerminalState& terminal_;
  PacingLog* log_;
  std::unique_ptr<VideoWindow> window_;
  std::unique_ptr<DisplayFrame> front_;
  std::string windowDescription_;
  bool windowFailed_ = false;
  int64_t endBy_ = 0;  // monotonic nanoseconds; 0 while no early end is under way
};

}  // namespace host
