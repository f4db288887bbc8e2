#pragma once

// The dot grid: 512 coloured dots, 16 across and 32 down, tumbling faster every 100 frames with
// a sine wave running through them in depth; 750 frames, faded in and out. Sets mode 13h.
void DotGridPart();
