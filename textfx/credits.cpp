#include "textfx/credits.h"

#include <cstdint>

#include "data/text_lines.h"
#include "pc/dos.h"
#include "routines/routines.h"
#include "textfx/bitmap_font.h"
#include "vga/modex.h"
#include "vga/palette.h"
#include "vga/pcx.h"

namespace {

constexpr uint16_t kFirstShownRow = 48;
constexpr uint16_t kFirstLineRow = 248;
constexpr uint16_t kLastFrame = 1432;  // counted from 0

}  // namespace

void CreditsPart() {
  FlushKeys();
  SetModeX();
  SetStartAddress(kFirstShownRow * 80);
  LoadPcx("korvid.exe", 0, 0, 32, FileSizeOf("korvid.exe") - GlyphSheetBytes - LogoBytes,
          GlyphSheetBytes);
  // Everything drawn lies outside the rows shown, so the full palette shows only black yet.
  UploadPalette(64);
  BeginLatchCopy();
  for (uint16_t i = 0; i < CreditLineCount; ++i) {
    const TextLine& text = CreditLines[i];
    DrawText(text, static_cast<uint16_t>((80 - TextWidth(text)) / 2),
             static_cast<uint16_t>(kFirstLineRow + 16 * i));
  }
  // Still in latch mode: the latches hold the last byte read, from a cell's blank bottom row, so
  // the sheet and the rows up to the first shown one become colour 0 in all planes.
  for (uint16_t offset = 0; offset < kFirstShownRow * 80; ++offset) pc::VideoPoke(offset, 0);

  uint16_t f = 0;
  while (true) {
    WaitRetrace();
    SetStartAddress(static_cast<uint16_t>((f / 2 + kFirstShownRow) * 80));
    ++f;
    if (f > kLastFrame) {
      UploadPalette(1);
      return;
    }
    if (pc::KeyPressed()) return;
  }
}
