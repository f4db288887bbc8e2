#pragma once

#include <memory>
#include <vector>

#include "host/frame_state.h"
#include "host/web/page_console.h"
#include "host/web/web_audio.h"
#include "host/window/retrace_clock.h"
#include "pc/machine.h"

namespace host {

// The page's host: the show's frames on the real clock at the adapter's 70.086 a second, on
// absolute deadlines from the page's clock whatever the display's refresh. A retrace wait is a
// yield to the browser. While the page is hidden the show and its music stand still; they go on
// where they were.
class WebHost : public pc::Host {
 public:
  WebHost(PageConsole& console, WebAudio& audio) : console_(&console), audio_(&audio) {}

  void Retrace(pc::Machine& machine) override;
  void ModeSet(pc::Machine& machine, uint8_t mode) override;
  pc::TimeOfDay Now(const pc::Machine& machine) override;

  void SetHidden(bool hidden) { hidden_ = hidden; }

 private:
  static int64_t Nanoseconds();
  void WaitWhileHidden();

  PageConsole* console_;
  WebAudio* audio_;
  RetraceClock clock_;
  uint64_t tick_ = 0;  // the retrace of the grid the last frame went on screen at
  std::unique_ptr<FrameState> state_;
  std::vector<uint32_t> pictures_[2];  // the frame on screen and the one being made
  int pending_ = 0;
  bool hidden_ = false;
  bool graphics_ = false;
};

// Each frame's picture as RGBA words, its palette the DAC as the capture program's PNG files
// have it.
void PictureToRgba(FrameState& state, uint32_t* rgba);

}  // namespace host
