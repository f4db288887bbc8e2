#pragma once

#include <cstdint>

// round(128 sin(2 pi i / 256)): the dot engine's sine, scaled by 128. A cosine is an offset of
// the index into the same table.
extern const int16_t SineTable[256];
