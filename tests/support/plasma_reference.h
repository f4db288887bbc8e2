#pragma once

#include <cstdint>

#include "plasma/plasma.h"

namespace test {

// One byte of the plasma window straight from the formulas, with plain ints and the indexes
// reduced mod 256: the reference the plasma's 8-bit inner loop is checked against.
inline uint8_t PlasmaReferenceByte(int variant, int a, int b, int r, int c) {
  const int u = PlasmaSine[(a + r + (variant == 3 ? 192 : 0)) & 255];
  const int w = PlasmaSine[b & 255];
  const int x = u + c + (variant == 3 ? 66 : 0);
  int y = w + r;
  if (variant == 2) y = w + 2 * r;
  if (variant == 4) y = w + r - c + (u + c >= 256 ? 1 : 0);
  return static_cast<uint8_t>(PlasmaSine[x & 255] + PlasmaSine[y & 255]);
}

}  // namespace test
