#pragma once
#include <array>
#include <cstdint>
namespace pc {
// The 8 x 8 character font of the machine's video BIOS: characters 0 to 127, 8 bytes each,
// byte r is pixel row r from the top, bit 7 the leftmost pixel.
extern const std::array<uint8_t, 1024> kRomFont;
}  // namespace pc
