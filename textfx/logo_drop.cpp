#include "textfx/logo_drop.h"

#include <cmath>

#include "routines/routines.h"
#include "vga/modex.h"
#include "vga/palette.h"
#include "vga/pcx.h"

namespace {

constexpr uint16_t kPageRows = 200;
constexpr uint16_t kRowBytes = 80;
constexpr uint16_t kBlankPage = kPageRows * kRowBytes;
constexpr uint16_t kLastDropStep = 20;
constexpr uint16_t kLastFadeStep = 127;

}  // namespace

uint16_t LogoStep;

void LogoDropPart() {
  SetStartAddress(kBlankPage);
  LoadPcx("korvid.exe", 0, 0, kPageRows, FileSizeOf("korvid.exe") - LogoBytes, LogoBytes);
  UploadPalette(64);

  // Large steps first, slowing to a stop with the picture exactly in place: 200 sin(j / 15)
  // rows, and six more so that the first step already shows the picture's foot.
  for (LogoStep = 0; LogoStep <= kLastDropStep; ++LogoStep) {
    WaitRetrace();
    const double rows = std::round(200.0 * std::sin(LogoStep / 15.0));
    LoopCounter = static_cast<uint16_t>(static_cast<int16_t>(rows) + 6);
    SetStartAddress(static_cast<uint16_t>((kPageRows - LoopCounter) * kRowBytes));
  }

  WaitFrames(300);

  // Two frames a level from 63, so the first fade frame already lightens the picture.
  for (LogoStep = 0; LogoStep <= kLastFadeStep; ++LogoStep) {
    WaitRetrace();
    UploadPaletteFromWhite(static_cast<uint8_t>(63 - LogoStep / 2));
  }
}
