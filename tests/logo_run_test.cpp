#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <regex>

#include "tests/pcx_fixture.h"
#include "tests/support/capture_run.h"
#include "vga/pcx.h"

namespace {

constexpr std::array<uint16_t, 21> kDropStarts = {15520, 14480, 13360, 12320, 11280, 10320, 9280,
                                                  8320,  7360,  6480,  5600,  4800,  4080,  3360,
                                                  2640,  2080,  1520,  1040,  640,   240,   0};

// One run of the show without keys, the logo as korvid.exe holds it, and the frame of the logo
// drop's first retrace, found by the drop's first start address.
class LogoRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run = new test::CaptureResult(test::RunCapture(Args({})));
    const auto exe = test::ReadFileBytes(std::filesystem::path(KORVID_BIN_DIR) / "korvid.exe");
    ASSERT_GE(exe.size(), LogoBytes);
    const uint8_t* region = exe.data() + exe.size() - LogoBytes;
    palette = new std::vector<uint8_t>(region + LogoBytes - 768, region + LogoBytes);
    for (auto& v : *palette) v = static_cast<uint8_t>(v >> 2);
    const auto decoded = test::DecodePcx(region, LogoBytes, 320, 200);
    ASSERT_TRUE(decoded.has_value());
    logo = new std::vector<uint8_t>(decoded->pixels);
    for (const auto& row : run->trace) {
      if (row.start == kDropStarts[0]) {
        first = row.frame - 1;
        break;
      }
    }
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(run->dir);
    delete run;
    delete palette;
    delete logo;
  }

  void SetUp() override {
    ASSERT_EQ(run->exitCode, 0) << run->out << run->err;
    ASSERT_GT(first, 0u) << "the logo drop never ran";
  }

  // Every run starts at the same time of day, so that the dot cloud's stars fall alike.
  static std::vector<std::string> Args(std::vector<std::string> args) {
    args.insert(args.end(), {"--time-of-day", "21:30:00.00"});
    return args;
  }

  static std::string DacCrc(bool fromWhite, int level) {
    std::vector<uint8_t> dac(*palette);
    for (auto& v : dac) {
      v = static_cast<uint8_t>(fromWhite ? 63 - ((63 - v) * level >> 6) : v * level >> 6);
    }
    return test::Crc32Hex(dac.data(), dac.size());
  }

  // The picture with `visible` of the logo's rows at the top of the screen and the blank page
  // below them, each memory row on two scan lines.
  static std::string PictureCrc(int visible) {
    std::vector<uint8_t> picture(320 * 400, 0);
    for (int line = 0; line < 400; ++line) {
      const int row = 200 - visible + line / 2;
      if (row >= 200) continue;
      std::copy_n(logo->begin() + 320 * row, 320, picture.begin() + 320 * line);
    }
    return test::Crc32Hex(picture.data(), picture.size());
  }

  static const test::TraceRow& At(uint64_t offset) { return run->Frame(first + offset); }

  static test::CaptureResult* run;
  static std::vector<uint8_t>* palette;
  static std::vector<uint8_t>* logo;
  static uint64_t first;
};

test::CaptureResult* LogoRun::run = nullptr;
std::vector<uint8_t>* LogoRun::palette = nullptr;
std::vector<uint8_t>* LogoRun::logo = nullptr;
uint64_t LogoRun::first = 0;

TEST_F(LogoRun, TheLogoDropsInTwentyOneFramesAlongTheSineSteps) {
  // The part's first retrace shows the blank page with the palette already at full strength;
  // each following frame shows the start address of one step, and the logo's bottom rows.
  EXPECT_EQ(At(0).start, 16000u);
  EXPECT_EQ(At(0).dacCrc, DacCrc(false, 64));
  EXPECT_EQ(At(0).pictureCrc, PictureCrc(0));
  for (size_t j = 0; j < kDropStarts.size(); ++j) {
    EXPECT_EQ(At(1 + j).start, kDropStarts[j]) << "step " << j;
    EXPECT_EQ(At(1 + j).pictureCrc, PictureCrc(200 - kDropStarts[j] / 80)) << "step " << j;
  }
}

TEST_F(LogoRun, TheWholeLogoStandsAtStartAddressZeroForTheHold) {
  // The last step's frame and the 301 of the hold show the whole logo at full strength, and so
  // does the fade's first frame, whose upload comes after its retrace.
  for (uint64_t n = 21; n <= 322; ++n) {
    ASSERT_EQ(At(n).start, 0u) << n;
    ASSERT_EQ(At(n).dacCrc, DacCrc(false, 64)) << n;
    ASSERT_EQ(At(n).pictureCrc, PictureCrc(200)) << n;
  }
  EXPECT_NE(At(323).dacCrc, DacCrc(false, 64));
}

TEST_F(LogoRun, TheFadeRunsFromLevelSixtyThreeToWhiteTwoFramesALevel) {
  for (int j = 0; j < 128; ++j) {
    ASSERT_EQ(At(323 + static_cast<uint64_t>(j)).dacCrc, DacCrc(true, 63 - j / 2)) << "fade " << j;
    ASSERT_EQ(At(323 + static_cast<uint64_t>(j)).start, 0u);
  }
  const std::vector<uint8_t> white(768, 63);
  const std::string whiteCrc = test::Crc32Hex(white.data(), white.size());
  for (uint64_t n = 447; n <= 450; ++n) EXPECT_EQ(At(n).dacCrc, whiteCrc) << n;
  EXPECT_NE(At(446).dacCrc, whiteCrc);
}

TEST_F(LogoRun, ThePartLastsFourHundredFiftyFramesBeforeThePause) {
  // The plasma's 400-line screen is the first thing after the part and the pause of 201 frames.
  uint64_t plasma = 0;
  for (uint64_t n = first; n <= run->trace.size(); ++n) {
    if (run->Frame(n).maxScan == 0) {
      plasma = n;
      break;
    }
  }
  EXPECT_EQ(plasma, first + 450 + 201);
  for (uint64_t n = first + 447; n < plasma; ++n) {
    ASSERT_EQ(run->Frame(n).dacCrc, At(447).dacCrc) << n;
    ASSERT_EQ(run->Frame(n).pictureCrc, At(447).pictureCrc) << n;
  }
}

TEST_F(LogoRun, KeysDuringThePartChangeNothing) {
  std::vector<std::string> args;
  for (const uint64_t n : {first + 3, first + 150, first + 440}) {
    args.push_back("--key");
    args.push_back(std::to_string(n));
  }
  const auto keyed = test::RunCapture(Args(args));
  std::filesystem::remove_all(keyed.dir);
  EXPECT_EQ(keyed.exitCode, 0);
  ASSERT_EQ(keyed.trace.size(), run->trace.size());
  for (size_t i = 0; i < keyed.trace.size(); ++i) {
    const auto& a = keyed.trace[i];
    const auto& b = run->trace[i];
    ASSERT_TRUE(a.start == b.start && a.maxScan == b.maxScan && a.dacCrc == b.dacCrc &&
                a.pictureCrc == b.pictureCrc)
        << "frame " << a.frame;
  }
}

TEST(LogoRunElsewhere, StartedInAFolderWithoutKorvidExeTheShowStopsWithErrorTwo) {
  const auto dir = test::MakeRunFolder();
  std::filesystem::remove(dir / "korvid.exe");
  const auto result = test::RunCapture({}, "0\n", dir);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(std::regex_search(result.out,
                                std::regex("Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$")))
      << result.out;
}

}  // namespace
