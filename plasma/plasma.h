#pragma once

#include <cstdint>

// The plasma: four variants of a sine plasma in a 280 x 135 window on every other scan line of
// a 400-line mode-X screen, each fading in from white and back out to white.

// 128 + 128 sin(2 pi i / 255), rounded, low 8 bits: built at the start of the part.
extern uint8_t PlasmaSine[256];

void BuildPlasmaSine();
// Writes the whole palette of variant 1 to 4 into PaletteBuffer.
void SetPlasmaPalette(uint8_t variant);
// Draws one frame of variant 1 to 4 with the phases a and b into the window.
void DrawPlasma(uint8_t variant, uint8_t a, uint8_t b);
// Runs one variant to its 250th frame or to the first key; leaves the key waiting.
void RunPlasmaVariant(uint8_t variant);

void PlasmaPart();
