#pragma once

#include <cstdint>

// The dot cloud: 300 grey dots at random through a cube, flying at the viewer and tumbling with
// speeds that change every 150 frames; 1,114 frames, faded in and out. Draws with the view
// distance the scroller left.
void DotCloudPart();

// Fills records 0 to 300 with random positions, each coordinate from -125 to 124, the numbers
// drawn from a generator seeded with the given time of day in hundredths of a second.
void ScatterCloud(uint32_t seed);
