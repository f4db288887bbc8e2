/*
 * Writes the flash stretches as JSON, timed by the captions' FrameMilliseconds so that both lists
 * share one clock.
 */
#include "host/player/flashes.h"

#include <cstdio>

#include "host/player/captions.h"

namespace host {

std::string FlashesJson() {
  std::string json = "[";
  for (const FlashStretch& stretch : kFlashStretches) {
    char item[128];
    // The end is the retrace after the last frame, hence last + 1; a comma goes before every item
    // but the first.
    std::snprintf(item, sizeof item, "%s{\"first\":%llu,\"last\":%llu,\"start\":%.3f,\"end\":%.3f}",
                  json.size() > 1 ? "," : "", static_cast<unsigned long long>(stretch.first),
                  static_cast<unsigned long long>(stretch.last),
                  static_cast<double>(FrameMilliseconds(stretch.first)) / 1000,
                  static_cast<double>(FrameMilliseconds(stretch.last + 1)) / 1000);
    json += item;
  }
  return json + "]";
}

}  // namespace host
