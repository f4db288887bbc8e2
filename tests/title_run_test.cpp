#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/text_lines.h"
#include "tests/support/capture_run.h"
#include "tests/text_sheet_fixture.h"
#include "textfx/bitmap_font.h"

namespace {

using test::CaptureResult;
using test::RunCapture;

// The dot cloud draws from the time of day: runs compared frame by frame start at one time.
constexpr const char* kTimeOfDay = "12:34:56.78";

// The title is the show's first part: every frame of it shows from video row 48 (start address
// 3840), and the logo drop after it moves the start address away before its first frame.
uint64_t TitleFrames(const CaptureResult& run) {
  uint64_t n = 0;
  while (n < run.trace.size() && run.trace[n].start == 3840) ++n;
  return n;
}

// The level frame k (1 to 229) of a line shows: black for two frames, 64 frames of fade in,
// level 63 for 103 frames, then down to 1.
int LineLevel(int k) {
  if (k <= 2) return 0;
  if (k <= 65) return k - 2;
  if (k <= 167) return 63;
  return 230 - k;
}

class TitleRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run = new CaptureResult(RunCapture({"--time-of-day", kTimeOfDay}));
    exe = new std::vector<uint8_t>(test::ReadFileBytes(run->dir / "korvid.exe"));
  }
  static void TearDownTestSuite() {
    delete run;
    delete exe;
  }

  // The DAC at a level of the sheet's palette with the grey ramp in colours 16 to 22.
  static std::string DacCrc(int level) {
    std::vector<uint8_t> palette = test::SheetPaletteOf(*exe);
    for (int i = 16; i <= 22; ++i) {
      for (int c = 0; c < 3; ++c)
        palette[static_cast<size_t>(3 * i + c)] = static_cast<uint8_t>((22 - i) * 8 + 15);
    }
    for (uint8_t& v : palette) v = static_cast<uint8_t>((v * level) >> 6);
    return test::Crc32Hex(palette.data(), palette.size());
  }

  static CaptureResult* run;
  static std::vector<uint8_t>* exe;
};

CaptureResult* TitleRun::run = nullptr;
std::vector<uint8_t>* TitleRun::exe = nullptr;

TEST_F(TitleRun, ThreeLinesFadeInHoldAndFadeOutInTwoHundredTwentyNineFramesEach) {
  ASSERT_EQ(run->exitCode, 0) << run->err;
  ASSERT_EQ(TitleFrames(*run), 687u);
  for (int line = 0; line < 3; ++line) {
    const uint64_t first = 1 + 229 * static_cast<uint64_t>(line);
    for (int k = 1; k <= 229; ++k) {
      const auto& row = run->Frame(first + static_cast<uint64_t>(k) - 1);
      ASSERT_EQ(row.dacCrc, DacCrc(LineLevel(k))) << "line " << line << " frame " << k;
      ASSERT_EQ(row.chain4, 0);
      ASSERT_EQ(row.maxScan, 1u);
      // Each line is drawn before its first frame and stays as it is.
      ASSERT_EQ(row.pictureCrc, run->Frame(first).pictureCrc) << "line " << line;
    }
  }
  EXPECT_NE(run->Frame(1).pictureCrc, run->Frame(230).pictureCrc);
  EXPECT_NE(run->Frame(230).pictureCrc, run->Frame(459).pictureCrc);
}

TEST_F(TitleRun, EachLineStandsCentredInScreenRowsNinetyTwoToOneHundredSevenInTheSheetsGlyphs) {
  const auto dumped =
      RunCapture({"--dump", "100:1.bin", "--dump", "329:2.bin", "--dump", "558:3.bin"});
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  const char* files[3] = {"1.bin", "2.bin", "3.bin"};
  for (int line = 0; line < 3; ++line) {
    const auto dump = test::ReadFileBytes(dumped.dir / files[line]);
    ASSERT_EQ(dump.size(), 263975u);
    const TextLine& text = TitleLines[line];
    const int x0 = (80 - TextWidth(text)) / 2;
    // Nothing on screen outside the text's rows and columns.
    for (int row = 48; row < 248; ++row) {
      for (int b = 0; b < 80; ++b) {
        const bool inText = row >= 140 && row < 156 && b >= x0 && b < x0 + TextWidth(text);
        if (inText) continue;
        for (int p = 0; p < 4; ++p) {
          ASSERT_EQ(test::DumpPlane(dump, p, row * 80 + b), 0)
              << "line " << line << " row " << row << " byte " << b;
        }
      }
    }
    // Every glyph is its cell of the sheet in rows 0 to 31, as far as the next one leaves it.
    int offset = 0;
    for (int i = 0; i < text.length; ++i) {
      const char c = text.text[i];
      const int advance = (c == 'I' || c == 'f' || c == ' ') ? 2 : 4;
      if (c != ' ') {
        const int cell = c - 65;
        const int shown = i + 1 == text.length ? 4 : advance;
        for (int r = 0; r < 16; ++r) {
          for (int b = 0; b < shown; ++b) {
            for (int p = 0; p < 4; ++p) {
              ASSERT_EQ(test::DumpPlane(dump, p, (140 + r) * 80 + x0 + offset + b),
                        test::DumpPlane(dump, p, (16 * (cell / 20) + r) * 80 + 4 * (cell % 20) + b))
                  << "line " << line << " character " << i;
            }
          }
        }
      }
      offset += advance;
    }
  }
}

TEST_F(TitleRun, AKeyEndsTheTitleOnlyAfterTheFirstOrSecondLineHasFadedOut) {
  struct Case {
    uint64_t keyFrame;
    uint64_t titleFrames;
  };
  for (const Case c : {Case{229, 229}, Case{230, 458}, Case{458, 458}}) {
    const auto keyed = RunCapture({"--key", std::to_string(c.keyFrame)});
    ASSERT_EQ(keyed.exitCode, 0) << keyed.err;
    EXPECT_EQ(TitleFrames(keyed), c.titleFrames) << "key in frame " << c.keyFrame;
    // Only the title is shorter: the key is thrown away before anything else looks at it.
    EXPECT_EQ(keyed.trace.size() + (687 - c.titleFrames), run->trace.size()) << c.keyFrame;
  }
}

TEST_F(TitleRun, AKeyDuringTheThirdLineEndsNothing) {
  const auto keyed = RunCapture({"--time-of-day", kTimeOfDay, "--key", "500"});
  ASSERT_EQ(keyed.exitCode, 0) << keyed.err;
  ASSERT_EQ(keyed.trace.size(), run->trace.size());
  for (uint64_t f = 1; f <= run->trace.size(); ++f) {
    ASSERT_EQ(keyed.Frame(f).dacCrc, run->Frame(f).dacCrc) << f;
    ASSERT_EQ(keyed.Frame(f).pictureCrc, run->Frame(f).pictureCrc) << f;
  }
}

}  // namespace
