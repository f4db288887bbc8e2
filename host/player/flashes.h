#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace host {

// The stretches of the run without keys whose flashes break the rule of WCAG 2.3.1, as the
// flash meter (host/frame/flash_meter.h) finds them over the whole run: from the first frame
// that breaks it to the last. The show has none: its most is three transitions of the picture
// in a second (a flash and a half), as the logo drops in; the plasma's moving bands make up to
// 28% of the picture's pixels swing seven times in a second, but each out of step with the
// others, never together.
struct FlashStretch {
  uint64_t first;
  uint64_t last;
};
inline constexpr std::span<const FlashStretch> kFlashStretches{};

// The stretches as a JSON array for the page: [{"first":F,"last":L,"start":S,"end":E}, ...],
// start and end in seconds from frame 1's retrace; "[]" for none.
std::string FlashesJson();

}  // namespace host
