/*
 * Draws the shared scene one record at a time: the pixel lit in the last pass is blanked, the
 * point turned, projected, clipped and plotted, and its new offset kept for the next erase.
 * Effects fill the points, count, angles and view distance before they ask for a pass. Depth
 * changes come after plotting, so they show one pass later.
 */
#include "dots/dot_engine.h"

#include "data/sine_table.h"
#include "pc/dos.h"

// Offset 0 is the top left pixel, so a zeroed list would not mean empty; NoDot does.
constinit DotSceneState DotScene = [] {
  DotSceneState scene{};
  for (uint16_t& entry : scene.eraseList) entry = NoDot;
  return scene;
}();

namespace {

enum class Variant { Stream, Wave, TwoAxis };

// A depth of 177 comes back as -74.
constexpr int16_t kWrapAbove = 176;
constexpr int16_t kWrapBy = 251;
constexpr int16_t kScreenWidth = 320;
constexpr int16_t kScreenHeight = 200;

// Fixed point back to units: C++ division truncates toward zero, as the engine needs for
// negative values.
int16_t D(int32_t v) { return static_cast<int16_t>(v / 128); }

int32_t Sin(uint8_t angle) { return SineTable[angle]; }
// The cosine with its sign inverted: the rotations below are written for it.
int32_t Cos(uint8_t angle) { return SineTable[static_cast<uint8_t>(angle + 192)]; }

// The sum stays within -256 to 256, so the depth is -16 to 16; k = 0 with both phases 0 gives -128
// / 16 = -8.
int16_t Wave(int16_t k, uint8_t phaseA, uint8_t phaseB) {
  const int sum = SineTable[static_cast<uint8_t>(k + phaseA)] +
                  SineTable[static_cast<uint8_t>(k + phaseB + 192)];
  return static_cast<int16_t>(sum / 16);
}

int16_t Wrapped(int16_t z) { return z > kWrapAbove ? static_cast<int16_t>(z - kWrapBy) : z; }

// The sines of the scene's three angles, looked up once per pass.
struct Turn {
  int32_t sY, cY, sZ, cZ, sX, cX;
};

Turn SceneTurn() {
  return {Sin(DotScene.angleY), Cos(DotScene.angleY), Sin(DotScene.angleZ),
          Cos(DotScene.angleZ), Sin(DotScene.angleX), Cos(DotScene.angleX)};
}

// With inverted cosines each turn also flips the signs of the two coordinates it mixes. Each
// coordinate passes through two turns, so the flips cancel and angles of 0 return the point
// unchanged.
template <bool kAboutZ>
DotPosition Rotate(const DotPoint& point, const Turn& t) {
  const int32_t x = point.x, y = point.y, z = point.z;
  const int32_t x1 = D(x * t.cY - z * t.sY);
  const int32_t z1 = D(z * t.cY + x * t.sY);
  int32_t y1 = -y;  // what the turn about Z gives at angle 0
  int32_t x2 = -x1;
  if constexpr (kAboutZ) {
    y1 = D(y * t.cZ - x1 * t.sZ);
    x2 = D(x1 * t.cZ + y * t.sZ);
  }
  return {static_cast<int16_t>(x2), D(y1 * t.cX + z1 * t.sX), D(z1 * t.cX - y1 * t.sX)};
}

template <Variant V>
void DrawDots(uint8_t phaseA, uint8_t phaseB) {
  const Turn turn = SceneTurn();
  const int32_t distance = DotScene.viewDistance;

  for (int16_t k = 0; k < DotScene.count; ++k) {
    DotPoint& point = DotScene.points[k];
    uint16_t& erase = DotScene.eraseList[k];
    if (erase != NoDot) pc::VideoPoke(erase, 0);

    const DotPosition p = Rotate<V != Variant::TwoAxis>(point, turn);
    // Negative in front of the eye, which cancels the minus in the projection: x = 50, z = 0 at
    // distance 250 gives -12500 / -250 = 50, column 210. A zero would divide by zero.
    int32_t q = static_cast<int16_t>(p.z - DotScene.viewDistance);
    if (q == 0) q = 1;
    // Clipped on the full quotients, so a point far off the screen never wraps onto it.
    const int32_t sx = kScreenWidth / 2 + (-p.x * distance) / q;
    const int32_t sy = kScreenHeight / 2 + (-p.y * distance) / q;
    if (sx >= 0 && sx < kScreenWidth && sy >= 0 && sy < kScreenHeight) {
      uint8_t colour = 0;
      if constexpr (V == Variant::Stream) {
        colour = static_cast<uint8_t>((point.z >> 3) + 30);
      } else if constexpr (V == Variant::Wave) {
        colour = static_cast<uint8_t>(point.colour);
      } else {
        // An unlit dot at z = -32 gets -4 + 30 = 26, a lit one 90.
        colour = static_cast<uint8_t>((point.z >> 3) + 30 + 64 * point.colour);
      }
      // At most 199 * 320 + 319 = 63999, so a real offset never equals NoDot.
      erase = static_cast<uint16_t>(sy * kScreenWidth + sx);
      pc::VideoPoke(erase, colour);
    } else {
      erase = NoDot;
    }

    if constexpr (V == Variant::Stream) {
      point.z = Wrapped(static_cast<int16_t>(point.z + DotScene.zSpeed));
    } else if constexpr (V == Variant::Wave) {
      // Replaces the depth instead of adding to it, so no drift builds up.
      point.z = Wrapped(static_cast<int16_t>(Wave(k, phaseA, phaseB) + DotScene.zSpeed));
    }
  }
}

}  // namespace

DotPosition RotateDot(const DotPoint& point, bool aboutZ) {
  const Turn turn = SceneTurn();
  return aboutZ ? Rotate<true>(point, turn) : Rotate<false>(point, turn);
}

void DrawDotsStream() { DrawDots<Variant::Stream>(0, 0); }
void DrawDotsWave(uint8_t phaseA, uint8_t phaseB) { DrawDots<Variant::Wave>(phaseA, phaseB); }
void DrawDotsTwoAxis() { DrawDots<Variant::TwoAxis>(0, 0); }

// Leaves the erase list as it is.
void ClearDotScreen() {
  for (uint16_t offset = 0; offset < 64000; ++offset) pc::VideoPoke(offset, 0);
}
