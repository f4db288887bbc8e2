#pragma once

#include <array>
#include <cstdint>

// The dot grid's palette in the layout of PaletteBuffer: red, green, blue for each of the 256
// colours, 6-bit values.
extern const std::array<uint8_t, 768> GridPalette;
