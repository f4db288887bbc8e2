#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/player/chapters.h"

namespace host {

// The words the show puts on screen, as captions of the run without keys: the three title
// lines, the greetings that the dots scroll through their strip (a caption for each name, at the
// commas) and the credits (a caption for each block of lines between blank ones). A caption
// begins in the first frame that shows any of its text's ink and lasts until the next caption's
// text appears, or until its own is gone: captions follow one another and never overlap.
struct Caption {
  uint64_t first;  // frames of the run, from 1
  uint64_t last;
  std::string text;  // lines parted by '\n', in the characters the screen shows
};

// Every caption of the show, in order.
const std::vector<Caption>& ShowCaptions();

// The captions within frames `first` to `last` (cut to them) as WebVTT, with times counted
// from frame `first`'s retrace: a caption from frame f to frame l shows from f's retrace to the
// retrace after l, in whole milliseconds.
std::string CaptionsWebVtt(uint64_t first = 1, uint64_t last = kLastFrame);

// The captions as a JSON array for the page: [{"first":4,"last":228,"start":0.043,
// "end":3.253,"text":"MIRKOVA 1996"}, ...], start and end in seconds from frame 1's retrace.
std::string CaptionsJson();

// "00:01:02.345", as WebVTT writes a time.
std::string VttTime(uint64_t milliseconds);
// The milliseconds from frame 1's retrace to frame n's, rounded.
uint64_t FrameMilliseconds(uint64_t frame);

}  // namespace host
