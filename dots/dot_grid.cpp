#include "dots/dot_grid.h"

#include <algorithm>
#include <iterator>

#include "data/grid_colour_map.h"
#include "data/grid_palette.h"
#include "data/sine_table.h"
#include "dots/dot_engine.h"
#include "pc/dos.h"
#include "routines/routines.h"
#include "vga/modex.h"
#include "vga/palette.h"

namespace {

constexpr int16_t kRecords = 513;  // one more than are drawn
constexpr int16_t kFrames = 750;
constexpr int16_t kFadeInFrames = 64;
constexpr int16_t kFadeOutAfter = 686;

struct Speeds {
  int16_t z, x, y;
};

// From frame 100 times the index on; the last holds to the end.
constexpr Speeds kSchedule[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 2, 1}, {4, 3, 1}, {5, 4, 2}};

}  // namespace

void DotGridPart() {
  FlushKeys();
  DotScene.angleX = DotScene.angleY = DotScene.angleZ = 0;
  DotScene.count = 512;
  for (int16_t i = 0; i < kRecords; ++i) {
    DotPoint& point = DotScene.points[i];
    point.x = static_cast<int16_t>((i % 16) * 4 - 50);
    point.y = static_cast<int16_t>((i / 16) * 4 - 60);
    point.z = static_cast<int16_t>(SineTable[i % 255] / 16);
  }
  pc::BiosSetVideoMode(0x13);
  for (int16_t i = 0; i < kRecords; ++i) DotScene.points[i].colour = GridColourMap[i];
  ClearDotScreen();
  std::copy(GridPalette.begin(), GridPalette.end(), PaletteBuffer);
  UploadPalette(0);
  DotScene.angleX = 10;
  DotScene.angleY = 10;
  DotScene.angleZ = 63;
  DotScene.viewDistance = 200;
  DotScene.zSpeed = 5;
  Speeds speed{0, 0, 0};
  uint16_t phase = 0;

  for (int16_t j = 0;;) {
    WaitRetrace();
    DrawDotsWave(static_cast<uint8_t>(phase), static_cast<uint8_t>(phase));
    phase = static_cast<uint16_t>(phase + 16);  // one grid row per frame
    // The fade-in stops at 63, one short of full, and the grid stays there.
    if (j < kFadeInFrames) UploadPalette(static_cast<uint8_t>(j));
    if (j % 100 == 0 && j / 100 < static_cast<int16_t>(std::size(kSchedule))) {
      speed = kSchedule[j / 100];
    }
    // Levels 63 down to 1; at level 1 every colour already rounds down to black.
    if (j > kFadeOutAfter) UploadPalette(static_cast<uint8_t>(kFrames - j));
    ++j;
    DotScene.angleZ = static_cast<uint8_t>(DotScene.angleZ + speed.z);
    DotScene.angleX = static_cast<uint8_t>(DotScene.angleX + speed.x);
    DotScene.angleY = static_cast<uint8_t>(DotScene.angleY + speed.y);
    if (j == kFrames || pc::KeyPressed()) break;
  }
}
