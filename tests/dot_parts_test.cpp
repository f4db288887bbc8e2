/*
 * Runs the dot grid, scroller and cloud parts from start to end on a simulated machine and checks
 * their tables, set-up, frame counts, angles, palettes and reaction to keys. PartMachine installs
 * the machine, and its host hook fires at each retrace, where it copies the global DotScene before
 * the part changes it further. A test names the retraces it wants, runs the part, then compares
 * the copies and the final globals. DotScene and PaletteBuffer outlive a test, so tests fill them
 * with odd values first where it matters whether a part sets them itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/greetings_text.h"
#include "data/grid_colour_map.h"
#include "data/grid_palette.h"
#include "data/sine_table.h"
#include "dots/dot_cloud.h"
#include "dots/dot_engine.h"
#include "dots/dot_grid.h"
#include "dots/dot_scroller.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/program_exit.h"
#include "pc/rom_font.h"
#include "routines/routines.h"
#include "vga/palette.h"

namespace {

constexpr uint8_t kMarker = 42;  // a 6-bit value, so the DAC can hold it too

// A host that lets a test look at the scene at each retrace and sets the time of day.
class PartHost : public pc::NullHost {
 public:
  // May stay empty. A test that assigns its own function replaces the recording that PartMachine
  // installed, unless it calls the old one itself.
  std::function<void(pc::Machine&)> onRetrace;
  std::optional<pc::TimeOfDay> time;
  void Retrace(pc::Machine& machine) override {
    if (onRetrace) onRetrace(machine);
  }
  pc::TimeOfDay Now(const pc::Machine& machine) override {
    return time ? *time : pc::NullHost::Now(machine);
  }
};

// A fresh machine; every screen byte and the working palette hold markers, and the scene is
// copied at the retraces a test asks for (retrace n begins the part's frame n - 1).
struct PartMachine {
  explicit PartMachine(std::set<uint64_t> wanted = {}) : machine(host, in, out) {
    pc::InstallMachine(&machine);
    GetRomFont();
    std::fill(std::begin(PaletteBuffer), std::end(PaletteBuffer), kMarker);
    // The hook captures this, so a PartMachine must stay where it was built while a part runs.
    host.onRetrace = [this, wanted](pc::Machine& m) {
      // The first retrace comes before any dot is drawn, so this copy shows whether the part
      // cleared the screen during set-up.
      if (m.Frame() == 1) firstScreen = Screen();
      if (wanted.contains(m.Frame())) scenes[m.Frame()] = DotScene;
    };
  }
  // Runs before the members are destroyed, so the global pointer is cleared while the machine
  // still exists.
  ~PartMachine() { pc::InstallMachine(nullptr); }

  void MarkScreen() {
    for (uint16_t o = 0; o < 64000; ++o) pc::VideoPoke(o, kMarker);
  }
  static std::vector<uint8_t> Screen() {
    std::vector<uint8_t> screen(64000);
    for (uint16_t o = 0; o < 64000; ++o) screen[o] = pc::VideoPeek(o);
    return screen;
  }
  std::array<uint8_t, 3> Dac(int colour) const {
    const auto& dac = machine.vga.DacData();
    const auto at = static_cast<size_t>(3 * colour);
    return {dac[at], dac[at + 1], dac[at + 2]};
  }

  // Members are built in this order, and machine is constructed from host, in and out, so those
  // must stay declared above it.
  PartHost host;
  std::istringstream in;
  std::ostringstream out;
  pc::Machine machine;
  std::map<uint64_t, DotSceneState> scenes;
  std::vector<uint8_t> firstScreen;
};

std::array<uint8_t, 3> Colour(int c) {
  return {PaletteBuffer[3 * c], PaletteBuffer[3 * c + 1], PaletteBuffer[3 * c + 2]};
}

struct RecordCase {
  int k;
  int16_t x, y, z, colour;
};

// With checkZ false the z column of the cases is only a filler; the grid test checks its depths
// separately.
void ExpectRecords(const DotSceneState& scene, const std::vector<RecordCase>& cases, bool checkZ) {
  for (const RecordCase& c : cases) {
    const DotPoint& p = scene.points[c.k];
    EXPECT_EQ(p.x, c.x) << "record " << c.k;
    EXPECT_EQ(p.y, c.y) << "record " << c.k;
    if (checkZ) {
      EXPECT_EQ(p.z, c.z) << "record " << c.k;
    }
    EXPECT_EQ(p.colour, c.colour) << "record " << c.k;
  }
}

// The tables.

TEST(DotTables, GridColourMapAndPaletteHoldTheirPicture) {
  const std::vector<std::pair<int, int>> entries = {
      {0, 1},    {4, 1},   {5, 12},  {10, 10},  {68, 2},   {84, 0},   {86, 13},  {131, 3}, {170, 8},
      {181, 14}, {240, 2}, {241, 0}, {255, 10}, {367, 10}, {374, 12}, {511, 10}, {512, 10}};
  for (const auto& [i, colour] : entries) EXPECT_EQ(GridColourMap[i], colour) << i;
  std::set<int> used(std::begin(GridColourMap), std::end(GridColourMap));
  EXPECT_EQ(used, (std::set<int>{0, 1, 2, 3, 8, 10, 12, 13, 14}));
  // The figure is symmetric about the grid's middle row, rows 14 and 16 about 15.
  for (int row = 0; row < 15; ++row) {
    if (row == 7) continue;  // rows 7 and 23 differ in one dot
    for (int c = 0; c < 16; ++c) {
      EXPECT_EQ(GridColourMap[16 * row + c], GridColourMap[16 * (30 - row) + c]) << row << " " << c;
    }
  }

  const std::vector<std::pair<int, std::array<int, 3>>> colours = {
      {0, {0, 0, 0}},     {1, {63, 0, 0}},    {3, {31, 0, 0}},  {4, {50, 50, 50}},
      {12, {63, 57, 0}},  {14, {31, 28, 0}},  {15, {0, 0, 63}}, {25, {28, 28, 28}},
      {32, {63, 58, 48}}, {36, {12, 11, 9}},  {37, {0, 0, 0}},  {200, {0, 0, 0}},
      {254, {0, 0, 0}},   {255, {63, 63, 63}}};
  for (const auto& [c, rgb] : colours) {
    const std::array<int, 3> actual = {GridPalette[3 * c], GridPalette[3 * c + 1],
                                       GridPalette[3 * c + 2]};
    EXPECT_EQ(actual, rgb) << c;
  }
  for (int c = 37; c < 255; ++c) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GridPalette[3 * c + i], 0) << c;
  }
}

TEST(DotTables, GreetingsTextIsTheNamesThenFourteenBlanks) {
  const std::string names =
      "GREETINGS TO TAPE SMASHERS, QUASARS, VORTEX, COPPERLINE MAGIC, PAPERCLIP CONSORTIUMS, "
      "HEXAGRAM CREW, QRX AND NULLWARE";
  ASSERT_EQ(names.size(), 117u);
  // 117 characters of names plus 14 blanks. The strip is 80 columns, or 10 characters, wide, so
  // the blanks are enough to push the last name out.
  EXPECT_EQ(GreetingsText.length, 131);
  EXPECT_EQ(std::string(GreetingsText.characters, 131), names + std::string(14, ' '));
  for (const char c : GreetingsText.characters) EXPECT_LT(static_cast<uint8_t>(c), 128);
}

// The dot grid.

TEST(DotGrid, SetsUpItsRecordsModeAndBlackPaletteBeforeTheFirstFrame) {
  PartMachine m({1});
  m.MarkScreen();
  DotGridPart();
  const DotSceneState& s = m.scenes.at(1);
  // Record k sits in column k % 16 and row k / 16, four units apart, starting at (-50, -60).
  // Record 511 is column 15, row 31: x = -50 + 60 = 10 and y = -60 + 124 = 64.
  ExpectRecords(s,
                {{0, -50, -60, 0, 1},
                 {15, 10, -60, 0, 10},
                 {16, -50, -56, 0, 1},
                 {511, 10, 64, 0, 10},
                 {512, -50, 68, 0, 10}},
                false);
  for (int k = 0; k <= 512; ++k) EXPECT_EQ(s.points[k].colour, GridColourMap[k]) << k;
  // The depths take the sine modulo 255: record 260 is SineTable[5] / 16.
  EXPECT_EQ(s.points[64].z, 8);
  // Tells modulo 255 from modulo 256: index 5 holds 16 and gives 1, whereas index 4 holds 13 and
  // would give 0.
  EXPECT_EQ(s.points[260].z, 1);
  EXPECT_EQ(s.points[200].z, -7);  // -126 / 16 truncates toward zero
  EXPECT_EQ(s.count, 512);
  EXPECT_EQ(s.angleX, 10);
  EXPECT_EQ(s.angleY, 10);
  EXPECT_EQ(s.angleZ, 63);
  EXPECT_EQ(s.viewDistance, 200);
  EXPECT_EQ(s.zSpeed, 5);
  EXPECT_EQ(m.machine.VideoMode(), 0x13);
  EXPECT_EQ(m.firstScreen, std::vector<uint8_t>(64000, 0));
  // PaletteBuffer keeps the full colours even after the fade-out; only the DAC receives the scaled
  // ones.
  EXPECT_TRUE(std::equal(GridPalette.begin(), GridPalette.end(), PaletteBuffer));
}

TEST(DotGrid, AnglesFollowTheScheduleAndTheWaveMovesOneRowPerFrame) {
  // Retrace n is taken before frame n - 1 is drawn, so it shows the state after frame n - 2:
  // retrace 2 follows frame 0 and retrace 102 follows frame 100.
  PartMachine m({2, 3, 18, 102});
  DotGridPart();
  EXPECT_EQ(m.machine.Frame(), 750u);
  const DotSceneState& after100 = m.scenes.at(102);
  EXPECT_EQ(after100.angleX, 11);
  EXPECT_EQ(after100.angleY, 10);
  EXPECT_EQ(after100.angleZ, 64);
  EXPECT_EQ(DotScene.angleX, 174);
  EXPECT_EQ(DotScene.angleY, 198);
  EXPECT_EQ(DotScene.angleZ, 9);

  const DotSceneState& first = m.scenes.at(2);
  const DotSceneState& second = m.scenes.at(3);
  const DotSceneState& seventeenth = m.scenes.at(18);
  // The pass stores the wave value and then adds the part's zSpeed of 5.
  EXPECT_EQ(first.points[0].z, -8 + 5);
  EXPECT_EQ(first.points[96].z, 11 + 5);
  for (int k = 0; k < 512; ++k) {
    // With equal phases the wave lies between -181 / 16 = -11 and 11, and adding 5 gives -6 to 16.
    EXPECT_GE(first.points[k].z, -6) << k;
    EXPECT_LE(first.points[k].z, 16) << k;
    if (k + 16 < 512) {
      // The phase advances by 16 a frame, one row of the grid, so each record takes the depth its
      // neighbour a row further on had before.
      EXPECT_EQ(second.points[k].z, first.points[k + 16].z) << k;
    }
    // Sixteen frames of 16 steps make 256, a full period of the sine table.
    EXPECT_EQ(seventeenth.points[k].z, first.points[k].z) << k;
  }
  // Record 512 is never drawn, so never moved.
  EXPECT_EQ(DotScene.points[512].z, SineTable[512 % 255] / 16);
}

// The dot scroller.

// The flag that the feed gave column 79 of row r in frame g.
int Fed(int g, int r) {
  const auto code = static_cast<uint8_t>(GreetingsText.characters[g / 8]);  // character 1 + g / 8
  // A glyph is 8 bytes, one per row, with the leftmost pixel in bit 7. Frame 0 therefore takes bit
  // 7 of the first character, frame 7 its bit 0, and frame 8 bit 7 of the second.
  return (pc::kRomFont[8 * code + static_cast<size_t>(r)] >> (7 - g % 8)) & 1;
}

// The strip after the shift and feed of frame f: column c holds what was fed 79 - c frames ago.
void ExpectStrip(const DotSceneState& s, int f) {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 80; ++c) {
      // Column 79 holds the newest feed and column 0 the one 79 frames older. A negative g means
      // nothing had been fed there yet, so the flag is still 0.
      const int g = f - (79 - c);
      ASSERT_EQ(s.points[80 * r + c].colour, g < 0 ? 0 : Fed(g, r))
          << "frame " << f << " row " << r << " column " << c;
    }
  }
  // Record 640 lies past the 8 * 80 records of the strip, so neither the shift nor the feed may
  // touch it.
  EXPECT_EQ(s.points[640].colour, 0);
}

TEST(DotScroller, SetsUpTheStripAndItsPaletteAtFullLevel) {
  PartMachine m({1});
  pc::BiosSetVideoMode(0x13);
  m.MarkScreen();
  // A value the part must replace with 250; without it, a leftover 250 from another test could
  // hide a missing assignment.
  DotScene.viewDistance = 7;
  DotScrollerPart();
  const DotSceneState& s = m.scenes.at(1);
  ExpectRecords(s,
                {{0, -160, -16, 10, 0},
                 {1, -156, -15, 15, 0},
                 {8, -128, -11, 32, 0},
                 {79, 156, -17, 4, 0},
                 {80, -160, -12, 9, 0},
                 {639, 156, 9, -7, 0},
                 {640, -160, 14, -2, 0}},
                true);
  for (int k = 0; k <= 640; ++k) {
    ASSERT_EQ(s.points[k].colour, 0) << k;
    // These limits keep the colours of the two-axis pass within 90 to 98 for a set flag and 26 to
    // 34 for a clear one, so the former fall in the red ramp and the latter in the black range.
    ASSERT_GE(s.points[k].z, -32) << k;
    ASSERT_LE(s.points[k].z, 32) << k;
  }
  EXPECT_EQ(s.count, 640);
  EXPECT_EQ(s.angleX, 0);
  EXPECT_EQ(s.angleY, 10);
  EXPECT_EQ(s.viewDistance, 250);
  EXPECT_EQ(m.firstScreen, std::vector<uint8_t>(64000, 0));

  using Rgb = std::array<uint8_t, 3>;
  // Entry 64 + i has red (i + 20) % 63 and no green or blue: colour 106 gives 62, and colour 107
  // gives 63 % 63 = 0. Entries from 128 on keep their marker because the part leaves them alone.
  const std::vector<std::pair<int, Rgb>> colours = {{0, {0, 0, 0}},
                                                    {63, {0, 0, 0}},
                                                    {64, {20, 0, 0}},
                                                    {90, {46, 0, 0}},
                                                    {98, {54, 0, 0}},
                                                    {106, {62, 0, 0}},
                                                    {107, {0, 0, 0}},
                                                    {127, {20, 0, 0}},
                                                    {128, {kMarker, kMarker, kMarker}},
                                                    {255, {kMarker, kMarker, kMarker}}};
  for (const auto& [c, rgb] : colours) {
    EXPECT_EQ(Colour(c), rgb) << c;
    if (c < 128) {
      EXPECT_EQ(m.Dac(c), rgb) << "the DAC at full level, colour " << c;
    }
  }
}

TEST(DotScroller, FeedsTheGreetingsColumnByColumnForItsWholeLength) {
  PartMachine m({2, 3, 9, 10, 11, 82, 501});
  pc::BiosSetVideoMode(0x13);
  DotScrollerPart();
  EXPECT_EQ(m.machine.Frame(), 1040u);
  EXPECT_EQ(DotScene.angleX, 32);
  // Subtracting 2 turns the retrace number into the last finished frame, as retrace 2 is taken
  // after frame 0.
  for (const auto& [retrace, scene] : m.scenes) ExpectStrip(scene, static_cast<int>(retrace) - 2);
  ExpectStrip(DotScene, 1039);
  // By the end the text has left the strip: the last 80 columns fed were blanks.
  for (int k = 0; k < 640; ++k) EXPECT_EQ(DotScene.points[k].colour, 0) << k;
  // The greeting's first column is "G"'s leftmost, fed in frame 0.
  EXPECT_EQ(m.scenes.at(2).points[79 + 80 * 3].colour, pc::kRomFont[8 * 'G' + 3] >> 7);
}

TEST(DotScroller, TheFirstFrameShowsOnlyBlack) {
  PartMachine m;
  pc::BiosSetVideoMode(0x13);
  std::vector<uint8_t> screen;
  // Takes the place of the recording hook, so m.scenes and m.firstScreen stay empty in this test.
  m.host.onRetrace = [&](pc::Machine& machine) {
    if (machine.Frame() == 2) screen = PartMachine::Screen();
  };
  DotScrollerPart();
  ASSERT_EQ(screen.size(), 64000u);
  std::set<uint8_t> shown(screen.begin(), screen.end());
  // More than one value on the screen proves that dots were drawn, so the check for black does not
  // pass on an empty screen.
  EXPECT_GT(shown.size(), 1u);
  for (const uint8_t c : shown) EXPECT_EQ(m.Dac(c), (std::array<uint8_t, 3>{0, 0, 0})) << int{c};
}

// The dot cloud.

TEST(DotCloud, ScattersEvenlyFromMinus125To124AndFollowsItsSeed) {
  std::vector<int> counts(250);
  std::vector<std::vector<DotPoint>> clouds;
  for (uint32_t seed = 0; seed < 40; ++seed) {
    // Fills 301 records, one more than the 300 the part draws. The seeds are fixed, so the counts
    // below come out the same on each run.
    ScatterCloud(seed * 360017u);
    clouds.emplace_back(DotScene.points, DotScene.points + 301);
    for (const DotPoint& p : clouds.back()) {
      for (const int16_t v : {p.x, p.y, p.z}) {
        ASSERT_GE(v, -125);
        ASSERT_LE(v, 124);
        ++counts[static_cast<size_t>(v + 125)];
      }
    }
  }
  // 36,120 numbers over 250 values: about 144 each.
  for (int v = 0; v < 250; ++v) {
    // A count near 144 has a standard deviation of about 12, so the limits of 90 and 200 allow
    // roughly 4.5 of them either way.
    EXPECT_GT(counts[static_cast<size_t>(v)], 90) << v - 125;
    EXPECT_LT(counts[static_cast<size_t>(v)], 200) << v - 125;
  }
  auto same = [](const std::vector<DotPoint>& a, const std::vector<DotPoint>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), [](const DotPoint& p, const DotPoint& q) {
      return p.x == q.x && p.y == q.y && p.z == q.z;
    });
  };
  EXPECT_FALSE(same(clouds[0], clouds[1]));
  // Other seeds have been used since, so a match with clouds[1] shows that the result depends on
  // the seed and not on what ran before.
  ScatterCloud(360017u);
  EXPECT_TRUE(same(clouds[1], std::vector<DotPoint>(DotScene.points, DotScene.points + 301)));
}

TEST(DotCloud, SeedsFromTheTimeOfDayAndSetsUpWithoutUploading) {
  std::vector<std::vector<int16_t>> clouds;
  // The second time differs from the first by a hundredth of a second and the third repeats the
  // first, so clouds 0 and 2 must agree and cloud 1 must differ.
  for (const pc::TimeOfDay time : {pc::TimeOfDay{12, 34, 56, 78}, pc::TimeOfDay{12, 34, 56, 79},
                                   pc::TimeOfDay{12, 34, 56, 78}}) {
    PartMachine m({1});
    m.host.time = time;
    pc::BiosSetVideoMode(0x13);
    m.MarkScreen();
    // Blackens the DAC beforehand. If the set-up uploaded its new grey ramp at a visible level,
    // the DAC checks below would find colours other than 0.
    UploadPalette(0);
    DotScene.viewDistance = 123;
    // The init-capture copies the recording hook before the assignment replaces it, so the scene
    // and the first screen are still saved before the throw.
    m.host.onRetrace = [&, inner = m.host.onRetrace](pc::Machine& machine) {
      inner(machine);
      if (machine.Frame() == 1) throw pc::ProgramExit{0};  // the set-up is all this test needs
    };
    EXPECT_THROW(DotCloudPart(), pc::ProgramExit);
    const DotSceneState& s = m.scenes.at(1);
    EXPECT_EQ(s.count, 300);
    EXPECT_EQ(s.zSpeed, 15);
    // The part does not set the view distance but works with whatever value it finds.
    EXPECT_EQ(s.viewDistance, 123);
    // The bytes are added as int, so the sum cannot wrap and is 0 only when all three angles are
    // 0.
    EXPECT_EQ(s.angleX + s.angleY + s.angleZ, 0);
    EXPECT_EQ(m.firstScreen, std::vector<uint8_t>(64000, 0));
    for (int c = 0; c < 64; ++c) {
      const auto level = static_cast<uint8_t>(c);
      EXPECT_EQ(Colour(c), (std::array<uint8_t, 3>{level, level, level})) << c;
      EXPECT_EQ(m.Dac(c), (std::array<uint8_t, 3>{0, 0, 0})) << c;
    }
    EXPECT_EQ(Colour(64), (std::array<uint8_t, 3>{kMarker, kMarker, kMarker}));
    std::vector<int16_t> coordinates;
    for (int k = 0; k <= 300; ++k) {
      coordinates.insert(coordinates.end(), {s.points[k].x, s.points[k].y, s.points[k].z});
    }
    clouds.push_back(coordinates);
  }
  EXPECT_NE(clouds[0], clouds[1]);
  EXPECT_EQ(clouds[0], clouds[2]);
}

TEST(DotCloud, AnglesFollowTheScheduleToTheEnd) {
  PartMachine m({151, 152, 301, 302});
  pc::BiosSetVideoMode(0x13);
  DotCloudPart();
  EXPECT_EQ(m.machine.Frame(), 1114u);
  // Retrace 152 follows frame 150, the first that turns X and Y. Retrace 302 follows frame 300,
  // where X has stopped at 150, Y goes on to 151 and Z begins.
  const std::vector<std::pair<uint64_t, std::array<int, 3>>> cases = {
      {151, {0, 0, 0}}, {152, {1, 1, 0}}, {301, {150, 150, 0}}, {302, {150, 151, 1}}};
  for (const auto& [retrace, angles] : cases) {
    const DotSceneState& s = m.scenes.at(retrace);
    EXPECT_EQ((std::array<int, 3>{s.angleX, s.angleY, s.angleZ}), angles) << retrace;
  }
  EXPECT_EQ((std::array<int, 3>{DotScene.angleX, DotScene.angleY, DotScene.angleZ}),
            (std::array<int, 3>{44, 90, 4}));
}

// The key rule.

TEST(DotParts, AKeyEndsThePartAfterItsFrameWithThePaletteAsItStood) {
  struct Case {
    const char* part;
    void (*run)();
    uint64_t keyRetrace;  // 0: a key waits before the part starts
    uint64_t frames;
    int level;  // of the DAC afterwards, over the part's working palette
  };
  // A key pressed at retrace n arrives in frame n - 1, which is still finished, so the part lasts
  // n frames. The grid stopped at retrace 11 has run frame 10 of its fade-in and stands at level
  // 10.
  const Case cases[] = {
      {"grid", DotGridPart, 0, 750, 0},           {"grid", DotGridPart, 11, 11, 10},
      {"scroller", DotScrollerPart, 0, 1040, 64}, {"scroller", DotScrollerPart, 1, 1, 64},
      {"cloud", DotCloudPart, 0, 1114, 0},        {"cloud", DotCloudPart, 101, 101, 64},
  };
  for (const Case& c : cases) {
    PartMachine m;
    pc::BiosSetVideoMode(0x13);
    if (c.keyRetrace == 0) {
      // Keys waiting at the start must be discarded, including both codes of the arrow key; one
      // left over would end the part early.
      m.machine.keyboard.Push({0x39, ' '});
      m.machine.keyboard.Push({0x48, 0});  // up: two codes
    }
    m.host.onRetrace = [&](pc::Machine& machine) {
      if (machine.Frame() == c.keyRetrace) machine.keyboard.Push({0x39, ' '});
    };
    c.run();
    EXPECT_EQ(m.machine.Frame(), c.frames) << c.part << " " << c.keyRetrace;
    // The part empties the queue at its start, but the key that ends it stays in the queue.
    EXPECT_EQ(m.machine.keyboard.Empty(), c.keyRetrace == 0) << c.part << " " << c.keyRetrace;
    for (int i = 0; i < 768; ++i) {
      // Level 64 reproduces the working palette and lower levels scale it, rounding down: at level
      // 10 a value of 63 becomes 630 >> 6 = 9.
      ASSERT_EQ(m.machine.vga.DacData()[static_cast<size_t>(i)], (PaletteBuffer[i] * c.level) >> 6)
          << c.part << " " << c.keyRetrace << " byte " << i;
    }
    // Frame 100 comes before frame 150, where the cloud starts turning, so its angles must still
    // be 0.
    if (c.run == DotCloudPart && c.keyRetrace != 0) {
      EXPECT_EQ(DotScene.angleX + DotScene.angleY + DotScene.angleZ, 0);
    }
  }
}

}  // namespace
