#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "plasma/plasma.h"
#include "tests/support/capture_run.h"
#include "tests/support/plasma_reference.h"
#include "vga/palette.h"

namespace {

using test::CaptureResult;
using test::RunCapture;

// The fade level a variant's frame j shows: in from white, standing, out to white.
int Level(int j) {
  if (j <= 64) return j;
  if (j >= 186) return 250 - j;
  return 64;
}

// The DAC of a variant at a fade level, from white.
std::string DacCrc(int variant, int level) {
  SetPlasmaPalette(static_cast<uint8_t>(variant));
  std::array<uint8_t, 768> dac{};
  for (size_t i = 0; i < dac.size(); ++i) {
    dac[i] = static_cast<uint8_t>(63 - (((63 - PaletteBuffer[i]) * level) >> 6));
  }
  return test::Crc32Hex(dac.data(), dac.size());
}

std::string AllWhiteCrc() {
  std::array<uint8_t, 768> dac{};
  dac.fill(63);
  return test::Crc32Hex(dac.data(), dac.size());
}

// The picture of a plasma frame: colour 0 but for the window on scan lines 60, 62, ..., 328,
// pixels 20 to 299, each byte of a window row four pixels wide.
std::string PictureCrc(int variant, int frame) {
  BuildPlasmaSine();
  std::vector<uint8_t> picture(320 * 400, 0);
  for (int r = 5; r <= 139; ++r) {
    for (int x = 20; x < 300; ++x) {
      picture[static_cast<size_t>((2 * r + 50) * 320 + x)] =
          test::PlasmaReferenceByte(variant, 50 + frame, 90 + frame, r, (x - 20) / 4);
    }
  }
  return test::Crc32Hex(picture.data(), picture.size());
}

// The plasma's first frame: the first unchained frame of 400 single scan lines, before which
// the part set its screen up without waiting.
uint64_t PlasmaStart(const CaptureResult& run) {
  const auto it = std::find_if(run.trace.begin(), run.trace.end(), [](const test::TraceRow& row) {
    return row.chain4 == 0 && row.maxScan == 0;
  });
  return it == run.trace.end() ? 0 : static_cast<uint64_t>(it - run.trace.begin()) + 1;
}

// The first frame after the part: its end moves the split line to 400.
uint64_t PlasmaEnd(const CaptureResult& run, uint64_t start) {
  for (uint64_t f = start; f <= run.trace.size(); ++f) {
    if (run.Frame(f).lineCompare == 400) return f;
  }
  return 0;
}

// Keys that cut the variants to these lengths, as frames of a run whose plasma starts at
// `start`: the key of a variant arrives in the retrace before its last frame is drawn.
std::vector<std::string> KeysFor(uint64_t start, const std::array<int, 4>& lengths) {
  std::vector<std::string> args;
  uint64_t first = start;
  for (const int n : lengths) {
    if (n < 250) args.insert(args.end(), {"--key", std::to_string(first + n - 1)});
    first += static_cast<uint64_t>(n);
  }
  return args;
}

// Frame by frame: each variant's palette at its fade level, the screen on 400 single lines
// from address 0, a new picture every frame, and after the part the screen in colour 0.
void ExpectVariants(const CaptureResult& run, uint64_t start, const std::array<int, 4>& lengths) {
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const uint64_t end = PlasmaEnd(run, start);
  ASSERT_EQ(end, start + static_cast<uint64_t>(std::accumulate(lengths.begin(), lengths.end(), 0)));
  uint64_t first = start;
  for (int v = 1; v <= 4; ++v) {
    const int n = lengths[static_cast<size_t>(v - 1)];
    // The variant's frame j is on screen from the retrace after it was drawn.
    for (int j = 1; j <= n; ++j) {
      const uint64_t f = first + static_cast<uint64_t>(j);
      EXPECT_EQ(run.Frame(f).dacCrc, DacCrc(v, Level(j))) << "variant " << v << " frame " << j;
    }
    first += static_cast<uint64_t>(n);
  }
  for (uint64_t f = start; f < end; ++f) {
    EXPECT_EQ(run.Frame(f).maxScan, 0u) << f;
    EXPECT_EQ(run.Frame(f).start, 0u) << f;
    EXPECT_EQ(run.Frame(f).chain4, 0) << f;
    EXPECT_NE(run.Frame(f + 1).pictureCrc, run.Frame(f).pictureCrc) << f;
  }
  const std::vector<uint8_t> zeros(320 * 400, 0);
  EXPECT_EQ(run.Frame(end).pictureCrc, test::Crc32Hex(zeros.data(), zeros.size()));
  EXPECT_EQ(run.Frame(end).dacCrc, DacCrc(4, Level(lengths[3])));
}

class PlasmaShow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run = new CaptureResult(RunCapture({}));
    start = PlasmaStart(*run);
  }
  static void TearDownTestSuite() { delete run; }

  static CaptureResult* run;
  static uint64_t start;
};

CaptureResult* PlasmaShow::run = nullptr;
uint64_t PlasmaShow::start = 0;

TEST_F(PlasmaShow, WithoutKeysEachVariantFadesInAndOutOverTwoHundredAndFiftyFrames) {
  ASSERT_GT(start, 0u);
  ExpectVariants(*run, start, {250, 250, 250, 250});
  // Levels 0 and 1 are all white: each variant's first frame and last two.
  for (uint64_t v = 0; v < 4; ++v) {
    for (const uint64_t j : {uint64_t{1}, uint64_t{249}, uint64_t{250}}) {
      EXPECT_EQ(run->Frame(start + 250 * v + j).dacCrc, AllWhiteCrc()) << v + 1 << " " << j;
    }
  }
}

TEST_F(PlasmaShow, TheWindowIsInterlacedAndCentredOnTheScreen) {
  struct Shown {
    int variant;
    int frame;
  };
  // Variant 4's 250th frame never shows: the part's end clears the screen before the next
  // retrace.
  for (const Shown s : {Shown{1, 1}, Shown{1, 100}, Shown{2, 1}, Shown{3, 1}, Shown{3, 210},
                        Shown{4, 1}, Shown{4, 249}}) {
    const uint64_t f =
        start + 250 * static_cast<uint64_t>(s.variant - 1) + static_cast<uint64_t>(s.frame);
    EXPECT_EQ(run->Frame(f).pictureCrc, PictureCrc(s.variant, s.frame))
        << "variant " << s.variant << " frame " << s.frame;
  }
}

TEST_F(PlasmaShow, FourKeysEndTheFourVariantsOneByOne) {
  // Keys in variant 1's fade-in, variant 2's standing palette, variant 3's fade-out, and
  // variant 4's next to last frame.
  const std::array<int, 4> lengths = {40, 120, 200, 249};
  ExpectVariants(RunCapture(KeysFor(start, lengths)), start, lengths);
}

TEST_F(PlasmaShow, AKeyWaitingWhenAVariantsFirstFrameIsDrawnEndsItAfterThatFrame) {
  const std::array<int, 4> lengths = {1, 250, 1, 250};
  const auto keyed = RunCapture(KeysFor(start, lengths));
  ExpectVariants(keyed, start, lengths);
  // Cut at level 1, the variant leaves all white.
  EXPECT_EQ(keyed.Frame(start + 1).dacCrc, AllWhiteCrc());
  EXPECT_EQ(keyed.Frame(start + 252).dacCrc, AllWhiteCrc());
}

TEST_F(PlasmaShow, AKeyPressedInThePauseIsDiscardedAtTheStart) {
  for (const uint64_t pause : {start - 150, start - 1}) {
    const auto keyed = RunCapture({"--key", std::to_string(pause)});
    const uint64_t end = PlasmaEnd(*run, start);
    ASSERT_EQ(PlasmaEnd(keyed, start), end) << pause;
    for (uint64_t f = start; f <= end; ++f) {
      ASSERT_EQ(keyed.Frame(f).dacCrc, run->Frame(f).dacCrc) << f;
      ASSERT_EQ(keyed.Frame(f).pictureCrc, run->Frame(f).pictureCrc) << f;
    }
  }
}

}  // namespace
