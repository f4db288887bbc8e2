#include "host/frame/monitor_frames.h"

namespace host {

uint64_t FrameAtRefresh(uint64_t refresh, uint64_t hz) {
  // Frame j's retrace is at j * 1796 / 125875 s: the latest j with j * 1796 * hz <= k * 125875.
  return refresh * kAdapterFrames / (kAdapterSeconds * hz);
}

uint64_t RefreshesBefore(uint64_t frame, uint64_t hz) {
  // The least k with k * 125875 >= j * 1796 * hz.
  const uint64_t ticks = frame * kAdapterSeconds * hz;
  return (ticks + kAdapterFrames - 1) / kAdapterFrames;
}

}  // namespace host
