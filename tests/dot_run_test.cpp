#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "data/grid_palette.h"
#include "tests/support/capture_run.h"

namespace {

using test::CaptureResult;
using test::RunCapture;

const std::string kTime = "12:00:00.00";
const std::string kOtherTime = "12:34:56.78";

// The working palette of each dot effect, as it stands when the effect uploads it.
std::array<uint8_t, 768> GridColours() {
  std::array<uint8_t, 768> palette{};
  std::copy(GridPalette.begin(), GridPalette.end(), palette.begin());
  return palette;
}

// Black below 64, a red ramp above; the grid's colours from 128 on are kept.
std::array<uint8_t, 768> ScrollerColours() {
  std::array<uint8_t, 768> palette = GridColours();
  for (int i = 0; i < 64; ++i) {
    const auto at = static_cast<size_t>(3 * i);
    palette[at] = palette[at + 1] = palette[at + 2] = 0;
    palette[192 + at] = static_cast<uint8_t>((i + 20) % 63);
    palette[192 + at + 1] = palette[192 + at + 2] = 0;
  }
  return palette;
}

// A grey ramp below 64 over the scroller's colours.
std::array<uint8_t, 768> CloudColours() {
  std::array<uint8_t, 768> palette = ScrollerColours();
  for (int i = 0; i < 64; ++i) {
    const auto at = static_cast<size_t>(3 * i);
    palette[at] = palette[at + 1] = palette[at + 2] = static_cast<uint8_t>(i);
  }
  return palette;
}

std::string DacCrc(const std::array<uint8_t, 768>& palette, int level) {
  std::array<uint8_t, 768> dac{};
  for (size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<uint8_t>((palette[i] * level) >> 6);
  return test::Crc32Hex(dac.data(), dac.size());
}

// The level each part uploads in its frame j; -1 where it uploads none.
int GridUpload(int j) { return j < 64 ? j : j > 686 ? 750 - j : -1; }
int CloudUpload(int j) { return j < 65 ? j : j > 1050 ? 1114 - j : -1; }

// Where the dot effects lie in a run: the first frame of each, and the first frame after them.
struct DotFrames {
  uint64_t grid = 0;
  uint64_t scroller = 0;
  uint64_t cloud = 0;
  uint64_t end = 0;
  uint64_t GridLength() const { return scroller - grid; }
  uint64_t ScrollerLength() const { return cloud - scroller; }
  uint64_t CloudLength() const { return end - cloud; }
};

// The grid begins the chained frames; the scroller uploads its palette before its first frame;
// the cloud uploads level 0 in its first frame; the credits unchain the display again.
DotFrames Locate(const CaptureResult& run) {
  DotFrames at;
  const std::string scrollerDac = DacCrc(ScrollerColours(), 64);
  const uint64_t last = run.trace.size();
  uint64_t f = 1;
  while (f <= last && run.Frame(f).chain4 == 0) ++f;
  at.grid = f;
  while (f <= last && run.Frame(f).dacCrc != scrollerDac) ++f;
  at.scroller = f;
  while (f <= last && run.Frame(f).dacCrc == scrollerDac) ++f;
  at.cloud = f - 1;
  while (f <= last && run.Frame(f).chain4 == 1) ++f;
  at.end = f;
  return at;
}

std::vector<std::string> Args(const std::string& time, const std::vector<uint64_t>& keys) {
  std::vector<std::string> args = {"--time-of-day", time};
  for (const uint64_t k : keys) {
    args.push_back("--key");
    args.push_back(std::to_string(k));
  }
  return args;
}

class DotRun : public ::testing::Test {
 protected:
  struct Runs {
    CaptureResult plain;
    DotFrames at;
    CaptureResult otherTime;
    CaptureResult keys;   // waiting before the grid, in its frame 10, at the scroller's last
                          // frame, in the cloud's frame 100
    CaptureResult keys2;  // in the grid's last frame, in the scroller's frame 500
  };
  static Runs* runs;

  static void SetUpTestSuite() {
    runs = new Runs;
    runs->plain = RunCapture(Args(kTime, {}));
    runs->at = Locate(runs->plain);
    runs->otherTime = RunCapture(Args(kOtherTime, {}));
    const uint64_t grid = runs->at.grid;
    const uint64_t scroller = grid + 11;
    const uint64_t cloud = scroller + 1040;
    runs->keys = RunCapture(Args(kTime, {grid - 1, grid + 10, scroller + 1039, cloud + 100}));
    runs->keys2 = RunCapture(Args(kTime, {grid + 749, runs->at.scroller + 500}));
  }
  static void TearDownTestSuite() { delete runs; }
};

DotRun::Runs* DotRun::runs = nullptr;

TEST_F(DotRun, WithoutKeysTheGridScrollerAndCloudLast750And1040And1114Frames) {
  const DotFrames& at = runs->at;
  ASSERT_GT(at.grid, 1u);
  ASSERT_LE(at.grid, runs->plain.trace.size());
  EXPECT_EQ(at.GridLength(), 750u);
  EXPECT_EQ(at.ScrollerLength(), 1040u);
  EXPECT_EQ(at.CloudLength(), 1114u);
  for (uint64_t f = at.grid; f < at.end; ++f) {
    ASSERT_EQ(runs->plain.Frame(f).chain4, 1) << f;
    ASSERT_EQ(runs->plain.Frame(f).start, 0u) << f;
  }
}

TEST_F(DotRun, UploadsComeInTheFramesOfTheirFades) {
  const CaptureResult& run = runs->plain;
  const DotFrames& at = runs->at;
  ASSERT_EQ(at.GridLength(), 750u);
  ASSERT_EQ(at.CloudLength(), 1114u);
  // Frame n shows what the frames before it uploaded; the grid set up at level 0.
  int level = 0;
  EXPECT_EQ(run.Frame(at.grid).dacCrc, DacCrc(GridColours(), 0));
  for (int j = 0; j < 749; ++j) {
    if (GridUpload(j) >= 0) level = GridUpload(j);
    ASSERT_EQ(run.Frame(at.grid + 1 + static_cast<uint64_t>(j)).dacCrc,
              DacCrc(GridColours(), level))
        << "grid frame " << j;
  }
  EXPECT_EQ(level, 2);
  // The scroller shows its palette at full level from its first frame to the cloud's.
  for (uint64_t f = at.scroller; f <= at.cloud; ++f) {
    ASSERT_EQ(run.Frame(f).dacCrc, DacCrc(ScrollerColours(), 64)) << f;
  }
  for (int j = 0; j < 1113; ++j) {
    if (CloudUpload(j) >= 0) level = CloudUpload(j);
    ASSERT_EQ(run.Frame(at.cloud + 1 + static_cast<uint64_t>(j)).dacCrc,
              DacCrc(CloudColours(), level))
        << "cloud frame " << j;
  }
  EXPECT_EQ(level, 2);
}

TEST_F(DotRun, AKeyEndsAPartAfterItsFrameAndAWaitingKeyIsDiscarded) {
  struct Case {
    const char* what;
    const CaptureResult* run;
    uint64_t grid, scroller, cloud;
  };
  const Case cases[] = {
      {"keys before the grid, in its frame 10, at the scroller's end, in the cloud's frame 100",
       &runs->keys, 11, 1040, 101},
      {"keys in the grid's last frame, in the scroller's frame 500", &runs->keys2, 750, 501, 1114},
  };
  for (const Case& c : cases) {
    const DotFrames at = Locate(*c.run);
    EXPECT_EQ(at.grid, runs->at.grid) << c.what;
    EXPECT_EQ(at.GridLength(), c.grid) << c.what;
    EXPECT_EQ(at.ScrollerLength(), c.scroller) << c.what;
    EXPECT_EQ(at.CloudLength(), c.cloud) << c.what;
  }
  // The cloud ended by a key in its frame 100 stands at full level, with no fade-out.
  const DotFrames at = Locate(runs->keys);
  EXPECT_EQ(runs->keys.Frame(at.end - 1).dacCrc, DacCrc(CloudColours(), 64));
}

TEST_F(DotRun, AnotherTimeOfDayChangesOnlyTheCloudsPictures) {
  const CaptureResult& a = runs->plain;
  const CaptureResult& b = runs->otherTime;
  const DotFrames& at = runs->at;
  ASSERT_EQ(a.trace.size(), b.trace.size());
  ASSERT_EQ(at.CloudLength(), 1114u);
  for (uint64_t f = 1; f <= a.trace.size(); ++f) {
    const test::TraceRow& x = a.Frame(f);
    const test::TraceRow& y = b.Frame(f);
    ASSERT_EQ(x.chain4, y.chain4) << f;
    ASSERT_EQ(x.start, y.start) << f;
    ASSERT_EQ(x.lineCompare, y.lineCompare) << f;
    ASSERT_EQ(x.maxScan, y.maxScan) << f;
    ASSERT_EQ(x.dacCrc, y.dacCrc) << f;
    // The cloud's first row shows the screen it cleared; its dots show from the next row on.
    const bool cloudPicture = f > at.cloud && f < at.end;
    if (cloudPicture) {
      ASSERT_NE(x.pictureCrc, y.pictureCrc) << f;
    } else {
      ASSERT_EQ(x.pictureCrc, y.pictureCrc) << f;
    }
  }
}

}  // namespace
