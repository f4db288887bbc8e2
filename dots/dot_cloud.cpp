#include "dots/dot_cloud.h"

#include <iterator>
#include <random>

#include "dots/dot_engine.h"
#include "pc/dos.h"
#include "routines/routines.h"
#include "vga/modex.h"
#include "vga/palette.h"

namespace {

constexpr int16_t kRecords = 301;  // one more than are drawn
constexpr int16_t kFrames = 1114;
constexpr int16_t kFadeInFrames = 65;
constexpr int16_t kFadeOutAfter = 1050;

struct Speeds {
  int16_t x, y, z;
};

// From frame 150 times the index on; frames 0 and 1,050 keep the speeds.
constexpr Speeds kSchedule[] = {{0, 0, 0}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                                {1, 1, 1}, {0, 2, 2}, {0, 1, 2}};

// A number from 0 to range - 1, each equally likely: the engine's 32-bit words above the last
// whole multiple of range are drawn again. The standard library's distributions are computed
// differently by different libraries, and the cloud must be the same in every build.
uint32_t Below(std::mt19937& engine, uint32_t range) {
  const uint32_t limit = UINT32_MAX - (UINT32_MAX % range + 1) % range;  // last accepted word
  uint32_t word = 0;
  do {
    word = static_cast<uint32_t>(engine());
  } while (word > limit);
  return word % range;
}

}  // namespace

void ScatterCloud(uint32_t seed) {
  std::mt19937 engine(seed);
  for (int16_t i = 0; i < kRecords; ++i) {
    DotPoint& point = DotScene.points[i];
    point.x = static_cast<int16_t>(static_cast<int>(Below(engine, 250)) - 125);
    point.y = static_cast<int16_t>(static_cast<int>(Below(engine, 250)) - 125);
    point.z = static_cast<int16_t>(static_cast<int>(Below(engine, 250)) - 125);
  }
}

void DotCloudPart() {
  FlushKeys();
  ClearDotScreen();
  // A grey ramp; nothing is uploaded yet, so the scroller's black still shows in colours 0 to 63.
  for (uint8_t i = 0; i < 64; ++i) {
    PaletteBuffer[3 * i] = PaletteBuffer[3 * i + 1] = PaletteBuffer[3 * i + 2] = i;
  }
  DotScene.count = 300;
  DotScene.zSpeed = 15;
  DotScene.angleX = DotScene.angleY = DotScene.angleZ = 0;
  ScatterCloud(pc::ToHundredths(pc::GetTime()));
  Speeds speed{0, 0, 0};

  for (int16_t j = 0;;) {
    WaitRetrace();
    DrawDotsStream();
    // Levels 0 to 64: the fade-in ends at full level.
    if (j < kFadeInFrames) UploadPalette(static_cast<uint8_t>(j));
    if (j % 150 == 0 && j / 150 < static_cast<int16_t>(std::size(kSchedule))) {
      speed = kSchedule[j / 150];
    }
    if (j > kFadeOutAfter) UploadPalette(static_cast<uint8_t>(kFrames - j));
    DotScene.angleX = static_cast<uint8_t>(DotScene.angleX + speed.x);
    DotScene.angleY = static_cast<uint8_t>(DotScene.angleY + speed.y);
    DotScene.angleZ = static_cast<uint8_t>(DotScene.angleZ + speed.z);
    ++j;
    if (j == kFrames || pc::KeyPressed()) break;
  }
}
