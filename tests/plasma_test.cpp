#include "plasma/plasma.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "pc/dos.h"
#include "pc/machine.h"
#include "tests/support/plasma_reference.h"
#include "vga/modex.h"
#include "vga/palette.h"

namespace {

// A machine whose host lets a test act at each retrace: look at memory, press keys.
class ScriptedHost : public pc::NullHost {
 public:
  std::function<void(pc::Machine&)> onRetrace;
  void Retrace(pc::Machine& machine) override {
    if (onRetrace) onRetrace(machine);
  }
};

struct PlasmaMachine {
  PlasmaMachine() : machine(host, in, out) {
    pc::InstallMachine(&machine);
    SetModeX();
  }
  ~PlasmaMachine() { pc::InstallMachine(nullptr); }

  pc::Vga& vga() { return machine.vga; }
  void Fill(uint8_t value) {
    for (int p = 0; p < 4; ++p) vga().PlaneData(p).fill(value);
  }

  ScriptedHost host;
  std::istringstream in;
  std::ostringstream out;
  pc::Machine machine;
};

constexpr uint16_t WindowOffset(int r, int c) {
  return static_cast<uint16_t>(4805 + 160 * (r - 5) + c);
}

bool InWindow(uint16_t offset) {
  if (offset < 4805 || offset > 26314) return false;
  const int relative = offset - 4805;
  return relative % 160 < 70;
}

// The frames of one run of PlasmaPart with no keys: variant v's frame j is drawn after retrace
// 250 (v - 1) + j and is in memory at the next one.
constexpr uint64_t DrawnBy(int variant, int frame) {
  return static_cast<uint64_t>(250 * (variant - 1) + frame + 1);
}

TEST(PlasmaSine, HoldsItsCheckValuesWhateverItHeldBefore) {
  std::fill(std::begin(PlasmaSine), std::end(PlasmaSine), uint8_t{0x77});
  BuildPlasmaSine();
  std::map<int, int> expected = {{0, 128},   {1, 131},   {16, 177}, {32, 219}, {60, 255}, {68, 255},
                                 {127, 130}, {128, 126}, {187, 1},  {195, 1},  {255, 128}};
  for (int i = 61; i <= 67; ++i) expected[i] = 0;
  for (int i = 188; i <= 194; ++i) expected[i] = 0;
  for (const auto& [index, value] : expected) EXPECT_EQ(PlasmaSine[index], value) << index;
}

struct PaletteCase {
  int variant;
  std::array<int, 3> (*first)(int k);
  std::array<int, 3> (*second)(int k);
  std::array<int, 3> first63;
  std::array<int, 3> second63;
};

const PaletteCase kPalettes[] = {
    {1,
     [](int k) {
       return std::array{63, 63 - k / 2, 63 - k};
     },
     [](int k) {
       return std::array{63 - k, 63 - k / 2, 63};
     },
     {63, 32, 0},
     {0, 32, 63}},
    {2,
     [](int k) {
       return std::array{63, 63 - k / 4, 63 - k};
     },
     [](int k) {
       return std::array{63 - k / 4, 63 - k, 63 - k / 2};
     },
     {63, 48, 0},
     {48, 0, 32}},
    {3,
     [](int k) {
       return std::array{63 - k / 4, 63 - k, 63 - k};
     },
     [](int k) {
       return std::array{63 - k / 4, 63 - k, 63 - k / 2};
     },
     {48, 0, 0},
     {48, 0, 32}},
    {4,
     [](int k) {
       return std::array{63 - k, 63 - k / 2, 63 - k};
     },
     [](int k) {
       return std::array{63 - k / 4, 63 - k, 63 - k / 4};
     },
     {0, 32, 0},
     {48, 0, 48}},
};

std::array<int, 3> Colour(int index) {
  return {PaletteBuffer[3 * index], PaletteBuffer[3 * index + 1], PaletteBuffer[3 * index + 2]};
}

TEST(PlasmaPalette, EveryVariantRampsFromWhiteAndBackInBothHalves) {
  for (const PaletteCase& p : kPalettes) {
    std::fill(std::begin(PaletteBuffer), std::end(PaletteBuffer), uint8_t{7});
    SetPlasmaPalette(static_cast<uint8_t>(p.variant));
    for (int k = 0; k < 64; ++k) {
      EXPECT_EQ(Colour(k), p.first(k)) << "variant " << p.variant << " colour " << k;
      EXPECT_EQ(Colour(127 - k), p.first(k)) << "variant " << p.variant << " colour " << 127 - k;
      EXPECT_EQ(Colour(127 + k), p.second(k)) << "variant " << p.variant << " colour " << 127 + k;
      EXPECT_EQ(Colour(254 - k), p.second(k)) << "variant " << p.variant << " colour " << 254 - k;
    }
    for (const int white : {0, 127, 254, 255}) {
      EXPECT_EQ(Colour(white), (std::array{63, 63, 63})) << "variant " << p.variant << " " << white;
    }
    EXPECT_EQ(Colour(63), p.first63) << p.variant;
    EXPECT_EQ(Colour(64), p.first63) << p.variant;
    EXPECT_EQ(Colour(190), p.second63) << p.variant;
    EXPECT_EQ(Colour(191), p.second63) << p.variant;
  }
}

// What the window holds at chosen retraces of a whole PlasmaPart, and what lies outside it.
class PlasmaRun : public ::testing::Test {
 protected:
  static constexpr uint8_t kMarker = 0xA5;
  static constexpr uint64_t kLastFrame = 1000;

  static void SetUpTestSuite() {
    auto* r = new Recorded;
    PlasmaMachine m;
    // What earlier effects leave: a scrolled start address, a single plane selected, and
    // video memory that is not zero.
    SetStartAddress(16000);
    SetPlaneMask(0x03);
    m.Fill(kMarker);
    std::fill(std::begin(PlasmaSine), std::end(PlasmaSine), uint8_t{0});
    const std::vector<uint64_t> wanted = {DrawnBy(1, 1),   DrawnBy(2, 1),   DrawnBy(3, 1),
                                          DrawnBy(4, 1),   DrawnBy(1, 210), DrawnBy(2, 210),
                                          DrawnBy(3, 210), DrawnBy(4, 210)};
    m.host.onRetrace = [&](pc::Machine& machine) {
      const uint64_t frame = machine.Frame();
      if (frame == 1) {
        r->firstRetrace = Snapshot(machine.vga);
        r->maxScan = machine.vga.MaxScanLine();
        r->start = machine.vga.StartAddress();
        r->mapMask = machine.vga.Sequencer(2);
        r->sine.assign(std::begin(PlasmaSine), std::end(PlasmaSine));
        // Everything outside the window gets a marker the frame loop must leave alone.
        for (int p = 0; p < 4; ++p) {
          auto& plane = machine.vga.PlaneData(p);
          for (int o = 0; o < 65536; ++o) {
            if (!InWindow(static_cast<uint16_t>(o))) plane[static_cast<size_t>(o)] = kMarker;
          }
        }
      }
      for (const uint64_t w : wanted) {
        if (frame == w) r->frames[frame] = Snapshot(machine.vga);
      }
    };
    // The first Graphics Controller write after the last frame opens the part's end.
    m.machine.onPortWrite = [&](uint16_t port, uint8_t) {
      if (port == 0x3CE && m.machine.Frame() == kLastFrame && r->lastFrame.empty()) {
        r->lastFrame = Snapshot(m.machine.vga);
      }
    };
    PlasmaPart();
    r->frameCount = m.machine.Frame();
    r->after = Snapshot(m.vga());
    r->maxScanAfter = m.vga().MaxScanLine();
    r->lineCompareAfter = m.vga().LineCompare();
    r->graphicsModeAfter = m.vga().Graphics(5);
    r->bitMaskAfter = m.vga().Graphics(8);
    r->mapMaskAfter = m.vga().Sequencer(2);
    recorded = r;
  }
  static void TearDownTestSuite() { delete recorded; }

  using Planes = std::vector<uint8_t>;  // four planes, one after the other
  static Planes Snapshot(const pc::Vga& vga) {
    Planes planes;
    planes.reserve(4 * 65536);
    for (int p = 0; p < 4; ++p) {
      planes.insert(planes.end(), vga.PlaneData(p).begin(), vga.PlaneData(p).end());
    }
    return planes;
  }
  static uint8_t At(const Planes& planes, int plane, int offset) {
    return planes[static_cast<size_t>(plane * 65536 + offset)];
  }

  struct Recorded {
    Planes firstRetrace;
    uint8_t maxScan = 0xFF;
    uint16_t start = 0xFFFF;
    uint8_t mapMask = 0;
    std::vector<uint8_t> sine;
    std::map<uint64_t, Planes> frames;
    Planes lastFrame;
    uint64_t frameCount = 0;
    Planes after;
    uint8_t maxScanAfter = 0xFF;
    uint16_t lineCompareAfter = 0;
    uint8_t graphicsModeAfter = 0xFF;
    uint8_t bitMaskAfter = 0;
    uint8_t mapMaskAfter = 0;
  };
  static Recorded* recorded;
};

PlasmaRun::Recorded* PlasmaRun::recorded = nullptr;

TEST_F(PlasmaRun, SetsUpFourHundredLinesAClearedTopAndItsSinesBeforeTheFirstFrame) {
  const Recorded& r = *recorded;
  EXPECT_EQ(r.maxScan, 0);
  EXPECT_EQ(r.start, 0);
  EXPECT_EQ(r.mapMask, 0x0F);
  EXPECT_EQ(r.sine[0], 128);
  EXPECT_EQ(r.sine[32], 219);
  // The first 16,384 bytes are cleared in all planes; the rest is left as the part found it.
  for (int p = 0; p < 4; ++p) {
    for (int o = 0; o < 65536; ++o) {
      ASSERT_EQ(At(r.firstRetrace, p, o), o < 16384 ? 0 : kMarker) << "plane " << p << " " << o;
    }
  }
}

TEST_F(PlasmaRun, WithoutKeysLastsOneThousandFrames) { EXPECT_EQ(recorded->frameCount, 1000u); }

struct FirstFrameCase {
  int variant;
  int offset;
  std::array<uint8_t, 8> bytes;
};

TEST_F(PlasmaRun, FirstFrameOfEachVariantWritesItsKnownBytes) {
  const FirstFrameCase cases[] = {
      {1, 4805, {187, 190, 190, 193, 196, 199, 203, 206}},
      {1, 26245, {51, 54, 57, 60, 64, 67, 70, 73}},
      {2, 4805, {201, 204, 204, 207, 210, 213, 217, 220}},
      {3, 4805, {76, 75, 73, 72, 71, 70, 69, 68}},
      // Row 5 of variant 4: u = 254, w = 228, the carry from column 2 on.
      {4, 4805, {187, 187, 187, 188, 188, 188, 190, 191}},
  };
  for (const FirstFrameCase& c : cases) {
    const Planes& planes = recorded->frames.at(DrawnBy(c.variant, 1));
    for (int p = 0; p < 4; ++p) {
      std::array<uint8_t, 8> actual{};
      for (int i = 0; i < 8; ++i) actual[static_cast<size_t>(i)] = At(planes, p, c.offset + i);
      EXPECT_EQ(actual, c.bytes) << "variant " << c.variant << " at " << c.offset << " plane " << p;
    }
  }
  // Without the carry the same bytes of variant 4 would read otherwise.
  const std::array<uint8_t, 8> withoutCarry = {187, 187, 185, 185, 185, 186, 188, 188};
  std::array<uint8_t, 8> actual{};
  for (int i = 0; i < 8; ++i) {
    actual[static_cast<size_t>(i)] = At(recorded->frames.at(DrawnBy(4, 1)), 0, 4805 + i);
  }
  EXPECT_NE(actual, withoutCarry);
}

TEST_F(PlasmaRun, EveryWindowByteFollowsItsVariantsFormulaInAllPlanes) {
  // Frame 210 has the phases past their wrap: a = 4, b = 44.
  for (int variant = 1; variant <= 4; ++variant) {
    for (const int frame : {1, 210}) {
      const Planes& planes = recorded->frames.at(DrawnBy(variant, frame));
      const int a = (50 + frame) & 255;
      const int b = (90 + frame) & 255;
      for (int r = 5; r <= 139; ++r) {
        for (int c = 0; c < 70; ++c) {
          const uint8_t expected = test::PlasmaReferenceByte(variant, a, b, r, c);
          for (int p = 0; p < 4; ++p) {
            ASSERT_EQ(At(planes, p, WindowOffset(r, c)), expected)
                << "variant " << variant << " frame " << frame << " row " << r << " column " << c
                << " plane " << p;
          }
        }
      }
    }
  }
}

TEST_F(PlasmaRun, TheFrameLoopWritesNothingOutsideTheWindow) {
  // Checked after the last frame was drawn, before the part's end clears the screen: the odd
  // memory rows 61 to 327 between the window's rows, and all else, keep their markers.
  const Planes& last = recorded->lastFrame;
  ASSERT_FALSE(last.empty());
  for (int p = 0; p < 4; ++p) {
    for (int o = 0; o < 65536; ++o) {
      if (InWindow(static_cast<uint16_t>(o))) continue;
      ASSERT_EQ(At(last, p, o), kMarker) << "plane " << p << " offset " << o;
    }
  }
  // And the last frame drawn is variant 4's 250th.
  EXPECT_EQ(At(last, 2, WindowOffset(72, 33)),
            test::PlasmaReferenceByte(4, (50 + 250) & 255, (90 + 250) & 255, 72, 33));
}

TEST_F(PlasmaRun, EndsWithTheScreenInColourZeroAndNoSplit) {
  const Recorded& r = *recorded;
  for (int p = 0; p < 4; ++p) {
    for (int o = 0; o < 65536; ++o) {
      ASSERT_EQ(At(r.after, p, o), o < 64000 ? 0 : kMarker) << "plane " << p << " offset " << o;
    }
  }
  EXPECT_EQ(r.maxScanAfter, 0);
  EXPECT_EQ(r.lineCompareAfter, 400);
  EXPECT_EQ(r.graphicsModeAfter & 3, 0);
  EXPECT_EQ(r.bitMaskAfter, 0xFF);
  EXPECT_EQ(r.mapMaskAfter, 0x0F);
}

TEST(PlasmaKeys, AKeyWaitingAtTheStartIsDiscarded) {
  PlasmaMachine m;
  m.machine.keyboard.Push({0x39, ' '});
  m.machine.keyboard.Push({0x48, 0});  // up: two codes
  PlasmaPart();
  EXPECT_EQ(m.machine.Frame(), 1000u);
  EXPECT_TRUE(m.machine.keyboard.Empty());
}

TEST(PlasmaKeys, EachKeyEndsOneVariantAndTheLastIsLeftWaiting) {
  struct Case {
    std::vector<uint64_t> keyFrames;  // retraces in which a key arrives
    uint64_t frames;                  // the part's length
    bool leftWaiting;
  };
  const Case cases[] = {
      // A key waiting when a variant's first frame is drawn ends it after that frame.
      {{1, 2, 3, 4}, 4, true},
      {{1, 252}, 1 + 250 + 1 + 250, false},
      // A key in the fade-in, one while the palette stands, one in the fade-out, one last.
      {{30, 30 + 120, 30 + 120 + 200, 30 + 120 + 200 + 249}, 30 + 120 + 200 + 249, true},
      // Two keys in one frame end one variant; the second is discarded with the first.
      {{10, 10}, 10 + 750, false},
  };
  for (const Case& c : cases) {
    PlasmaMachine m;
    m.host.onRetrace = [&](pc::Machine& machine) {
      for (const uint64_t k : c.keyFrames) {
        if (machine.Frame() == k) machine.keyboard.Push({0x39, ' '});
      }
    };
    PlasmaPart();
    EXPECT_EQ(m.machine.Frame(), c.frames) << c.keyFrames.front();
    EXPECT_EQ(!m.machine.keyboard.Empty(), c.leftWaiting) << c.keyFrames.front();
  }
}

}  // namespace
