#include "dots/dot_scroller.h"

#include <cmath>

#include "data/greetings_text.h"
#include "dots/dot_engine.h"
#include "pc/dos.h"
#include "routines/routines.h"
#include "vga/modex.h"
#include "vga/palette.h"

namespace {

constexpr int16_t kColumns = 80;
constexpr int16_t kRows = 8;
constexpr int16_t kDots = kColumns * kRows;

void SetScrollerPalette() {
  for (uint8_t i = 0; i < 64; ++i) {
    uint8_t* unlit = &PaletteBuffer[3 * i];
    uint8_t* lit = &PaletteBuffer[3 * (64 + i)];
    unlit[0] = unlit[1] = unlit[2] = 0;
    // Lit dots use colours 90 to 98 only: the ramp's drop to black at 107 never shows.
    lit[0] = static_cast<uint8_t>((i + 20) % 63);
    lit[1] = lit[2] = 0;
  }
}

// std::round takes halves away from zero.
int16_t Rounded(double v) { return static_cast<int16_t>(std::lround(v)); }

void SetUpStrip() {
  DotScene.count = kDots;
  // One record past the strip, which feeds the last row's shift a 0.
  for (int16_t i = 0; i <= kDots; ++i) {
    const double a = i / 6.39;
    DotPoint& point = DotScene.points[i];
    point.x = static_cast<int16_t>((i % kColumns) * 4 - 160);
    point.y = static_cast<int16_t>((i / kColumns) * 4 - 16 + Rounded(5 * std::sin(a)));
    point.z = Rounded(30 * std::sin(a) + 10 * std::cos(a));
    point.colour = 0;
  }
}

uint8_t GlyphRow(uint8_t code, int16_t row) {
  return pc::PeekByte(RomFont[0], static_cast<uint16_t>(RomFont[1] + 8 * code + row));
}

}  // namespace

void DotScrollerPart() {
  FlushKeys();
  ClearDotScreen();
  DotScene.viewDistance = 250;
  DotScene.angleX = DotScene.angleY = DotScene.angleZ = 0;
  SetScrollerPalette();
  UploadPalette(64);
  SetUpStrip();
  DotScene.angleX = 0;
  DotScene.angleY = 10;
  DotScene.angleZ = 0;
  int16_t t = 1;
  int16_t mask = 128;

  while (true) {
    WaitRetrace();
    DrawDotsTwoAxis();
    for (int16_t k = 0; k < kDots; ++k) DotScene.points[k].colour = DotScene.points[k + 1].colour;
    const auto code = static_cast<uint8_t>(GreetingsText.characters[t - 1]);
    for (int16_t r = 0; r < kRows; ++r) {
      DotScene.points[kColumns * r + kColumns - 1].colour = (GlyphRow(code, r) & mask) ? 1 : 0;
    }
    mask = static_cast<int16_t>(mask / 2);
    if (mask == 0) {
      mask = 128;
      ++t;
    }
    // The last character, a blank, is never fed.
    if (t == GreetingsText.length) t = 0;
    DotScene.angleX = static_cast<uint8_t>(DotScene.angleX + 2);  // a full roll in 128 frames
    if (t == 0 || pc::KeyPressed()) break;
  }
}
