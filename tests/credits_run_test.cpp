#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/capture_run.h"
#include "tests/text_sheet_fixture.h"

namespace {

using test::CaptureResult;
using test::RunCapture;

// The credits' first frame: where the last stretch of frames showing from video row 48 (start
// address 3840) begins.
uint64_t CreditsStart(const CaptureResult& run) {
  uint64_t n = run.trace.size();
  while (n > 1 && run.Frame(n).start != 3840) --n;
  while (n > 1 && run.Frame(n - 1).start == 3840) --n;
  return n;
}

// The first video row shown in credits frame k. A start address written after a frame's retrace
// shows from the next frame on: the first frame still has the one set before the scroll, so
// row 48 stands for three frames and frame 1,433 shows row 763 (the 764 of its own write is
// never shown before the show ends).
unsigned ShownRow(uint64_t k) { return k == 1 ? 48 : static_cast<unsigned>((k - 2) / 2 + 48); }

constexpr const char* kTimeOfDay = "12:34:56.78";

std::string BlankPictureCrc() {
  const std::vector<uint8_t> zeros(320 * 400, 0);
  return test::Crc32Hex(zeros.data(), zeros.size());
}

class CreditsRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run = new CaptureResult(RunCapture({"--time-of-day", kTimeOfDay}));
    start = CreditsStart(*run);
  }
  static void TearDownTestSuite() { delete run; }

  static CaptureResult* run;
  static uint64_t start;
};

CaptureResult* CreditsRun::run = nullptr;
uint64_t CreditsRun::start = 0;

TEST_F(CreditsRun, ScrollOneRowEverySecondFrameForFourteenThirtyThreeFramesToTheEnd) {
  ASSERT_EQ(run->exitCode, 0) << run->err;
  ASSERT_EQ(run->trace.size() - start + 1, 1433u);
  for (uint64_t k = 1; k <= 1433; ++k) {
    const auto& row = run->Frame(start + k - 1);
    ASSERT_EQ(row.start, ShownRow(k) * 80) << "credits frame " << k;
    ASSERT_EQ(row.chain4, 0);
    ASSERT_EQ(row.maxScan, 1u);
    if (k > 1 && ShownRow(k) == ShownRow(k - 1)) {
      ASSERT_EQ(row.pictureCrc, run->Frame(start + k - 2).pictureCrc) << k;
    }
  }
  EXPECT_EQ(run->Frame(start + 2).start, 3840u);
  EXPECT_EQ(run->Frame(start + 3).start, 3920u);
  EXPECT_EQ(run->Frame(start + 1432).start, 763u * 80);
}

TEST_F(CreditsRun, TheSheetsOwnPaletteShowsAtFullStrengthThroughout) {
  auto palette = test::SheetPaletteOf(test::ReadFileBytes(run->dir / "korvid.exe"));
  const std::string full = test::Crc32Hex(palette.data(), palette.size());
  for (uint64_t f = start; f <= run->trace.size(); ++f) ASSERT_EQ(run->Frame(f).dacCrc, full) << f;
  // The ink is blue-grey, from light to dark.
  const uint8_t ink[6][3] = {{53, 53, 63}, {47, 47, 63}, {41, 41, 63},
                             {36, 36, 63}, {26, 26, 47}, {17, 17, 31}};
  for (int i = 0; i < 6; ++i) {
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(palette[static_cast<size_t>(3 * (16 + i) + c)], ink[i][c]);
  }
}

TEST_F(CreditsRun, TheScreenIsBlankBeforeTheTextComesAndAfterItHasPassedAndWrapped) {
  const std::string blank = BlankPictureCrc();
  EXPECT_EQ(run->Frame(start).pictureCrc, blank);
  EXPECT_EQ(run->Frame(start + 1).pictureCrc, blank);
  EXPECT_NE(run->Frame(start + 200).pictureCrc, blank);
  // Line 29, the last with letters, has left the top by credits frame 1356 (row 725 shown
  // first); the display has wrapped past the end of video memory since frame 1146 (row 620) and
  // shows the cleared rows from offset 0 below the text.
  for (uint64_t k = 1356; k <= 1433; ++k) {
    ASSERT_EQ(run->Frame(start + k - 1).pictureCrc, blank) << "credits frame " << k;
  }
  EXPECT_EQ(ShownRow(1356), 725u);
  EXPECT_EQ(ShownRow(1146), 620u);
  EXPECT_NE(run->Frame(start + 1299).pictureCrc, blank);
}

TEST_F(CreditsRun, MemoryHoldsOnlyTheLinesFromRowTwoFortyEightOnwards) {
  const uint64_t frame = start + 700;
  const auto dumped =
      RunCapture({"--time-of-day", kTimeOfDay, "--dump", std::to_string(frame) + ":credits.bin"});
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  const auto dump = test::ReadFileBytes(dumped.dir / "credits.bin");
  ASSERT_EQ(dump.size(), 263975u);
  auto rowBlank = [&](int row) {
    for (int p = 0; p < 4; ++p) {
      for (int b = 0; b < 80; ++b) {
        const int offset = row * 80 + b;
        if (offset < 0xFFFF && test::DumpPlane(dump, p, offset) != 0) return false;
      }
    }
    return true;
  };
  // The sheet is cleared with the rows up to the first shown; nothing below the last line.
  for (int row = 0; row < 248; ++row) ASSERT_TRUE(rowBlank(row)) << row;
  for (int row = 808; row <= 819; ++row) ASSERT_TRUE(rowBlank(row)) << row;
  // Lines with letters and blank lines as they fall, at rows 248 + 16 i.
  for (int i = 0; i < 35; ++i) {
    const bool letters = i <= 2 || i == 7 || i == 9 || i == 10 || i == 12 || i == 13 || i == 15 ||
                         i == 16 || (i >= 24 && i <= 29);
    bool blank = true;
    for (int r = 0; r < 16; ++r) blank = blank && rowBlank(248 + 16 * i + r);
    EXPECT_EQ(blank, !letters) << "line " << i;
  }
}

TEST_F(CreditsRun, WithoutKeysTheWholeShowLastsSixThousandSevenHundredThirtyNineFrames) {
  EXPECT_EQ(run->exitCode, 0) << run->err;
  EXPECT_EQ(run->trace.size(), 6739u);
}

TEST_F(CreditsRun, AKeyStopsTheScrollWhereItIsAndTheShowEnds) {
  for (const uint64_t k : {1u, 601u, 1432u}) {
    const auto keyed =
        RunCapture({"--time-of-day", kTimeOfDay, "--key", std::to_string(start + k - 1)});
    ASSERT_EQ(keyed.exitCode, 0) << keyed.err;
    ASSERT_EQ(keyed.trace.size(), start + k - 1) << "key in credits frame " << k;
    EXPECT_EQ(keyed.trace.back().start, ShownRow(k) * 80);
    EXPECT_EQ(keyed.trace.back().pictureCrc, run->Frame(start + k - 1).pictureCrc);
  }
}

}  // namespace
