#include "plasma/plasma.h"

#include <cmath>
#include <numbers>

#include "pc/dos.h"
#include "routines/routines.h"
#include "vga/modex.h"
#include "vga/palette.h"

uint8_t PlasmaSine[256];

namespace {

// Window row r (5 to 139) lies on memory row 2r + 50, from byte 5 (pixel 20) of that row.
constexpr uint8_t kFirstRow = 5;
constexpr uint8_t kLastRow = 139;
constexpr uint16_t kWindowStart = 4805;
constexpr uint8_t kRowBytes = 70;
constexpr uint16_t kToNextRow = 160 - kRowBytes;  // skips the rest of the row and the line under it

constexpr uint16_t kFramesPerVariant = 250;
constexpr uint16_t kFadeInEnd = 64;
constexpr uint16_t kFadeOutStart = 186;

struct Rgb {
  uint8_t red, green, blue;
};

void SetColour(uint8_t colour, Rgb rgb) {
  uint8_t* entry = &PaletteBuffer[3 * colour];
  entry[0] = rgb.red;
  entry[1] = rgb.green;
  entry[2] = rgb.blue;
}

uint8_t WhiteMinus(uint8_t value) { return static_cast<uint8_t>(63 - value); }

void ClearScreenBytes(uint16_t count) {
  for (LoopCounter = 0; LoopCounter < count; ++LoopCounter) pc::VideoPoke(LoopCounter, 0);
}

}  // namespace

void BuildPlasmaSine() {
  for (int i = 0; i < 256; ++i) {
    double x = static_cast<double>(i);
    x = x * (2 * std::numbers::pi);
    x = x / 255;
    x = std::sin(x) * 128;
    // std::round takes halves away from zero; the crest's 256 wraps to 0.
    PlasmaSine[i] = static_cast<uint8_t>(static_cast<int>(std::round(x)) + 128);
  }
}

void SetPlasmaPalette(uint8_t variant) {
  for (uint8_t k = 0; k < 64; ++k) {
    const uint8_t half = k >> 1;
    const uint8_t quarter = k >> 2;
    Rgb first{};
    Rgb second{};
    switch (variant) {
      case 1:
        first = {63, WhiteMinus(half), WhiteMinus(k)};
        second = {WhiteMinus(k), WhiteMinus(half), 63};
        break;
      case 2:
        first = {63, WhiteMinus(quarter), WhiteMinus(k)};
        second = {WhiteMinus(quarter), WhiteMinus(k), WhiteMinus(half)};
        break;
      case 3:
        first = {WhiteMinus(quarter), WhiteMinus(k), WhiteMinus(k)};
        second = {WhiteMinus(quarter), WhiteMinus(k), WhiteMinus(half)};
        break;
      default:
        first = {WhiteMinus(k), WhiteMinus(half), WhiteMinus(k)};
        second = {WhiteMinus(quarter), WhiteMinus(k), WhiteMinus(quarter)};
        break;
    }
    SetColour(k, first);
    SetColour(static_cast<uint8_t>(127 - k), first);
    SetColour(static_cast<uint8_t>(127 + k), second);
    SetColour(static_cast<uint8_t>(254 - k), second);
  }
  SetColour(255, {63, 63, 63});
}

void DrawPlasma(uint8_t variant, uint8_t a, uint8_t b) {
  const uint8_t rowPhase = variant == 3 ? 192 : 0;
  const uint8_t w = PlasmaSine[b];
  uint16_t offset = kWindowStart;
  for (uint8_t r = kFirstRow; r <= kLastRow; ++r) {
    const uint8_t u = PlasmaSine[static_cast<uint8_t>(a + r + rowPhase)];
    uint8_t x = u;
    uint8_t y = static_cast<uint8_t>(w + r);
    if (variant == 2) y = static_cast<uint8_t>(y + r);
    if (variant == 3) x = static_cast<uint8_t>(x + 66);
    if (variant == 4) {
      // The second index runs against the first and steps up once where u + c passes 255,
      // as the high byte of 256 w + u + c does.
      for (uint8_t c = 0; c < kRowBytes; ++c) {
        pc::VideoPoke(offset++, static_cast<uint8_t>(PlasmaSine[x] + PlasmaSine[y]));
        ++x;
        if (x != 0) --y;
      }
    } else {
      for (uint8_t c = 0; c < kRowBytes; ++c) {
        pc::VideoPoke(offset++, static_cast<uint8_t>(PlasmaSine[x] + PlasmaSine[y]));
        ++x;
      }
    }
    offset = static_cast<uint16_t>(offset + kToNextRow);
  }
}

void RunPlasmaVariant(uint8_t variant) {
  SetPlasmaPalette(variant);
  uint8_t a = 50;
  uint8_t b = 90;
  for (LoopCounter = 0;;) {
    WaitRetrace();
    ++LoopCounter;
    if (LoopCounter <= kFadeInEnd) UploadPaletteFromWhite(static_cast<uint8_t>(LoopCounter));
    if (LoopCounter >= kFadeOutStart) {
      UploadPaletteFromWhite(static_cast<uint8_t>(kFramesPerVariant - LoopCounter));
    }
    ++a;
    ++b;
    DrawPlasma(variant, a, b);
    if (pc::BiosKeystroke()) return;
    if (LoopCounter == kFramesPerVariant) return;
  }
}

void PlasmaPart() {
  FlushKeys();
  SetMaxScanLine(0);
  SetPlaneMask(15);
  // The rest of the 400-line screen is still zero from the mode set; earlier effects write
  // only within the first 16,000 bytes.
  ClearScreenBytes(16384);
  SetStartAddress(0);
  BuildPlasmaSine();
  for (uint8_t variant = 1; variant <= 4; ++variant) {
    RunPlasmaVariant(variant);
    if (variant < 4) FlushKeys();  // a key that ends variant 4 is left to the next effect
  }
  EndLatchCopy();
  SetPlaneMask(15);
  ClearScreenBytes(64000);
  SetSplitLine(400);
}
