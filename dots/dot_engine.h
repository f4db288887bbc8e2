#pragma once

#include <cstdint>

// The dot engine: a few hundred points rotated about three axes, projected in perspective and
// plotted one pixel each on the mode 13h screen, each erased and redrawn in place every frame.

// One point: its position in object space (one unit is one pixel at depth 0; x to the right,
// y down, z towards the viewer) and its colour datum (a palette index for the wave, an on/off
// flag for the two-axis variant).
struct DotPoint {
  int16_t x;
  int16_t y;
  int16_t z;
  int16_t colour;
};

inline constexpr int DotPointCapacity = 1001;
// An erase entry that names no pixel: the record lit none in the last pass.
inline constexpr uint16_t NoDot = 0xFFFF;

struct DotSceneState {
  DotPoint points[DotPointCapacity];
  int16_t count;  // records 0 to count - 1 are drawn
  uint8_t angleX;
  uint8_t angleY;
  uint8_t angleZ;
  int16_t viewDistance;  // from the eye to the plane z = 0
  int16_t zSpeed;
  // The screen offset each record lit in the last pass, or NoDot. Kept from one dot effect to
  // the next: an effect's first pass erases the previous effect's last dots.
  uint16_t eraseList[DotPointCapacity];
};

extern DotSceneState DotScene;

// One pass over the records, one frame. The cloud: colour by depth, every point moves by
// zSpeed and wraps back to the far side past z = 176.
void DrawDotsStream();
// The grid: each record's own colour; its depth is then replaced by a wave through the records
// plus zSpeed.
void DrawDotsWave(uint8_t phaseA, uint8_t phaseB);
// The scroller: no rotation about Z; lit records in a second ramp 64 colours up; depths stay.
void DrawDotsTwoAxis();

// Where a point lands after the turns by the scene's angles, about Y, then Z, then X; the
// two-axis variant leaves out the turn about Z.
struct DotPosition {
  int16_t x;
  int16_t y;
  int16_t z;
};
DotPosition RotateDot(const DotPoint& point, bool aboutZ);

// All 64,000 bytes of the mode 13h screen to 0.
void ClearDotScreen();
