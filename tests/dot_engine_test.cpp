/*
 * Runs the dot passes and RotateDot and checks the resulting pixels, erase offsets and stored
 * coordinates against literal numbers. A typical test builds a DotMachine, which resets the shared
 * global DotScene and the screen, then places points, runs a pass and reads both back. The
 * rotation tests need no screen and set the angles themselves. Rounding direction and the order of
 * erasing and drawing both show in the expected numbers.
 */
#include "dots/dot_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "data/sine_table.h"
#include "pc/dos.h"
#include "support/test_machine.h"

namespace {

// Lies outside the values the tests draw (0, 14 to 98 and 247), because Written() cannot see a
// pixel drawn in the marker's own value.
constexpr uint8_t kMarker = 0xAB;

// A machine in mode 13h with the screen full of a marker, and a scene of one point at a time.
struct DotMachine : test::TestMachine {
  DotMachine() {
    pc::BiosSetVideoMode(0x13);
    for (uint16_t o = 0; o < 64000; ++o) pc::VideoPoke(o, kMarker);
    DotScene.count = 1;
    DotScene.angleX = DotScene.angleY = DotScene.angleZ = 0;
    DotScene.viewDistance = 250;
    DotScene.zSpeed = 0;
    // An offset left by an earlier test would make the first pass blacken that pixel, and
    // Written() would count it.
    for (uint16_t& entry : DotScene.eraseList) entry = NoDot;
  }
  static uint8_t At(int sx, int sy) { return pc::VideoPeek(static_cast<uint16_t>(sy * 320 + sx)); }
  // How many screen bytes no longer hold the marker.
  static int Written() {
    int written = 0;
    for (uint16_t o = 0; o < 64000; ++o) written += pc::VideoPeek(o) != kMarker;
    return written;
  }
};

void Place(int k, int16_t x, int16_t y, int16_t z, int16_t colour = 0) {
  DotScene.points[k] = {x, y, z, colour};
}

using Pass = void (*)();
// Gives DrawDotsWave the parameterless signature of Pass. Tests that loop over kVariants check
// what the passes share, so they do not compare colours.
void Wave00() { DrawDotsWave(0, 0); }
const Pass kVariants[] = {DrawDotsStream, Wave00, DrawDotsTwoAxis};

TEST(SineTable, HoldsRoundedSinesScaledBy128) {
  // Entry 32 is 128 * sin(45 degrees) = 90.51, rounded to 91. The literals further down hold the
  // same table without relying on std::sin.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(SineTable[i], std::lround(128 * std::sin(2 * std::numbers::pi * i / 256))) << i;
  }
  const std::vector<std::pair<int, int>> checks = {{0, 0},     {1, 3},   {4, 13},  {32, 91},
                                                   {64, 128},  {96, 91}, {128, 0}, {192, -128},
                                                   {224, -91}, {255, -3}};
  for (const auto& [i, value] : checks) EXPECT_EQ(SineTable[i], value) << i;
}

struct ProjectionCase {
  int16_t x, y, z;
  int sx, sy;  // -1: clipped
};

TEST(DotEngine, ProjectsInPerspectiveAndClipsAtTheScreenEdges) {
  // With all angles at 0 the offset from the centre (160, 100) is the coordinate times 250 / (250
  // - z), cut toward zero. The point (-100, 50, -100) gives -25000 / 350 = -71 and 12500 / 350 =
  // 35, hence column 89 and row 135.
  const ProjectionCase cases[] = {
      {100, 0, 0, 260, 100},  {-100, 50, -100, 89, 135},
      {0, 0, 250, 160, 100},   // Q = 0 is taken as 1
      {10, 10, 249, -1, -1},   // Q = -1: (2660, 2600)
      {150, 0, 0, 310, 100},   // x2 * 250 needs more than 16 bits
      {-160, -100, 0, 0, 0},   // the first column and row are drawn
      {159, 99, 0, 319, 199},  // and the last
      {160, 0, 0, -1, -1},     // sx = 320
      {0, 100, 0, -1, -1},     // sy = 200
      {-161, 0, 0, -1, -1},    // sx = -1
      {0, -101, 0, -1, -1},    // sy = -1
  };
  for (const Pass pass : kVariants) {
    for (const ProjectionCase& c : cases) {
      DotMachine m;
      Place(0, c.x, c.y, c.z);
      pass();
      if (c.sx < 0) {
        EXPECT_EQ(DotScene.eraseList[0], NoDot) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(DotMachine::Written(), 0) << c.x << "," << c.y << "," << c.z;
      } else {
        EXPECT_EQ(DotScene.eraseList[0], c.sy * 320 + c.sx) << c.x << "," << c.y << "," << c.z;
        EXPECT_NE(DotMachine::At(c.sx, c.sy), kMarker);
        EXPECT_EQ(DotMachine::Written(), 1);
      }
    }
  }
}

TEST(DotEngine, AClippedPointErasesItsLastPixelAndLeavesAnEmptyEntry) {
  DotMachine m;
  // Stands for the pixel lit in the previous frame. Erasing must not depend on the point being
  // visible now, or a point leaving the screen would leave its last pixel behind.
  DotScene.eraseList[0] = 1234;
  Place(0, 10, 10, 249);
  DrawDotsStream();
  EXPECT_EQ(pc::VideoPeek(1234), 0);
  EXPECT_EQ(DotScene.eraseList[0], NoDot);
  EXPECT_EQ(DotMachine::Written(), 1);
}

struct QuarterTurn {
  uint8_t DotSceneState::*angle;
  DotPoint point;
  DotPosition result;
};

TEST(DotEngine, QuarterTurnsAboutEachAxis) {
  const QuarterTurn cases[] = {
      {&DotSceneState::angleY, {100, 0, 0, 0}, {0, 0, -100}},
      {&DotSceneState::angleY, {0, 0, 100, 0}, {100, 0, 0}},
      {&DotSceneState::angleZ, {100, 0, 0, 0}, {0, -100, 0}},
      {&DotSceneState::angleZ, {0, 100, 0, 0}, {100, 0, 0}},
      {&DotSceneState::angleX, {0, 100, 0, 0}, {0, 0, 100}},
      {&DotSceneState::angleX, {0, 0, 100, 0}, {0, -100, 0}},
  };
  for (const QuarterTurn& c : cases) {
    DotScene.angleX = DotScene.angleY = DotScene.angleZ = 0;
    // A full turn is 256 steps, so 64 is 90 degrees: the sine is 128, which stands for 1, and the
    // cosine is 0. The results are therefore exact.
    DotScene.*c.angle = 64;
    const DotPosition p = RotateDot(c.point, true);
    EXPECT_EQ(p.x, c.result.x) << c.point.x << "," << c.point.y << "," << c.point.z;
    EXPECT_EQ(p.y, c.result.y) << c.point.x << "," << c.point.y << "," << c.point.z;
    EXPECT_EQ(p.z, c.result.z) << c.point.x << "," << c.point.y << "," << c.point.z;
  }
}

TEST(DotEngine, TheTwoAxisTurnLeavesOutZAndDividesTowardZero) {
  DotScene.angleX = DotScene.angleY = 0;
  DotScene.angleZ = 64;
  const DotPoint point = {100, 7, -3, 0};
  // Passing false skips the Z step, so angleZ = 64 has no effect; with true it would exchange x
  // and y as in the quarter turns.
  const DotPosition withoutZ = RotateDot(point, false);
  EXPECT_EQ(withoutZ.x, 100);
  EXPECT_EQ(withoutZ.y, 7);
  EXPECT_EQ(withoutZ.z, -3);
  // angleY = 1 turns (1, 0, 100) to x1 = D(-428) = -3 and z1 = D(-12797) = -99; rounding down
  // would give -4 and -100. The Z and X steps at angle 0 flip both signs back.
  DotScene.angleZ = 0;
  // The sums use SineTable[1] = 3 and SineTable[65] = 128: -(1 * 128 + 100 * 3) = -428 and 1 * 3 -
  // 100 * 128 = -12797.
  DotScene.angleY = 1;
  const DotPosition p = RotateDot({1, 0, 100, 0}, true);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.z, 99);
}

struct StreamCase {
  int16_t z;
  uint8_t colour;
  int16_t after;
};

TEST(DotEngine, StreamColoursByDepthThenMovesAndWrapsPast176) {
  // The colours fit 30 plus the depth divided by 8 and rounded down: -9 gives -2 and 28, -8 gives
  // -1 and 29. The depth then grows by zSpeed, and a sum above 176 drops by 251: 162 + 15 = 177
  // becomes -74, while 161 + 15 = 176 stays.
  const StreamCase cases[] = {
      {-9, 28, 6},    {-8, 29, 7},    {-1, 29, 14},   {0, 30, 15},    {7, 30, 22},
      {161, 50, 176}, {162, 50, -74}, {170, 51, -66}, {176, 52, -60}, {-125, 14, -110},
  };
  for (const StreamCase& c : cases) {
    DotMachine m;
    DotScene.zSpeed = 15;
    Place(0, 0, 0, c.z);
    DrawDotsStream();
    EXPECT_EQ(pc::VideoPeek(DotScene.eraseList[0]), c.colour) << c.z;
    EXPECT_EQ(DotScene.points[0].z, c.after) << c.z;
  }
}

TEST(DotEngine, WaveDrawsTheOwnColourThenTakesTheWaveAsDepth) {
  struct Case {
    int16_t k;
    uint8_t phaseA, phaseB;
    int16_t zSpeed;
    int16_t after;
  };
  // The results fit (SineTable[k + phaseA] - SineTable[k + phaseB + 64]) / 16 + zSpeed, with
  // indices taken modulo 256. Record 96 gives (91 + 91) / 16 = 11, and 11 + 170 = 181 wraps to
  // -70.
  const Case cases[] = {
      {0, 0, 0, 0, -8},    {32, 0, 0, 0, 0},
      {96, 0, 0, 0, 11},   {1, 0, 0, 0, -7},      // -125 / 16 truncates toward zero
      {0, 64, 128, 0, 16},                        // unequal phases reach 16
      {96, 0, 0, 5, 16},   {96, 0, 0, 170, -70},  // 181 wraps
      {300, 0, 0, 0, 3},                          // as record 44: (113 - 60) / 16
  };
  for (const Case& c : cases) {
    DotMachine m;
    DotScene.count = static_cast<int16_t>(c.k + 1);
    DotScene.zSpeed = c.zSpeed;
    // The old depth of 50 must not enter the result, since the wave replaces it. All points share
    // the centre, so one pixel shows the colour.
    for (int i = 0; i <= c.k; ++i) Place(i, 0, 0, 50, 0x1F7);
    DrawDotsWave(c.phaseA, c.phaseB);
    EXPECT_EQ(DotScene.points[c.k].z, c.after) << c.k;
    EXPECT_EQ(DotMachine::At(160, 100), 0xF7) << "the colour's low 8 bits";
  }
}

TEST(DotEngine, TwoAxisColoursByDepthAndFlagAndKeepsTheDepth) {
  const struct {
    int16_t z, flag;
    uint8_t colour;
  } cases[] = {{10, 1, 95}, {32, 1, 98}, {-7, 1, 93}, {10, 0, 31}, {-32, 0, 26}, {-1, 1, 93}};
  // The flag moves the colour by 64: the base is 94 when it is 1 and 30 when it is 0, plus the
  // depth over 8 rounded down. Depth -7 with the flag set gives 94 - 1 = 93.
  for (const auto& c : cases) {
    DotMachine m;
    Place(0, 0, 0, c.z, c.flag);
    DrawDotsTwoAxis();
    EXPECT_EQ(DotMachine::At(160, 100), c.colour) << c.z << " " << c.flag;
    EXPECT_EQ(DotScene.points[0].z, c.z);
  }
}

TEST(DotEngine, EachRecordIsErasedAndDrawnBeforeTheNext) {
  DotMachine m;
  DotScene.count = 2;
  Place(0, 0, 0, 0);
  Place(1, 0, 0, 0);
  DrawDotsStream();
  // Both records must remember the same centre pixel, or the second pass would not show the order
  // of erasing and drawing.
  ASSERT_EQ(DotScene.eraseList[1], 100 * 320 + 160);
  // Record 1 moves away; its erase clears the centre that record 0 has just lit again.
  Place(1, 10, 0, 0);
  DrawDotsStream();
  EXPECT_EQ(DotMachine::At(160, 100), 0);
  EXPECT_EQ(DotMachine::At(170, 100), 30);
  EXPECT_EQ(DotScene.eraseList[0], 100 * 320 + 160);
}

TEST(DotEngine, APointOnItsLastPixelKeepsItLit) {
  DotMachine m;
  Place(0, 20, 30, 0);
  DrawDotsStream();
  // The second pass erases and lights the same offset; drawing before erasing would leave it
  // black.
  DrawDotsStream();
  EXPECT_EQ(DotMachine::At(180, 130), 30);
  EXPECT_EQ(DotMachine::Written(), 1);
}

TEST(DotEngine, CountOneProcessesRecordZeroOnly) {
  for (const Pass pass : kVariants) {
    DotMachine m;
    DotScene.zSpeed = 15;
    Place(0, 0, 0, 0);
    Place(1, 10, 0, 0);
    // A live offset beyond the count: a pass running one record too far would blacken pixel 777
    // and replace this entry.
    DotScene.eraseList[1] = 777;
    pass();
    EXPECT_EQ(DotMachine::Written(), 1);
    EXPECT_EQ(pc::VideoPeek(777), kMarker);
    EXPECT_EQ(DotScene.eraseList[1], 777);
    EXPECT_EQ(DotScene.points[1].z, 0);
  }
}

}  // namespace
