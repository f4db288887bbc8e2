#pragma once

#include <cstdint>

// The colour of each dot of the grid: 32 rows of 16, then the spare record, which is never
// drawn. Red, yellow and green bands along the grid, a black figure outlined in darker shades
// across the middle.
inline constexpr int GridColourMapSize = 513;
extern const uint8_t GridColourMap[GridColourMapSize];
