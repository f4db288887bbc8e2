#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

#include <sys/wait.h>

#include "pc/rom_font.h"
#include "tests/support/capture_run.h"

namespace {

using test::RunCapture;

TEST(CaptureOptions, UnparseableOptionsGiveUsageAndCodeSixtyFour) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--png"}, {"--png", "x:a.png"}, {"--png", "0:a.png"},
        {"--png", "5"}, {"--dump", "5:"}, {"--key", "5:nokey"}, {"--key", "-3"},
        {"--time-of-day", "25:00:00.00"}, {"--time-of-day", "12:00"}, {"--bogus"},
        {"extra"}}) {
    const auto result = RunCapture(args);
    EXPECT_EQ(result.exitCode, 64) << args[0];
    EXPECT_NE(result.err.find("usage: korvid-capture"), std::string::npos) << args[0];
    EXPECT_TRUE(result.trace.empty()) << "ran although " << args[0];
  }
}

// The driver's colour-0 fade: the 64 frames before the dot grid's first (chained) frame, or the
// last 64 of the run while there is none.
class DriverFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run = new test::CaptureResult(RunCapture({})); }
  static void TearDownTestSuite() { delete run; }

  static uint64_t FadeStart() {
    const auto chained = std::find_if(run->trace.begin(), run->trace.end(),
                                      [](const test::TraceRow& row) { return row.chain4 == 1; });
    return static_cast<uint64_t>(chained - run->trace.begin()) + 1 - 64;
  }

  static test::CaptureResult* run;
};

test::CaptureResult* DriverFrames::run = nullptr;

TEST_F(DriverFrames, TheRunEndsWithExitCodeZero) {
  EXPECT_EQ(run->exitCode, 0) << run->err;
  ASSERT_GE(run->trace.size(), 265u);
  for (size_t i = 0; i < run->trace.size(); ++i) ASSERT_EQ(run->trace[i].frame, i + 1);
}

TEST_F(DriverFrames, ColourZeroFadesFromWhiteToBlackOneStepAFrame) {
  const uint64_t first = FadeStart();
  // The DAC as the fade finds it, from a dump of its first frame.
  const auto dumped = RunCapture({"--dump", std::to_string(first) + ":fade.bin"});
  const auto bytes = test::ReadFileBytes(dumped.dir / "fade.bin");
  ASSERT_EQ(bytes.size(), 263975u);
  std::array<uint8_t, 768> dac{};
  std::copy_n(bytes.begin() + 4 * 65536, 768, dac.begin());
  EXPECT_EQ(test::Crc32Hex(dac.data(), dac.size()), run->Frame(first).dacCrc);
  // Frame k of the fade shows the value set in frame k - 1: 63 in the second, 1 in the last.
  for (uint64_t k = 2; k <= 64; ++k) {
    const auto v = static_cast<uint8_t>(65 - k);
    dac[0] = dac[1] = dac[2] = v;
    EXPECT_EQ(run->Frame(first + k - 1).dacCrc, test::Crc32Hex(dac.data(), dac.size()))
        << "fade frame " << k;
    EXPECT_EQ(run->Frame(first + k - 1).pictureCrc, run->Frame(first).pictureCrc);
  }
}

TEST_F(DriverFrames, ThePauseHoldsTheScreenForTwoHundredAndOneFrames) {
  // The pause ends where the plasma sets its 400-line screen, or where the fade begins.
  auto plasma = std::find_if(run->trace.begin(), run->trace.end(),
                             [](const test::TraceRow& row) { return row.maxScan == 0; });
  const uint64_t end = plasma != run->trace.end()
                           ? static_cast<uint64_t>(plasma - run->trace.begin()) + 1
                           : FadeStart();
  ASSERT_GT(end, 201u);
  for (uint64_t f = end - 201; f < end; ++f) {
    EXPECT_EQ(run->Frame(f).dacCrc, run->Frame(end - 1).dacCrc) << f;
    EXPECT_EQ(run->Frame(f).pictureCrc, run->Frame(end - 1).pictureCrc) << f;
    EXPECT_EQ(run->Frame(f).chain4, 0);
  }
}

TEST_F(DriverFrames, AKeyInTheFadeChangesNothing) {
  const uint64_t first = FadeStart();
  const auto keyed = RunCapture({"--key", std::to_string(first + 10)});
  ASSERT_EQ(keyed.trace.size(), run->trace.size());
  for (uint64_t f = first; f < first + 64; ++f) {
    EXPECT_EQ(keyed.Frame(f).dacCrc, run->Frame(f).dacCrc);
  }
}

TEST(CaptureOutputs, PngAndDumpHoldTheFrameAsTheTraceSaysIt) {
  const auto result = RunCapture({"--png", "3:three.png", "--dump", "3:three.bin",
                                  "--time-of-day", "23:59:59.99"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto dump = test::ReadFileBytes(result.dir / "three.bin");
  ASSERT_EQ(dump.size(), 263975u);
  const uint8_t* dac = dump.data() + 4 * 65536;
  EXPECT_EQ(test::Crc32Hex(dac, 768), result.Frame(3).dacCrc);
  // The font the BIOS reports closes the dump.
  EXPECT_TRUE(std::equal(pc::kRomFont.begin(), pc::kRomFont.end(), dump.end() - 1024));
  // CRTC, Sequencer and Graphics registers sit between the DAC and the font.
  const uint8_t* crtc = dac + 768;
  EXPECT_EQ(crtc[0x13], 0x28);
  EXPECT_EQ(((crtc[0x0C] << 8) | crtc[0x0D]), static_cast<int>(result.Frame(3).start));
  const uint8_t* seq = crtc + 25;
  EXPECT_EQ((seq[4] >> 3) & 1, result.Frame(3).chain4);

  // An indexed PNG of 320 x 400 whose palette is the DAC widened to 8 bits.
  const auto png = test::ReadFileBytes(result.dir / "three.png");
  ASSERT_GT(png.size(), 33u + 12 + 768);
  auto be32 = [&](size_t at) {
    return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
  };
  EXPECT_EQ(be32(16), 320);
  EXPECT_EQ(be32(20), 400);
  EXPECT_EQ(png[24], 8);  // bit depth
  EXPECT_EQ(png[25], 3);  // indexed colour
  ASSERT_EQ(std::string(png.begin() + 37, png.begin() + 41), "PLTE");
  ASSERT_EQ(be32(33), 768);
  for (int i = 0; i < 768; ++i) {
    ASSERT_EQ(png[41 + static_cast<size_t>(i)], (dac[i] << 2) | (dac[i] >> 4)) << i;
  }
}

TEST(CaptureOutputs, AFrameNeverReachedIsReportedAndTurnsSuccessIntoOne) {
  const auto result = RunCapture({"--png", "999999:late.png", "--dump", "2:early.bin"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("999999"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(result.dir / "late.png"));
  EXPECT_TRUE(std::filesystem::exists(result.dir / "early.bin"));
}

TEST(CaptureOutputs, AnOutputThatCannotBeWrittenStopsBeforeTheRun) {
  const auto result = RunCapture({"--trace", "/nonexistent-dir/t.csv"});
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.err.find("/nonexistent-dir/t.csv"), std::string::npos);
}

}  // namespace

// The show's folder is the machine's current directory; the user's own folder keeps the outputs.
TEST(ShowFolder, TheShowIsFoundBesideTheProgramAndOutputsStayWhereTheUserIs) {
  const auto here = test::MakeRunFolder();
  const auto user = here / "elsewhere";
  std::filesystem::create_directory(user);
  const std::string command = "cd '" + user.string() + "' && echo 0 | '" KORVID_BIN_DIR
                              "/korvid-capture' --trace t.csv > out.txt 2> err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto trace = test::ReadFileBytes(user / "t.csv");
  EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 6740);  // the header and every frame
}

TEST(ShowFolder, DirChoosesTheFolderTheShowOpensItsFilesIn) {
  // An empty folder: the program's own file is not there, as DOS would find it.
  const auto empty = test::MakeRunFolder() / "empty";
  std::filesystem::create_directory(empty);
  const auto result = RunCapture({"--dir", empty.string()});
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_NE(result.out.find("Runtime error 002"), std::string::npos) << result.out;

  const auto missing = RunCapture({"--dir", "/no/such/folder"});
  EXPECT_EQ(missing.exitCode, 64);
  EXPECT_NE(missing.err.find("/no/such/folder"), std::string::npos) << missing.err;
  EXPECT_TRUE(missing.trace.empty());
}
