#pragma once

// The closing credits: all 35 lines drawn once below the screen, then scrolled up one video row
// every second frame by the start address alone, through the wrap at the end of video memory.
// After 1,433 frames the palette goes black; a key ends the scroll where it stands, full
// bright, and is left waiting. Returns with the latch copy still on.
void CreditsPart();
