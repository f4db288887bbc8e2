#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/player/host_keys.h"
#include "host/window/early_end.h"
#include "host/window/pacing_log.h"
#include "host/window/screenshot.h"
#include "host/window/show_link.h"
#include "host/window/video_window.h"

namespace host {

// What the user chose for the display.
struct DisplaySettings {
  std::string program = "korvid";  // the name for messages
  WindowSettings window;
  // Tells a failure in one line (without the program's name); standard error when not set.
  std::function<void(const std::string&)> fail;
};

// The display's side of the window host, on the main thread, where SDL's video must live: it
// runs the show on a thread of its own and meanwhile opens and closes the window when the show
// asks, puts the newest finished frame on screen, turns key presses into keyboard codes and
// turns a closed window or a signal into the show's early end. Its own keys never reach the
// show: F11 and Alt+Enter (full screen), F10 (the next look), F12 (a screenshot),
// and the player's keys of the host's
// key table: Pause (holds the show until the next other key, which only releases it), the jumps
// between chapters and the steps while paused.
class DisplayLoop {
 public:
  // F12's pictures go to `screenshots`, which writes them on its own thread.
  DisplayLoop(ShowLink& link, const TerminalState& terminal, ScreenshotWriter& screenshots,
              PacingLog* log = nullptr, DisplaySettings settings = {})
      : link_(link), terminal_(terminal), screenshots_(screenshots), log_(log),
        settings_(std::move(settings)) {}

  // Runs `show` (which gives the program's exit code) until it returns, and gives its code.
  int Run(const std::function<int()>& show);

  // What the window was drawn with, once it was open (for measurements).
  const std::string& WindowDescription() const { return windowDescription_; }

 private:
  // False when the show has ended.
  bool Handle(const SDL_Event& event);
  void GrantWindowWish();
  void HandleKey(const SDL_KeyboardEvent& key);
  void PlayerKey(HostAction action, bool repeat);
  void TakeNewFrame();
  // F12: the frame on screen copied for the writer, which saves it meanwhile.
  void SaveScreenshot();
  // Says what became of F12's presses since the last time.
  void TellScreenshots();
  // At the end: what is still being written is not saved, and a line says so.
  void AbandonScreenshots();
  void BeginEarlyEnd();
  // When the show does not reach a retrace soon after an early end (it waits for a line typed
  // in the terminal, say), the program ends from here.
  [[noreturn]] void EndNow();

  ShowLink& link_;
  const TerminalState& terminal_;
  ScreenshotWriter& screenshots_;
  PacingLog* log_;
  DisplaySettings settings_;
  std::unique_ptr<VideoWindow> window_;
  std::unique_ptr<DisplayFrame> front_;
  std::string windowDescription_;
  bool windowFailed_ = false;
  bool held_ = false;
  SDL_Scancode releasedBy_ = SDL_SCANCODE_UNKNOWN;  // its repeats do not reach the show either
  int64_t endBy_ = 0;  // monotonic nanoseconds; 0 while no early end is under way
};

}  // namespace host
