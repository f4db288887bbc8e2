/*
 * Builds the 256-colour table, three bytes (red, green, blue) a colour, during compilation, so it
 * is ready before any code runs.
 */
#include "data/grid_palette.h"

#include <algorithm>

namespace {

// clang-format off
constexpr uint8_t kColours0To36[37 * 3] = {
    0, 0, 0,  63, 0, 0,  47, 0, 0,  31, 0, 0,  // 0
    50, 50, 50,  63, 63, 63,  7, 10, 0,  13, 19, 0,  // 4
    20, 28, 0,  26, 37, 0,  33, 46, 0,  40, 56, 0,  // 8
    63, 57, 0,  47, 42, 0,  31, 28, 0,  0, 0, 63,  // 12
    53, 53, 63,  47, 47, 63,  41, 41, 63,  36, 36, 63,  // 16
    26, 26, 47,  17, 17, 31,  63, 63, 63,  31, 31, 63,  // 20
    0, 0, 63,  28, 28, 28,  25, 25, 25,  21, 21, 21,  // 24
    18, 18, 18,  14, 14, 14,  11, 11, 11,  8, 8, 8,  // 28
    63, 58, 48,  50, 46, 38,  37, 34, 28,  24, 22, 18,  // 32
    12, 11, 9,  // 36
};
// clang-format on

}  // namespace

// Colours 37 to 254 are black; 255 is white.
constinit const std::array<uint8_t, 768> GridPalette = [] {
  // The empty braces zero all 768 bytes; colours not written below stay black because of it.
  std::array<uint8_t, 768> palette{};
  std::copy(std::begin(kColours0To36), std::end(kColours0To36), palette.begin());
  // Colour 255 begins at byte 255 * 3 = 765; 63 is full brightness in six bits.
  palette[765] = palette[766] = palette[767] = 63;
  return palette;
}();
