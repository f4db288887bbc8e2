/*
 * Scales PaletteBuffer towards black or white on its way to the DAC and never alters it, so
 * rounding doesn't build up over a fade.
 */
#include "vga/palette.h"

#include "pc/dos.h"
#include "vga/modex.h"

namespace {

constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;

}  // namespace

uint8_t PaletteBuffer[768];

// Level 64 would pass values unchanged; at 63, a 63 arrives as 62.
void UploadPalette(uint8_t level) {
  pc::Out(kDacWriteIndex, 0);
  for (const uint8_t value : PaletteBuffer) {
    pc::Out(kDacData, static_cast<uint8_t>(static_cast<uint16_t>(value * level) >> 6));
  }
}

// Level 0 gives full white.
void UploadPaletteFromWhite(uint8_t level) {
  pc::Out(kDacWriteIndex, 0);
  for (const uint8_t value : PaletteBuffer) {
    const uint16_t toWhite = static_cast<uint16_t>(static_cast<uint16_t>(63 - value) * level);
    pc::Out(kDacData, static_cast<uint8_t>(63 - (toWhite >> 6)));
  }
}

void FadeIn() {
  for (uint8_t level = 0; level <= 63; ++level) {
    WaitRetrace();
    UploadPalette(level);
  }
}

void FadeOut() {
  // Signed, because an unsigned level would never fall below 0.
  for (int level = 63; level >= 0; --level) {
    WaitRetrace();
    UploadPalette(static_cast<uint8_t>(level));
  }
}

// Bypasses PaletteBuffer, so the next full upload overwrites this colour.
void SetDacColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  pc::Out(kDacWriteIndex, index);
  pc::Out(kDacData, red);
  pc::Out(kDacData, green);
  pc::Out(kDacData, blue);
}
