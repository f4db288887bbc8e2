#pragma once

#include <cstdint>

namespace host {

// The adapter's frame rate, exactly: 125,875 frames take 1,796 seconds (800 x 449 clocks of
// 25.175 MHz a frame).
inline constexpr uint64_t kAdapterFrames = 125875;
inline constexpr uint64_t kAdapterSeconds = 1796;

// The show's frames as a monitor refreshing `hz` times a second shows them. Time starts at the
// retrace of frame 0 (the first frame of a video); refresh k (from 0) comes k / hz seconds
// later and shows the latest frame whose retrace came at or before it. A monitor slower than
// the adapter never shows some frames: at 60 Hz about one in seven. Whole numbers throughout,
// so nothing drifts over any length of run; both hold while refresh and frame stay below 2^46.
uint64_t FrameAtRefresh(uint64_t refresh, uint64_t hz);

// The refreshes that come before frame `frame`'s retrace: the first refresh that shows that
// frame (or a later one, when it is never shown). A video of frames 0 to n - 1 at hz holds
// RefreshesBefore(n, hz) pictures, and frame j is in it RefreshesBefore(j + 1, hz) -
// RefreshesBefore(j, hz) times.
uint64_t RefreshesBefore(uint64_t frame, uint64_t hz);

}  // namespace host
