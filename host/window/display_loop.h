#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/player/host_keys.h"
#include "host/window/early_end.h"
#include "host/window/pacing_log.h"
#include "host/window/player_overlay.h"
#include "host/window/screenshot.h"
#include "host/window/sdl_audio.h"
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
// key table: Pause and P (hold the show until the next other key, which only releases it), the
// jumps between chapters, the steps while paused, M and the volume keys (on `audio`). The mouse
// shows the player's bar over the picture: its strip jumps, and a drag along it shows the frames
// under the pointer as it goes; a double click toggles full screen. Short messages say what a key
// did. The bar and the messages are drawn over the picture on screen, never into a screenshot.
class DisplayLoop {
 public:
  // F12's pictures go to `screenshots`, which writes them on its own thread.
  DisplayLoop(ShowLink& link, const TerminalState& terminal, ScreenshotWriter& screenshots,
              PacingLog* log = nullptr, DisplaySettings settings = {}, SdlAudio* audio = nullptr)
      : link_(link), terminal_(terminal), screenshots_(screenshots), log_(log),
        settings_(std::move(settings)), audio_(audio) {}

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
  void TogglePause();
  void Jump(uint64_t target);
  void SoundKey(HostAction action);
  void NextLook();
  void TakeNewFrame();
  // The player's pointer (display_pointer.cpp): the bar, the strip's jumps and drags.
  void PointerMoved(int x, int y);
  void PointerPressed(int x, int y, int clicks);
  void PointerReleased(int x, int y);
  void BeginDrag(uint64_t frame);
  void DragTo(uint64_t frame);
  void EndDrag(uint64_t frame);
  // Where the pointer rests in a drag, the frame under it comes exactly.
  void SettleDrag(int64_t now);
  // The overlay as it stands now, over the frame `frame` that goes on screen (0: the one there).
  void UpdateOverlay(uint64_t frame = 0);
  // The longest wait before the overlay or a drag needs the display's thread, or -1.
  int OverlayTimeoutMs() const;
  void Say(std::string text);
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
  SdlAudio* audio_;
  std::unique_ptr<VideoWindow> window_;
  std::unique_ptr<DisplayFrame> front_;
  std::unique_ptr<DisplayFrame> preview_;  // a drag's picture, from the previews
  PlayerOverlay overlay_;
  struct Drag {
    uint64_t frame = 0;    // under the pointer
    int64_t moved = 0;     // when it last moved
    bool settled = false;  // the frame under it asked for exactly since
    bool wasHeld = false;  // the show was paused before
  };
  std::optional<Drag> drag_;
  std::deque<std::string> momentKeys_;  // of each F12 press whose result has not come yet
  // Where the pointer was last over the window; nothing since it opened, moved or changed size.
  std::optional<std::pair<int, int>> pointerAt_;
  std::string windowDescription_;
  bool windowFailed_ = false;
  bool held_ = false;
  SDL_Scancode releasedBy_ = SDL_SCANCODE_UNKNOWN;  // its repeats do not reach the show either
  int64_t endBy_ = 0;  // monotonic nanoseconds; 0 while no early end is under way
};

}  // namespace host
