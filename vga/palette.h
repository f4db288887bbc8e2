#pragma once

#include <cstdint>

// The one working palette of all effects: colour i at bytes 3i, 3i + 1, 3i + 2 (red, green,
// blue), 6-bit values. Brightness is applied only on the way to the DAC.
extern uint8_t PaletteBuffer[768];

void UploadPalette(uint8_t level);
void UploadPaletteFromWhite(uint8_t level);
void FadeIn();
void FadeOut();
void SetDacColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
