// The music kit's check of a module file, which every byte of korvid.001 passes before libxmp
// sees it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "pc/music_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  const bool whole = pc::CheckModule(std::span<const uint8_t>(data, size), why);
  // A module it passes holds at least its header; one it refuses says why.
  if (whole && size < 1084) __builtin_trap();
  if (!whole && why.empty()) __builtin_trap();
  return 0;
}
