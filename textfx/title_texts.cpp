#include "textfx/title_texts.h"

#include <cstdint>

#include "data/text_lines.h"
#include "pc/dos.h"
#include "routines/routines.h"
#include "textfx/bitmap_font.h"
#include "vga/modex.h"
#include "vga/palette.h"
#include "vga/pcx.h"

namespace {

// Video row 48 at the top of the screen: the glyph sheet in rows 0 to 31 stays out of view.
constexpr uint16_t kShownFrom = 48 * 80;
constexpr uint16_t kTextRow = 140;
constexpr uint16_t kTextFrom = kTextRow * 80;
constexpr uint16_t kTextBytes = 16 * 80;

}  // namespace

void TitleTextsPart() {
  FlushKeys();
  SetModeX();
  SetStartAddress(kShownFrom);
  LoadPcx("korvid.exe", 0, 0, 32, FileSizeOf("korvid.exe") - GlyphSheetBytes - LogoBytes,
          GlyphSheetBytes);
  // The ink shades 16 to 21 become a grey ramp from 63 down, in steps of 8.
  for (uint16_t colour = 16; colour <= 22; ++colour) {
    const auto grey = static_cast<uint8_t>((22 - colour) * 8 + 15);
    for (uint16_t c = 0; c < 3; ++c) PaletteBuffer[3 * colour + c] = grey;
  }
  UploadPalette(0);

  uint16_t line = 0;
  EndLatchCopy();
  SetPlaneMask(15);
  while (true) {
    for (uint16_t i = 0; i < kTextBytes; ++i)
      pc::VideoPoke(static_cast<uint16_t>(kTextFrom + i), 0);
    BeginLatchCopy();
    const TextLine& text = TitleLines[line];
    DrawText(text, static_cast<uint16_t>((80 - TextWidth(text)) / 2), kTextRow);
    EndLatchCopy();
    FadeIn();
    WaitFrames(100);
    FadeOut();
    ++line;
    if (line == TitleLineCount) return;
    if (pc::KeyPressed()) return;
  }
}
