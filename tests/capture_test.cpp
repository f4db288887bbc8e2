/*
 * Runs the korvid-capture program as a user would, through a shell or a forked child, and judges
 * it by its exit code, its text on standard output and standard error, and the files it leaves.
 * Plain cases go through RunCapture, which hands back the parsed trace as well; the DriverFrames
 * tests share one default run, made once for the suite and only read after that. The harder cases
 * are rows of a table: HostileRun prepares a fresh folder, calls RunIn, checks what is common to
 * the rows and then calls the row's own check. Small helpers decide whether a WAV, a trace or a
 * video file is whole, and Names lists a folder so that leftovers show up. Frames are counted from
 * 1 throughout, while trace rows are indexed from 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "host/capture/options.h"
#include "host/capture/video_pipe.h"
#include "host/files/version.h"
#include "pc/rom_font.h"
#include "tests/support/capture_run.h"

namespace {

using test::RunCapture;

TEST(CaptureOptions, UnparseableOptionsGiveUsageAndCodeSixtyFour) {
  // The first element spells out its type because the loop deduces the list's element type from
  // it; the bare braces after it give nothing to deduce from.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--png"},
                                               {"--png", "x:a.png"},
                                               {"--png", "0:a.png"},
                                               {"--png", "5"},
                                               {"--dump", "5:"},
                                               {"--key", "5:nokey"},
                                               {"--key", "-3"},
                                               {"--time-of-day", "25:00:00.00"},
                                               {"--time-of-day", "12:00"},
                                               {"--bogus"},
                                               {"extra"}}) {
    const auto result = RunCapture(args);
    EXPECT_EQ(result.exitCode, 64) << args[0];
    EXPECT_NE(result.err.find("Usage: korvid-capture"), std::string::npos) << args[0];
    // The trace has one row a frame, so an empty one shows that the refusal came before the first
    // frame.
    EXPECT_TRUE(result.trace.empty()) << "ran although " << args[0];
  }
}

// The driver's colour-0 fade: the 64 frames before the dot grid's first (chained) frame, or the
// last 64 of the run while there is none.
class DriverFrames : public ::testing::Test {
 protected:
  // One default run serves the whole suite, since a run covers thousands of frames. The tests must
  // leave it unchanged: they share the same object, and a change would reach whichever test comes
  // next.
  static void SetUpTestSuite() { run = new test::CaptureResult(RunCapture({})); }
  static void TearDownTestSuite() { delete run; }

  // Gives the number, counted from 1, of the first of the 64 frames. If the first chained row has
  // index 264, its frame is 265, and 265 - 64 = 201, so the fade is frames 201 to 264. With no
  // chained row the search ends at the trace's size, and a trace of 265 rows gives 202, the first
  // of its last 64. The arithmetic is unsigned, so the trace needs at least 64 rows.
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
  // Row i must hold frame i + 1 with no gap or repeat. FadeStart and the pause test turn a row's
  // position into a frame number on this rule.
  for (size_t i = 0; i < run->trace.size(); ++i) ASSERT_EQ(run->trace[i].frame, i + 1);
}

TEST_F(DriverFrames, ColourZeroFadesFromWhiteToBlackOneStepAFrame) {
  // The frame number comes from the shared run but the dump from a second one, so this test also
  // rests on two runs with the same input giving the same frames.
  const uint64_t first = FadeStart();
  // The DAC as the fade finds it, from a dump of its first frame.
  const auto dumped = RunCapture({"--dump", std::to_string(first) + ":fade.bin"});
  const auto bytes = test::ReadFileBytes(dumped.dir / "fade.bin");
  // 263975 bytes are 4 * 65536 of video memory, 768 of DAC, 39 of registers and 1024 of font. The
  // exact size makes the fixed offsets below valid.
  ASSERT_EQ(bytes.size(), 263975u);
  std::array<uint8_t, 768> dac{};
  std::copy_n(bytes.begin() + 4 * 65536, 768, dac.begin());
  // Shows that the trace's CRC covers the same 768 bytes in the same order as the dump. The loop
  // depends on it, because it predicts later CRCs by changing this copy.
  EXPECT_EQ(test::Crc32Hex(dac.data(), dac.size()), run->Frame(first).dacCrc);
  // Frame k of the fade shows the value set in frame k - 1: 63 in the second, 1 in the last.
  for (uint64_t k = 2; k <= 64; ++k) {
    // Frame 2 of the fade gives 65 - 2 = 63, the brightest 6-bit level, and frame 64 gives 1.
    // Black itself is set in the last frame and so shows after the loop's range.
    const auto v = static_cast<uint8_t>(65 - k);
    // Red, green and blue of colour 0 change together, and the other 255 colours keep their dumped
    // values. A change to any of those would therefore break the CRC as well.
    dac[0] = dac[1] = dac[2] = v;
    EXPECT_EQ(run->Frame(first + k - 1).dacCrc, test::Crc32Hex(dac.data(), dac.size()))
        << "fade frame " << k;
    // The picture's CRC stays that of the first frame: the fade works through the palette and
    // draws nothing.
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
  // Frame numbers start at 1 and the subtraction below is unsigned. With end = 202 the loop covers
  // frames 1 to 201; a smaller end would ask for frame 0 or wrap round to a huge number.
  ASSERT_GT(end, 201u);
  // Each frame is compared with the last one of the pause, not with its neighbour, so a slow drift
  // could not slip through. The range end - 201 to end - 1 holds exactly 201 frames.
  for (uint64_t f = end - 201; f < end; ++f) {
    EXPECT_EQ(run->Frame(f).dacCrc, run->Frame(end - 1).dacCrc) << f;
    EXPECT_EQ(run->Frame(f).pictureCrc, run->Frame(end - 1).pictureCrc) << f;
    EXPECT_EQ(run->Frame(f).chain4, 0);
  }
}

TEST_F(DriverFrames, AKeyInTheFadeChangesNothing) {
  const uint64_t first = FadeStart();
  // The key falls on the eleventh of the 64 frames, so the comparison has frames both before and
  // after it.
  const auto keyed = RunCapture({"--key", std::to_string(first + 10)});
  // The key must neither shorten nor lengthen the run. Equal lengths also mean that the frame
  // numbers below exist in both traces.
  ASSERT_EQ(keyed.trace.size(), run->trace.size());
  for (uint64_t f = first; f < first + 64; ++f) {
    EXPECT_EQ(keyed.Frame(f).dacCrc, run->Frame(f).dacCrc);
  }
}

// A key's name is taken in any case: Space is space.
TEST_F(DriverFrames, KeyNamesAreTakenInAnyCase) {
  // The clip ends both runs at frame 400, which leaves 340 frames after the key for its effect to
  // show and saves running the rest.
  const auto lower = RunCapture({"--key", "60:space", "--frames", "1-400"});
  const auto mixed = RunCapture({"--key", "60:Space", "--frames", "1-400"});
  ASSERT_EQ(mixed.exitCode, 0) << mixed.err;
  ASSERT_EQ(mixed.trace.size(), lower.trace.size());
  // Two runs that both ignored the key would agree with each other too. Comparing one of them with
  // the run that had no key shows that the key was really taken.
  bool changed = false;
  for (uint64_t f = 1; f <= 400; ++f) {
    EXPECT_EQ(mixed.Frame(f).pictureCrc, lower.Frame(f).pictureCrc) << f;
    changed = changed || mixed.Frame(f).pictureCrc != run->Frame(f).pictureCrc;
  }
  EXPECT_TRUE(changed) << "the key changes the title";
}

TEST(CaptureOutputs, PngAndDumpHoldTheFrameAsTheTraceSaysIt) {
  // Both outputs are taken from the same frame of the same run, so the picture, the dump and the
  // trace row can be checked against one another. The time of day is the last hundredth before
  // midnight, the upper end of its range.
  const auto result =
      RunCapture({"--png", "3:three.png", "--dump", "3:three.bin", "--time-of-day", "23:59:59.99"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto dump = test::ReadFileBytes(result.dir / "three.bin");
  ASSERT_EQ(dump.size(), 263975u);
  // The four 64 KiB planes come first, so the DAC starts at byte 262144.
  const uint8_t* dac = dump.data() + 4 * 65536;
  EXPECT_EQ(test::Crc32Hex(dac, 768), result.Frame(3).dacCrc);
  // The font the BIOS reports closes the dump.
  EXPECT_TRUE(std::equal(pc::kRomFont.begin(), pc::kRomFont.end(), dump.end() - 1024));
  // CRTC, Sequencer and Graphics registers sit between the DAC and the font.
  const uint8_t* crtc = dac + 768;
  EXPECT_EQ(crtc[0x13], 0x28);
  // The display start is split over two CRTC registers, high byte in 0x0C and low byte in 0x0D:
  // 0x40 and 0x00 make 0x4000.
  EXPECT_EQ(((crtc[0x0C] << 8) | crtc[0x0D]), static_cast<int>(result.Frame(3).start));
  // The CRTC block is 25 bytes, registers 0x00 to 0x18, and the Sequencer's follow directly.
  const uint8_t* seq = crtc + 25;
  // Bit 3 of the Sequencer's Memory Mode register, index 4, is Chain 4: a value of 0x0E gives 1
  // and 0x06 gives 0.
  EXPECT_EQ((seq[4] >> 3) & 1, result.Frame(3).chain4);

  // An indexed PNG of 320 x 400 whose palette is the DAC widened to 8 bits.
  const auto png = test::ReadFileBytes(result.dir / "three.png");
  // A PNG opens with 8 bytes of signature and a 25-byte IHDR chunk, 33 in all. The palette chunk
  // adds 12 bytes of length, type and CRC around its 768 bytes of data. The size check keeps the
  // fixed reads below inside the file, the furthest being byte 808.
  ASSERT_GT(png.size(), 33u + 12 + 768);
  // PNG stores its numbers with the highest byte first, so 00 00 01 40 reads as 320.
  auto be32 = [&](size_t at) {
    return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
  };
  // IHDR's data starts at byte 16, after the signature, the chunk's length and its type: four
  // bytes of width, then four of height.
  EXPECT_EQ(be32(16), 320);
  EXPECT_EQ(be32(20), 400);
  EXPECT_EQ(png[24], 8);  // bit depth
  EXPECT_EQ(png[25], 3);  // indexed colour
  // The palette chunk must follow IHDR at once: its length is at 33, its type at 37 and its data
  // at 41.
  ASSERT_EQ(std::string(png.begin() + 37, png.begin() + 41), "PLTE");
  ASSERT_EQ(be32(33), 768);
  for (int i = 0; i < 768; ++i) {
    // The top two bits are repeated at the bottom so that the 6-bit range fills the 8-bit one: 63
    // gives 252 | 3 = 255, 32 gives 128 | 2 = 130, and 0 stays 0.
    ASSERT_EQ(png[41 + static_cast<size_t>(i)], (dac[i] << 2) | (dac[i] >> 4)) << i;
  }
}

TEST(CaptureOutputs, AFrameNeverReachedIsReportedAndTurnsSuccessIntoOne) {
  // One output lies beyond the end of the run and the other near its start. The second must still
  // be delivered although the run as a whole reports failure.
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
  // The program is started by its full path from another folder and without --dir, so it has to
  // find the show's files by itself. The echo answers the first question with 0, no sound, and the
  // relative t.csv shows which folder the outputs go to.
  const std::string command = "cd '" + user.string() +
                              "' && echo 0 | '" KORVID_BIN_DIR
                              "/korvid-capture' --trace t.csv > out.txt 2> err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto trace = test::ReadFileBytes(user / "t.csv");
  EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 6740);  // the header and every frame
}

// Without an output the run writes nothing, and says so before the questions.
TEST(CaptureOutputs, WithoutAnyItSaysThatNothingWillBeWrittenAndRuns) {
  const auto dir = test::MakeRunFolder();
  const std::string command = "cd '" + dir.string() +
                              "' && echo 0 | '" KORVID_BIN_DIR
                              "/korvid-capture' > out.txt 2> err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto err = test::ReadFileBytes(dir / "err.txt");
  const std::string said(err.begin(), err.end());
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  // Searching backwards from position 0 can match nowhere but at the start, so a result of 0 means
  // that the text begins with these words. The same idiom is used throughout these tests.
  EXPECT_EQ(said.rfind("korvid-capture: nothing was asked to be written", 0), 0u) << said;
  for (const char* option : {"--trace", "--png", "--dump", "--wav", "--video"}) {
    EXPECT_NE(said.find(option), std::string::npos) << option;
  }
  // The questions on standard output prove that the notice was a notice and not a refusal.
  const auto out = test::ReadFileBytes(dir / "out.txt");
  EXPECT_EQ(std::string(out.begin(), out.end()).rfind("Sound Device?", 0), 0u) << "it ran";
}

TEST(ShowFolder, DirChoosesTheFolderTheShowOpensItsFilesIn) {
  // An empty folder: the program's own file is not there, as DOS would find it.
  const auto empty = test::MakeRunFolder() / "empty";
  std::filesystem::create_directory(empty);
  const auto result = RunCapture({"--dir", empty.string()});
  // An existing folder without the show's program lets the run begin: it ends with DOS's
  // file-not-found error, 2, told on standard output. The folder that does not exist, further
  // down, is a mistake in the options instead and gives 64 on standard error.
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_NE(result.out.find("Runtime error 002"), std::string::npos) << result.out;

  const auto missing = RunCapture({"--dir", "/no/such/folder"});
  EXPECT_EQ(missing.exitCode, 64);
  EXPECT_NE(missing.err.find("/no/such/folder"), std::string::npos) << missing.err;
  EXPECT_TRUE(missing.trace.empty());
}

// Hostile runs: whatever the input and the names, each output is whole or absent, an input is
// never harmed, and each failure is told in one line with its exit code.
namespace {

namespace fs = std::filesystem;

struct Outcome {
  // Keeps -1 when the shell did not exit normally. No case expects that value, so such a run fails
  // its check.
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string Text(const fs::path& path) {
  const auto bytes = test::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

size_t Lines(const std::string& text) {
  // Counts line ends, not lines of text: a last line without its newline is left out, so "a\nb"
  // counts as 1.
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// korvid-capture in `dir`, which is the show's folder, with standard input from `input` (a path
// relative to `dir`) and `env` before it: variables, or shell commands that end in one that
// runs the program named after them ("exec", a "sh -c" that runs "$0").
Outcome RunIn(const fs::path& dir, const std::vector<std::string>& args, const std::string& input,
              const std::string& env = "") {
  // The arguments are put in single quotes and must not contain one themselves; env goes in
  // unquoted, because it may hold whole shell commands. With A=1 as env and --trace t.csv, the
  // program part reads: A=1 '.../korvid-capture' --dir . '--trace' 't.csv' < stdin.txt >
  // stdout.txt 2> stderr.txt. If the folder cannot be entered the shell exits before it touches
  // anything.
  std::string command =
      "cd '" + dir.string() + "' || exit; " + env + " '" KORVID_BIN_DIR "/korvid-capture' --dir .";
  for (const auto& arg : args) command += " '" + arg + "'";
  command += " < " + input + " > stdout.txt 2> stderr.txt";
  const int status = std::system(command.c_str());
  Outcome run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Text(dir / "stdout.txt");
  run.err = Text(dir / "stderr.txt");
  // Both files are the harness's own. They are removed once read, so that a later Names(dir) shows
  // the show's files and the outputs and nothing else.
  fs::remove(dir / "stdout.txt");
  fs::remove(dir / "stderr.txt");
  return run;
}

// A WAV file whose header tells its own length and the length of its samples.
void ExpectWholeWav(const fs::path& path, bool withSamples) {
  const auto wav = test::ReadFileBytes(path);
  // The size is asserted before any fixed offset is read. A failed ASSERT leaves this helper but
  // not the test that called it, so the caller's remaining checks still run.
  ASSERT_GE(wav.size(), 44u) << path;
  // WAV stores its numbers with the lowest byte first.
  const auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 |
                                 wav[at + 3] << 24);
  };
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  // The RIFF length leaves out its own 8 bytes of tag and length, so a file of 50 bytes must say
  // 42. A header still holding a placeholder from the start of the run would not match.
  EXPECT_EQ(u32(4), wav.size() - 8);
  const uint32_t data = u32(40);
  // RIFF pads a chunk of odd length with one byte that the length does not count: 5 bytes of
  // samples fill 6, in a file of 50.
  EXPECT_EQ(data + (data % 2), wav.size() - 44);
  EXPECT_EQ(data > 0, withSamples) << data << " bytes of samples";
}

// A trace of whole lines, each of seven fields.
void ExpectWholeTrace(const fs::path& path, size_t frames) {
  const std::string trace = Text(path);
  // This has to stop the helper, since back() on an empty string is undefined.
  ASSERT_FALSE(trace.empty()) << path;
  EXPECT_EQ(trace.back(), '\n');
  // One more than the frames, for the header line. A run that ended before its first frame is
  // checked with 0 and leaves the header alone.
  EXPECT_EQ(Lines(trace), frames + 1);
  EXPECT_EQ(trace.rfind("frame,chain4,", 0), 0u);
}

// Every name in the folder, so that nothing left behind (a temporary file) goes unseen.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  // Looks at the folder itself and not into its subfolders, whose own names are listed like any
  // other entry.
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// What a case's folder holds before any output: the show's two files, and the stdin.txt that
// HostileRun writes for every case, even one that reads its input from elsewhere.
const std::set<std::string> kShowFiles = {"korvid.exe", "korvid.001", "stdin.txt"};

std::set<std::string> ShowFilesAnd(std::initializer_list<std::string> more) {
  std::set<std::string> names = kShowFiles;
  names.insert(more.begin(), more.end());
  return names;
}

// One row of the table below. Rows are written by position, so a new field belongs at the end with
// a default value; put in the middle, it would shift the values of the existing rows.
struct Hostile {
  const char* name;
  // Called without a check, so a row with nothing to prepare passes Nothing. The after function is
  // tested first and may be nullptr.
  std::function<void(const fs::path&)> setUp;
  std::vector<std::string> args;
  std::string typed;  // standard input, or
  std::string input;  // a file to read it from
  std::string env;
  int exitCode;
  std::string line;  // the one line on standard error, in part; none when empty
  std::function<void(const fs::path&, const Outcome&)> after;
  bool video = false;  // needs ffmpeg
  // An output on standard output takes it whole: the questions come first on standard error,
  // before the line.
  bool questionsOnError = false;
};

// GoogleTest finds this overload by itself when it prints a parameter. Without it a failure would
// show the struct as raw bytes.
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

void Nothing(const fs::path&) {}

class HostileRun : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileRun, GivesItsExitCodeOneLineAndOutputsWholeOrAbsent) {
  const Hostile& h = GetParam();
  // The real ffmpeg is needed even by rows that put a script in its place, because most of those
  // scripts hand over to it.
  if (h.video && !host::FindOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const fs::path dir = test::MakeRunFolder();
  // Written before setUp, so that a row's own preparation has the last word on what the folder
  // contains.
  std::ofstream(dir / "stdin.txt", std::ios::binary) << h.typed;
  h.setUp(dir);
  // A row may have put a folder or a FIFO where a show file was. Opening a FIFO with no writer
  // would hang the test, so anything but a regular file counts as empty.
  const auto read = [](const fs::path& file) {
    return fs::is_regular_file(file) ? test::ReadFileBytes(file) : std::vector<uint8_t>();
  };
  // Taken after setUp, so a row that alters the music on purpose is compared with its own altered
  // copy.
  const auto program = read(dir / "korvid.exe");
  const auto music = read(dir / "korvid.001");
  const Outcome run = RunIn(dir, h.args, h.input.empty() ? "stdin.txt" : h.input, h.env);
  EXPECT_EQ(run.exitCode, h.exitCode) << run.err;
  std::string said = run.err;
  if (h.questionsOnError) {
    const std::string questions =
        "Sound Device?\n0=No Sound\n1=PC Speaker\n2=Soundblaster at 220H\n";
    EXPECT_EQ(said.rfind(questions, 0), 0u) << said;
    // The questions are cut off so that the checks below count and search the program's own
    // message alone.
    said.erase(0, std::min(said.size(), questions.size()));
  }
  if (h.line.empty()) {
    EXPECT_EQ(said, "");
  } else {
    // Exactly one line, so a second complaint about the same failure counts as an error too.
    EXPECT_EQ(Lines(said), 1u) << said;
    EXPECT_NE(said.find(h.line), std::string::npos) << said;
  }
  // The show's own files are as they were.
  if (fs::is_regular_file(dir / "korvid.exe")) {
    // Compared inside EXPECT_TRUE so that a failure prints the file's name and not its whole
    // contents.
    EXPECT_TRUE(test::ReadFileBytes(dir / "korvid.exe") == program) << "korvid.exe changed";
  }
  if (fs::is_regular_file(dir / "korvid.001")) {
    EXPECT_TRUE(test::ReadFileBytes(dir / "korvid.001") == music) << "korvid.001 changed";
  }
  if (h.after) h.after(dir, run);
}

// Answers two questions: 2 picks the Soundblaster and 16000 the sampling rate, which the clip
// test's arithmetic relies on.
const std::string kSound = "2\n16000\n";

// Runs the program named after it in the background and sends SIGTERM to its ffmpeg half a
// second after that has started, then waits for the program.
const std::string kStopTheEncoder =
    "sh -c 'exec 3<&0; \"$0\" \"$@\" <&3 3<&- & c=$!; for i in $(seq 600); do "
    "f=$(pgrep -x ffmpeg -P $c) && break; sleep 0.05; done; sleep 0.5; kill -TERM $f; wait $c'";

// Runs the program named after it in the background, sends it SIGTERM `seconds` after it
// started and gives it 2 s to end; it is killed after that (exit code 137).
std::string TermAfter(const std::string& seconds) {
  // A shell gives a background command /dev/null as its input, so the real one is kept on
  // descriptor 3 and handed over. With "2" the TERM goes out after 2 s and the KILL after 4 s. The
  // killer is itself stopped once the program has ended, and the program's own code, saved in r
  // before that, is passed on.
  return "sh -c 'exec 3<&0; \"$0\" \"$@\" <&3 3<&- & c=$!; sleep " + seconds +
         "; kill -TERM $c; (sleep 2; kill -KILL $c) & w=$!; wait $c; r=$?; kill $w; exit $r'";
}

// Runs the program named after it with its standard output into a pipe, which `cat` empties
// into the standard output; its exit code is the program's.
const std::string kIntoAPipe =
    "sh -c '{ \"$0\" \"$@\"; echo $? > rc.txt; } | cat; r=$(cat rc.txt); rm rc.txt; exit $r'";

// An ffmpeg of our own in bin/, found first on PATH: a shell script of `body`; "FFMPEG" in it
// stands for the real one's path.
std::function<void(const fs::path&)> FakeEncoder(std::string body) {
  // The text is captured by value because the returned function runs much later, when the row's
  // test calls it.
  return [body](const fs::path& dir) {
    std::string script = body;
    // Looked up in the test's own PATH, which has no bin/ in it. The script needs the full path:
    // in the program's PATH bin/ comes first, so a bare ffmpeg would start the script again.
    const std::string real = host::FindOnPath("ffmpeg").value_or("ffmpeg");
    // Each search starts again at the beginning of the script, so the loop ends only because the
    // path put in does not itself contain FFMPEG in capitals.
    for (size_t at; (at = script.find("FFMPEG")) != std::string::npos;) {
      script.replace(at, 6, real);
    }
    fs::create_directory(dir / "bin");
    std::ofstream(dir / "bin" / "ffmpeg") << "#!/bin/sh\n" << script << "\n";
    // The stream creates the file without execute permission, and without that the program could
    // not start it.
    fs::permissions(dir / "bin" / "ffmpeg", fs::perms::owner_all);
  };
}
// The fake ffmpeg first on PATH, under a bound that kills a run that hangs (exit code 137).
const std::string kFakeOnPath = "PATH=\"$PWD/bin:$PATH\" timeout -s KILL 40";

// Whether a file begins as a NUT file does.
bool IsNut(const std::string& bytes) {
  // The length is given because the mark ends in a zero byte: 24 characters and the zero make 25.
  // Built without a length, the string would stop before the zero and check one byte less.
  return bytes.rfind(std::string("nut/multimedia container\0", 25), 0) == 0;
}

// The longest name a file may have here.
const std::string kLongestName = std::string(251, 'n') + ".csv";

void MakeFifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path; }

// Each row gives name, setUp, args, typed, input, env, exit code, line and after, then the two
// optional flags. The codes follow one scheme: 64 for options that are refused, 73 for an output
// that cannot be created, 255 for a run stopped by a signal, and 1 for a run where something asked
// for was not delivered or not reached. Other codes above 0 are the show's own runtime errors. The
// name becomes part of the test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileRun,
    ::testing::Values(
        // The answers.
        Hostile{"EndlessNulsAreNotANumber",
                Nothing,
                {"--trace", "t.csv"},
                "",
                "/dev/zero",
                "",
                106,
                "",
                [](const fs::path& dir, const Outcome& run) {
                  EXPECT_NE(run.out.find("Runtime error 106"), std::string::npos) << run.out;
                  // The show fails at its first question, yet the trace is still delivered whole:
                  // a header and no frames.
                  ExpectWholeTrace(dir / "t.csv", 0);
                }},
        Hostile{"CarriageReturnsEndTheAnswers",
                Nothing,
                {"--wav", "w.wav"},
                "2\r16000\r",
                "",
                "",
                0,
                "",
                [](const fs::path& dir, const Outcome&) {
                  ExpectWholeWav(dir / "w.wav", true);
                  // Made as any file is, not for its owner alone as its temporary file was.
                  const mode_t mask = ::umask(0);
                  ::umask(mask);
                  // The process's mask can be read only by setting it, hence the pair of calls
                  // above that puts it straight back. With a mask of 022 the file must have mode
                  // 0644.
                  EXPECT_EQ(static_cast<mode_t>(fs::status(dir / "w.wav").permissions()),
                            0666 & ~mask);
                }},
        // Stopped runs.
        Hostile{"TermLeavesNoUnfinishedOutput",
                Nothing,
                {"--trace", "t.csv", "--wav", "w.wav", "--png", "10:early.png", "--png",
                 "5000:late.png"},
                kSound,
                "",
                "KORVID_CAPTURE_TEST_SIGNAL=3000:TERM",
                255,
                "SIGTERM: stopped at frame 3001; unfinished outputs removed",
                [](const fs::path& dir, const Outcome&) {
                  // The picture of frame 10 was finished long before the signal and stays. The
                  // trace, the sound and the picture due at frame 5000 were not, and must leave
                  // neither a file nor a temporary one.
                  EXPECT_EQ(Names(dir), ShowFilesAnd({"early.png"}));
                  EXPECT_EQ(test::ReadFileBytes(dir / "early.png").size() > 800, true);
                }},
        Hostile{"InterruptAtTheFirstFrame",
                Nothing,
                {"--trace", "t.csv", "--dump", "1:d.bin"},
                "0\n",
                "",
                "KORVID_CAPTURE_TEST_SIGNAL=1:INT",
                255,
                "SIGINT: stopped at frame 2",
                [](const fs::path& dir, const Outcome&) {
                  // The signal comes at frame 1, the very frame the dump is taken from: the dump
                  // counts as finished and the trace does not.
                  EXPECT_EQ(Names(dir), ShowFilesAnd({"d.bin"}));
                  EXPECT_EQ(fs::file_size(dir / "d.bin"), 263975u);
                }},
        Hostile{"HangUpKeepsWhatWasThereBefore",
                [](const fs::path& dir) { std::ofstream(dir / "w.wav") << "older"; },
                {"--wav", "w.wav"},
                kSound,
                "",
                "KORVID_CAPTURE_TEST_SIGNAL=100:HUP",
                255,
                "SIGHUP",
                [](const fs::path& dir, const Outcome&) {
                  // The older contents survive the stopped run, so an output may take over its
                  // name only once it is complete.
                  EXPECT_EQ(Text(dir / "w.wav"), "older");
                  EXPECT_EQ(Names(dir), ShowFilesAnd({"w.wav"}));
                }},
        Hostile{"BrokenPipe",
                Nothing,
                {"--trace", "t.csv"},
                "0\n",
                "",
                "KORVID_CAPTURE_TEST_SIGNAL=50:PIPE",
                255,
                "SIGPIPE",
                [](const fs::path& dir, const Outcome&) { EXPECT_EQ(Names(dir), kShowFiles); }},
        // Outputs that would harm an input or each other.
        Hostile{"TraceOverTheProgram",
                Nothing,
                {"--trace", "korvid.exe"},
                "0\n",
                "",
                "",
                64,
                "--trace korvid.exe: that is the show's korvid.exe",
                nullptr},
        Hostile{"PngOverTheProgram",
                Nothing,
                {"--png", "10:korvid.exe"},
                "0\n",
                "",
                "",
                64,
                "--png 10:korvid.exe: that is the show's korvid.exe",
                nullptr},
        Hostile{"WavOverTheMusic",
                Nothing,
                {"--wav", "./korvid.001"},
                kSound,
                "",
                "",
                64,
                "--wav ./korvid.001: that is the show's korvid.001",
                nullptr},
        Hostile{"ThroughALink",
                [](const fs::path& dir) { fs::create_symlink("korvid.exe", dir / "link.csv"); },
                {"--trace", "link.csv"},
                "0\n",
                "",
                "",
                64,
                "link.csv: that is the show's",
                nullptr},
        Hostile{
            "ThroughAHardLink",
            [](const fs::path& dir) { fs::create_hard_link(dir / "korvid.001", dir / "hard.bin"); },
            {"--dump", "5:hard.bin"},
            "0\n",
            "",
            "",
            64,
            "hard.bin: that is the show's",
            nullptr},
        Hostile{"ThroughAnotherSpellingOfTheFolder",
                [](const fs::path& dir) { fs::create_directory(dir / "sub"); },
                {"--trace", "sub/../korvid.exe"},
                "0\n",
                "",
                "",
                64,
                "korvid.exe",
                nullptr},
        Hostile{"TwoOutputsInOneFile",
                Nothing,
                {"--trace", "same", "--wav", "same"},
                kSound,
                "",
                "",
                64,
                "--wav same: the same file as --trace same",
                [](const fs::path& dir, const Outcome& run) {
                  // No text on standard output means that the refusal came before the first
                  // question, so nobody answers a dialogue in vain.
                  EXPECT_EQ(run.out, "") << "the dialogue began";
                  EXPECT_EQ(Names(dir), kShowFiles);
                }},
        Hostile{"TwoSpellingsOfANewFile",
                Nothing,
                {"--png", "3:a.png", "--dump", "4:./a.png"},
                "0\n",
                "",
                "",
                64,
                "the same file as --png 3:a.png",
                nullptr},
        Hostile{"DevNullTakesMany",
                Nothing,
                {"--trace", "/dev/null", "--wav", "/dev/null", "--png", "3:/dev/null"},
                kSound,
                "",
                "",
                0,
                "",
                nullptr},
        // Outputs that cannot be made.
        Hostile{"NoSuchFolder",
                Nothing,
                {"--png", "6000:/no/such/dir/x.png"},
                "0\n",
                "",
                "",
                73,
                "/no/such/dir/x.png: No such file or directory",
                [](const fs::path& dir, const Outcome& run) {
                  // The picture is due only at frame 6000, but its folder is checked before the
                  // run begins.
                  EXPECT_EQ(run.out, "") << "the dialogue began";
                  EXPECT_EQ(Names(dir), kShowFiles);
                }},
        Hostile{"AFolderInTheWay",
                [](const fs::path& dir) { fs::create_directory(dir / "t.csv"); },
                {"--wav", "w.wav", "--trace", "t.csv"},
                "0\n",
                "",
                "",
                73,
                "t.csv: Is a directory",
                [](const fs::path& dir, const Outcome&) {
                  // The t.csv listed here is the folder that was in the way. The sound file comes
                  // first in the options and still must leave nothing behind.
                  EXPECT_EQ(Names(dir), ShowFilesAnd({"t.csv"}));
                }},
        Hostile{"ADiskThatIsFull",
                Nothing,
                {"--trace", "/dev/full"},
                "0\n",
                "",
                "",
                1,
                "/dev/full: No space left on device",
                nullptr},
        // A symbolic link at an output's name is replaced, never written through.
        Hostile{"ALinkAtTheNameIsReplaced",
                [](const fs::path& dir) {
                  std::ofstream(dir / "other.txt") << "keep";
                  fs::create_symlink("other.txt", dir / "t.csv");
                },
                {"--trace", "t.csv"},
                "0\n",
                "",
                "",
                0,
                "",
                [](const fs::path& dir, const Outcome&) {
                  // The link's place is taken by a regular file with the whole trace, while the
                  // file it pointed to keeps its text.
                  EXPECT_FALSE(fs::is_symlink(dir / "t.csv"));
                  ExpectWholeTrace(dir / "t.csv", 6739);
                  EXPECT_EQ(Text(dir / "other.txt"), "keep");
                }},
        // Silence with its reason.
        Hostile{"AFolderForTheMusic",
                [](const fs::path& dir) {
                  fs::remove(dir / "korvid.001");
                  fs::create_directory(dir / "korvid.001");
                },
                {"--wav", "w.wav"},
                kSound,
                "",
                "",
                0,
                "korvid.001: is a folder, not a module; the show runs silent",
                [](const fs::path& dir, const Outcome&) { ExpectWholeWav(dir / "w.wav", false); }},
        Hostile{"AModuleWithoutASong",
                [](const fs::path& dir) {
                  // Opened for reading and writing together, since opening for output alone would
                  // empty the file.
                  std::fstream music(dir / "korvid.001",
                                     std::ios::in | std::ios::out | std::ios::binary);
                  // Byte 950 of a module holds the number of positions in its song. Setting it to
                  // zero leaves a file that is otherwise intact but has nothing to play.
                  music.seekp(950);
                  music.put('\0');
                },
                {"--trace", "/dev/null"},
                kSound,
                "",
                "",
                0,
                "korvid.001: the song has no positions",
                nullptr},
        // Options.
        Hostile{"AKeyNeverReached",
                Nothing,
                {"--key", "99999", "--trace", "/dev/null"},
                "0\n",
                "",
                "",
                1,
                "frame 99999 not reached: --key 99999",
                nullptr},
        Hostile{"ATestSignalOnlyByItsListedName",
                Nothing,
                {},
                "0\n",
                "",
                "KORVID_CAPTURE_TEST_SIGNAL=1:SIGTERM",
                64,
                "expected FRAME:SIGNAL",
                nullptr},
        Hostile{"ATestSignalNotByNumber",
                Nothing,
                {},
                "0\n",
                "",
                "KORVID_CAPTURE_TEST_SIGNAL=1:15",
                64,
                "expected FRAME:SIGNAL",
                nullptr},
        // Signals at any moment, standard streams closed, files that are not what they seem.
        Hostile{"ASignalWhileAFifoWaitsForItsReader",
                [](const fs::path& dir) { MakeFifo(dir / "p.png"); },
                {"--trace", "t.csv", "--png", "2:p.png", "--frames", "1-5"},
                "0\n",
                "",
                "{ sleep 1; kill -TERM $$; } & exec",
                255,
                "SIGTERM: stopped before the run; nothing written",
                [](const fs::path& dir, const Outcome&) {
                  // In the shell text above, $$ is the shell's own process number even inside the
                  // braces, and exec lets the program take over that process, so the TERM reaches
                  // it. By then it waits to open a FIFO that nobody reads. The FIFO was there
                  // before the run and is not removed with the outputs.
                  EXPECT_EQ(Names(dir), ShowFilesAnd({"p.png"}));
                }},
        Hostile{"ASignalOnceEveryOutputIsInPlace",
                Nothing,
                {"--trace", "t.csv", "--wav", "w.wav", "--frames", "1-20"},
                kSound,
                "",
                "KORVID_CAPTURE_TEST_SIGNAL=done:HUP",
                0,
                "SIGHUP: came after every output was complete; nothing removed",
                [](const fs::path& dir, const Outcome&) {
                  // The outputs already have their names when this signal arrives, so they stay
                  // and the run still counts as a success.
                  ExpectWholeTrace(dir / "t.csv", 20);
                  ExpectWholeWav(dir / "w.wav", true);
                }},
        Hostile{"StandardOutputClosed",
                Nothing,
                {"--trace", "t.csv", "--frames", "1-3"},
                "0\n",
                "",
                "sh -c 'exec \"$0\" \"$@\" >&-'",
                0,
                "",
                [](const fs::path& dir, const Outcome& run) {
                  EXPECT_EQ(run.out, "");
                  // With descriptor 1 closed, the next file to be opened may be given that number.
                  // Four clean lines show that none of the show's own text went into the trace.
                  ExpectWholeTrace(dir / "t.csv", 3);
                }},
        Hostile{"EveryStandardStreamClosed",
                Nothing,
                {"--trace", "t.csv", "--frames", "1-3"},
                "0\n",
                "",
                "sh -c 'exec \"$0\" \"$@\" <&- >&- 2>&-'",
                0,
                "",
                [](const fs::path& dir, const Outcome&) { ExpectWholeTrace(dir / "t.csv", 3); }},
        Hostile{"AFifoAsTheProgram",
                [](const fs::path& dir) {
                  fs::remove(dir / "korvid.exe");
                  MakeFifo(dir / "korvid.exe");
                },
                {"--trace", "t.csv"},
                "0\n",
                "",
                "",
                5,
                "",
                [](const fs::path& dir, const Outcome& run) {
                  // A FIFO in the program's place gives runtime error 5, access denied, and not 2.
                  // The run must also not wait for someone to write into it.
                  EXPECT_NE(run.out.find("Runtime error 005"), std::string::npos) << run.out;
                  ExpectWholeTrace(dir / "t.csv", 0);
                }},
        // Names at the edges of what the system allows.
        Hostile{"TheLongestName",
                Nothing,
                {"--trace", kLongestName, "--frames", "1-3"},
                "0\n",
                "",
                "",
                0,
                "",
                [](const fs::path& dir, const Outcome&) {
                  // The name has 251 + 4 = 255 bytes, the usual limit for one name, so a temporary
                  // name made by adding to it would be refused. The exact listing shows that none
                  // was left behind either.
                  ExpectWholeTrace(dir / kLongestName, 3);
                  EXPECT_EQ(Names(dir), ShowFilesAnd({kLongestName}));
                }},
        Hostile{"APathLongerThanTheSystemTakes",
                Nothing,
                {"--trace",
                 [] {
                   // Repeats "./" until the text is longer than PATH_MAX: with 4096 that is 4098
                   // bytes before the name. It still means t.csv in the same folder, so its length
                   // is the sole reason for refusing it.
                   std::string path;
                   while (path.size() <= PATH_MAX) path += "./";
                   return path + "t.csv";
                 }()},
                "0\n",
                "",
                "",
                73,
                "File name too long",
                [](const fs::path& dir, const Outcome& run) {
                  EXPECT_EQ(run.out, "") << "the dialogue began";
                  EXPECT_EQ(Names(dir), kShowFiles);
                }},
        Hostile{"TwoOutputsThroughALinkToAFileToBe",
                [](const fs::path& dir) { fs::create_symlink("a.csv", dir / "b.wav"); },
                {"--trace", "a.csv", "--wav", "b.wav"},
                kSound,
                "",
                "",
                64,
                "--wav b.wav: the same file as --trace a.csv",
                nullptr},
        Hostile{"AReplacedFileKeepsItsPermissions",
                [](const fs::path& dir) {
                  std::ofstream(dir / "t.csv") << "old";
                  std::ofstream(dir / "w.wav") << "old";
                  // A read-only file can still be replaced, because that takes write permission on
                  // the folder and not on the file. The new file must then carry the old one's
                  // mode.
                  fs::permissions(dir / "t.csv", static_cast<fs::perms>(0444));
                  fs::permissions(dir / "w.wav", static_cast<fs::perms>(0755));
                },
                {"--trace", "t.csv", "--wav", "w.wav", "--frames", "1-3"},
                kSound,
                "",
                "",
                0,
                "",
                [](const fs::path& dir, const Outcome&) {
                  ExpectWholeTrace(dir / "t.csv", 3);
                  EXPECT_EQ(static_cast<int>(fs::status(dir / "t.csv").permissions()), 0444);
                  EXPECT_EQ(static_cast<int>(fs::status(dir / "w.wav").permissions()), 0755);
                }},
        // A video that ffmpeg could not finish, or that it stopped feeding on.
        Hostile{"AVideoCutShortByAFullDisk",
                Nothing,
                {"--video", "v.nut", "--frames", "1-50"},
                "0\n",
                "",
                "trap '' XFSZ; ulimit -f 128;",
                1,
                "v.nut: ffmpeg: Error closing file v.nut: File too large",
                [](const fs::path& dir, const Outcome&) { EXPECT_EQ(Names(dir), kShowFiles); },
                true},
        Hostile{"AnMp4CutShortByAFullDisk",
                Nothing,
                {"--video", "v.mp4", "--frames", "1-50"},
                "0\n",
                "",
                "trap '' XFSZ; ulimit -f 128;",
                1,
                "v.mp4: ffmpeg",
                [](const fs::path& dir, const Outcome&) { EXPECT_EQ(Names(dir), kShowFiles); },
                true},
        Hostile{"TheEncoderStoppedFromOutside",
                Nothing,
                {"--trace", "t.csv", "--wav", "w.wav", "--video", "v.nut", "--frames", "1-2000"},
                kSound,
                "",
                kStopTheEncoder,
                1,
                "v.nut: ffmpeg",
                [](const fs::path& dir, const Outcome&) {
                  // Losing the encoder costs the video alone: the other two outputs are kept, and
                  // the trace reaches frame 2000, so the run went on without it.
                  EXPECT_EQ(Names(dir), ShowFilesAnd({"t.csv", "w.wav"}));
                  ExpectWholeTrace(dir / "t.csv", 2000);
                },
                true},
        // A clip the run never reaches is one line and exit code 1, whatever is written.
        Hostile{"ATraceOfAClipPastTheEnd",
                Nothing,
                {"--frames", "6740-6740", "--trace", "t.csv"},
                "0\n",
                "",
                "",
                1,
                "--frames 6740-6740: the run ended at frame 6739, before the clip",
                [](const fs::path& dir, const Outcome&) { ExpectWholeTrace(dir / "t.csv", 6739); }},
        Hostile{"APictureOfAClipPastTheEnd",
                Nothing,
                {"--frames", "7000-7001", "--png", "10:a.png"},
                "0\n",
                "",
                "",
                1,
                "--frames 7000-7001: the run ended at frame 6739, before the clip",
                [](const fs::path& dir, const Outcome&) {
                  // Frame 10 lies before the clip and is still drawn, so its picture is delivered
                  // although the clip is never reached.
                  EXPECT_EQ(Names(dir), ShowFilesAnd({"a.png"}));
                }},
        // A value or a name is quoted escaped, and at most about 80 characters of it.
        Hostile{"AHugeNameIsCutInItsLine",
                Nothing,
                {"--trace", std::string(100000, 'n') + ".csv"},
                "0\n",
                "",
                "",
                73,
                std::string(80, 'n') + "...: File name too long",
                [](const fs::path&, const Outcome& run) { EXPECT_LT(run.err.size(), 200u); }},
        Hostile{"AnEscapeInANameIsShownEscaped",
                Nothing,
                {"--trace", "/no/such/\x1b]0;pwn\a/\x1b[2J.csv"},
                "0\n",
                "",
                "",
                73,
                "/no/such/\\x1b]0;pwn\\x07/\\x1b[2J.csv: No such file or directory",
                nullptr},
        Hostile{"AHugeTestSignalIsCut",
                Nothing,
                {},
                "0\n",
                "",
                "KORVID_CAPTURE_TEST_SIGNAL=1:" + std::string(100000, 'T'),
                64,
                "expected FRAME:SIGNAL",
                [](const fs::path&, const Outcome& run) { EXPECT_LT(run.err.size(), 300u); }},
        // A video written in place, into a FIFO whose reader leaves part way, or stops reading.
        Hostile{"AVideoInAFifoWhoseReaderLeaves",
                [](const fs::path& dir) { MakeFifo(dir / "f.nut"); },
                {"--video", "f.nut", "--frames", "1-300"},
                "0\n",
                "",
                "(head -c 50000 f.nut > /dev/null 2>&1 &); timeout -s KILL 30",
                1,
                "f.nut: ffmpeg ended with exit code 1 after ",
                [](const fs::path&, const Outcome& run) {
                  // The reader takes 50000 bytes and leaves, which breaks the pipe for ffmpeg. The
                  // one line has to carry ffmpeg's own reason as well as its exit code.
                  EXPECT_NE(run.err.find("f.nut: Broken pipe"), std::string::npos) << run.err;
                },
                true},
        Hostile{"ATermWhileAVideoInAFifoFails",
                [](const fs::path& dir) { MakeFifo(dir / "f.nut"); },
                {"--video", "f.nut", "--frames", "1-3000"},
                "0\n",
                "",
                "(head -c 50000 f.nut > /dev/null 2>&1 &); KORVID_CAPTURE_TEST_SIGNAL=2000:TERM "
                "timeout -s KILL 30",
                255,
                "SIGTERM: stopped at frame 2001",
                nullptr,
                true},
        Hostile{"AVideoInAFifoEndsOnTerm",
                [](const fs::path& dir) { MakeFifo(dir / "f.nut"); },
                {"--video", "f.nut"},
                "0\n",
                "",
                "({ head -c 50000 > /dev/null; sleep 20; } < f.nut > /dev/null 2>&1 &); " +
                    TermAfter("2"),
                255,
                "SIGTERM: stopped at frame",
                nullptr,
                true},
        // A video on standard output, through a link: into a pipe it is delivered there whole,
        // the questions on standard error; an MP4, which must go back to its beginning, is
        // refused for a pipe. A link to a file, which standard output is here, is replaced.
        Hostile{"ALinkToStandardOutputInAFileIsReplaced",
                [](const fs::path& dir) { fs::create_symlink("/dev/stdout", dir / "out.nut"); },
                {"--video", "out.nut", "--frames", "1-20"},
                "0\n",
                "",
                "",
                0,
                "",
                [](const fs::path& dir, const Outcome& run) {
                  // RunIn sends standard output to stdout.txt, a regular file, so the link is
                  // replaced by the video and the questions stay on standard output.
                  EXPECT_FALSE(fs::is_symlink(dir / "out.nut"));
                  EXPECT_TRUE(IsNut(Text(dir / "out.nut")));
                  EXPECT_EQ(run.out.rfind("Sound Device?", 0), 0u) << run.out.substr(0, 40);
                },
                true},
        Hostile{"AVideoThroughALinkToAPipe",
                [](const fs::path& dir) { fs::create_symlink("/dev/stdout", dir / "out.nut"); },
                {"--video", "out.nut", "--frames", "1-20", "--trace", "t.csv"},
                "0\n",
                "",
                kIntoAPipe,
                0,
                "",
                [](const fs::path& dir, const Outcome& run) {
                  // Here cat stands between the program and stdout.txt, so the video passes
                  // through a real pipe and must be the first thing in it. The message shows 40
                  // bytes at most because the rest is binary.
                  EXPECT_TRUE(IsNut(run.out)) << run.out.substr(0, 40);
                  ExpectWholeTrace(dir / "t.csv", 20);
                },
                true,
                true},
        Hostile{"AnMp4ThroughALinkToAPipe",
                [](const fs::path& dir) { fs::create_symlink("/dev/stdout", dir / "out.mp4"); },
                {"--video", "out.mp4", "--frames", "1-20"},
                "0\n",
                "",
                kIntoAPipe,
                73,
                "--video out.mp4: MP4 and MOV go back to their beginning",
                [](const fs::path&, const Outcome& run) { EXPECT_EQ(run.out, ""); },
                true},
        Hostile{"ATraceOnStandardOutput",
                Nothing,
                {"--trace", "/dev/stdout", "--frames", "1-5"},
                "0\n",
                "",
                kIntoAPipe,
                0,
                "",
                [](const fs::path&, const Outcome& run) {
                  EXPECT_EQ(run.out.rfind("frame,chain4,", 0), 0u) << run.out;
                  // The header and five frames. Anything else the program printed there would
                  // raise the count.
                  EXPECT_EQ(Lines(run.out), 6u) << run.out;
                },
                false,
                true},
        // An ffmpeg that is a script, whose children outlive it, or that takes its pictures and
        // then neither ends nor says a word.
        Hostile{"AWrappedEncoderThatTakesNothing",
                FakeEncoder("sleep 60"),
                {"--video", "v.nut", "--frames", "1-50"},
                "0\n",
                "",
                kFakeOnPath,
                1,
                "v.nut: ffmpeg took nothing for 6 s",
                nullptr,
                true},
        Hostile{"ATermWhileAWrappedEncoderTakesNothing",
                FakeEncoder("sleep 60"),
                {"--video", "v.nut", "--frames", "1-50"},
                "0\n",
                "",
                "PATH=\"$PWD/bin:$PATH\" " + TermAfter("3"),
                255,
                "SIGTERM: stopped at frame",
                nullptr,
                true},
        Hostile{
            "AWrappedEncoderThatEnds",
            FakeEncoder("FFMPEG \"$@\""),
            {"--video", "v.nut", "--frames", "1-20"},
            kSound,
            "",
            kFakeOnPath,
            0,
            "",
            [](const fs::path& dir, const Outcome&) { EXPECT_TRUE(IsNut(Text(dir / "v.nut"))); },
            true},
        Hostile{
            "AnEncodersChildThatOutlivesIt",
            FakeEncoder("sleep 60 &\nexec FFMPEG \"$@\""),
            {"--video", "v.nut", "--frames", "1-20"},
            kSound,
            "",
            kFakeOnPath,
            0,
            "",
            [](const fs::path& dir, const Outcome&) { EXPECT_TRUE(IsNut(Text(dir / "v.nut"))); },
            true},
        Hostile{
            "AnEncodersChildThatLeavesItsGroup",
            FakeEncoder("setsid sleep 20 &\nexec FFMPEG \"$@\""),
            {"--video", "v.nut", "--frames", "1-20"},
            kSound,
            "",
            kFakeOnPath,
            0,
            "",
            [](const fs::path& dir, const Outcome&) { EXPECT_TRUE(IsNut(Text(dir / "v.nut"))); },
            true},
        Hostile{
            "ASilentEncoderAfterTheLastPicture",
            FakeEncoder("cat <&3 > /dev/null\nexec sleep 60"),
            {"--video", "v.nut", "--frames", "1-20"},
            "0\n",
            "",
            kFakeOnPath,
            1,
            "v.nut: ffmpeg took every picture, then did nothing for 6 s without ending; it "
            "was ended",
            [](const fs::path& dir, const Outcome&) { EXPECT_FALSE(fs::exists(dir / "v.nut")); },
            true},
        Hostile{"FramesAfterTheClip",
                Nothing,
                {"--frames", "100-200", "--trace", "t.csv", "--png", "201:late.png"},
                "0\n",
                "",
                "",
                1,
                "frame 201 not reached: late.png",
                [](const fs::path& dir, const Outcome&) {
                  // The trace covers the run from frame 1 to the clip's last frame, not from 100.
                  // The picture is due one frame later, at 201, and so is never made.
                  ExpectWholeTrace(dir / "t.csv", 200);
                  EXPECT_FALSE(fs::exists(dir / "late.png"));
                }}),
    [](const ::testing::TestParamInfo<Hostile>& param) { return param.param.name; });

// A folder such as /tmp lets only a file's owner replace it: found before the questions. The
// run needs another user than the file's, so root runs it as nobody.
TEST(CaptureOutputs, AnotherUsersFileInAStickyFolderIsRefusedBeforeTheRun) {
  if (::geteuid() != 0 || !host::FindOnPath("setpriv")) {
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  }
  const fs::path dir = test::MakeRunFolder();
  // The other user must be able to enter this folder to reach shared and the show's files.
  fs::permissions(dir, static_cast<fs::perms>(0755));
  fs::create_directory(dir / "shared");
  // The leading 1 is the sticky bit, set on a folder that anyone may write to.
  fs::permissions(dir / "shared", static_cast<fs::perms>(01777));
  std::ofstream(dir / "shared" / "o.csv") << "theirs";
  // Anyone may write to the file itself, so the refusal must come from the folder's sticky bit and
  // not from the file's mode.
  fs::permissions(dir / "shared" / "o.csv", static_cast<fs::perms>(0666));
  std::ofstream(dir / "stdin.txt") << "0\n";
  // The shell stays root and opens stdout.txt and stderr.txt itself; setpriv changes the user for
  // the program alone. 65534 is the usual number of nobody.
  const Outcome run = RunIn(dir, {"--trace", "shared/o.csv"}, "stdin.txt",
                            "setpriv --reuid=65534 --regid=65534 --clear-groups");
  EXPECT_EQ(run.exitCode, 73) << run.err;
  EXPECT_EQ(run.err, "korvid-capture: shared/o.csv: Operation not permitted\n");
  EXPECT_EQ(run.out, "") << "the dialogue began";
  EXPECT_EQ(Text(dir / "shared" / "o.csv"), "theirs");
  // Trying whether the file can be replaced must not leave a trial file in the shared folder.
  EXPECT_EQ(Names(dir / "shared"), std::set<std::string>{"o.csv"});
}

TEST(CaptureOptions, HelpAndVersionGoToStandardOutput) {
  const auto help = RunCapture({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: korvid-capture", 0), 0u) << help.out;
  // Help that was asked for is a result and belongs on standard output with code 0. The same text
  // after a mistake goes to standard error with 64.
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.trace.empty()) << "ran although --help";
  const auto version = RunCapture({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("korvid-capture ") + host::kVersion + "\n");
}

TEST(CaptureOptions, MistakesNameWhatIsWrongInTheFirstLine) {
  struct Mistake {
    std::vector<std::string> args;
    std::string line;
  };
  // Quoted text is cut after 80 characters, counted from the start of what is quoted: in
  // "5:xxx..." the first two are taken by 5: and leave 78 x's, while the key's name alone shows
  // 80. The number 18446744073709551616 is 2 to the power of 64, one more than an unsigned 64-bit
  // number can hold.
  const Mistake mistakes[] = {
      {{"--tr", "t.csv"}, "unknown option '--tr'"},
      {{"--trac=t.csv"}, "unknown option '--trac'"},
      {{"--key", "18446744073709551616"}, "with a frame number from 1"},
      {{"--key", "5:nokey"}, "unknown key name \"nokey\"; the names are space, enter, escape"},
      {{"--key", "5:" + std::string(5000, 'x')},
       "--key \"5:" + std::string(78, 'x') + "...\": unknown key name \"" + std::string(80, 'x') +
           "...\"; the names"},
      {{"--time-of-day", "noon"}, "expected --time-of-day HH:MM:SS.hh, got \"noon\""},
      {{"--frames", "200-100"}, "--frames A-B"},
      {{"--frames", "0-100"}, "--frames A-B"},
      {{"--frames", "100"}, "--frames A-B"},
      {{"-trace", "t.csv"}, "unknown option '-trace' (options begin with --)"},
      {{"-xy"}, "unknown option '-xy'"},
      {{"--png"}, "option '--png' needs a value"},
      {{"--trace", ""}, "--trace given an empty value"},
      {{"--wav", "a.wav", "--wav", "b.wav"}, "--wav given twice"},
      {{"--video", "a.mp4", "--video", "b.mp4"}, "--video given twice"},
      {{"--frames", "1-2", "--frames", "3-4"}, "--frames given twice"},
      {{"--dir", ".", "--dir", "."}, "--dir given twice"},
      {{"--time-of-day", "10:00:00.00", "--time-of-day", "11:00:00.00"}, "given twice"},
      {{"--frames", "1-5\n"}, "got \"1-5\\x0a\""},
      // Refused whatever else is asked, and quoted escaped and cut.
      {{"--help", "--frames", "bogus"}, "got \"bogus\""},
      {{"--chapters", "--video-look", "crt"}, "got \"crt\""},
      {{"--frames", "\x1b]0;pwn\a"}, "got \"\\x1b]0;pwn\\x07\""},
      {{"--frames", std::string(100000, '9')}, "got \"" + std::string(80, '9') + "...\""},
      {{"--" + std::string(100000, 't')}, "unknown option '--" + std::string(80, 't') + "...'"},
  };
  for (const auto& m : mistakes) {
    const auto result = RunCapture(m.args);
    EXPECT_EQ(result.exitCode, 64) << m.args[0];
    // One line for the mistake and then the usage text, counted from CaptureUsage itself so that a
    // change to the text needs no change here.
    EXPECT_EQ(Lines(result.err), 1 + Lines(host::CaptureUsage())) << result.err;
    const std::string first = result.err.substr(0, result.err.find('\n'));
    EXPECT_NE(first.find(m.line), std::string::npos) << result.err.substr(0, 400);
    // Some values above are 100000 characters long, so this fails if one of them is quoted whole.
    EXPECT_LT(first.size(), 400u) << "the line quotes part of a value at most";
    EXPECT_NE(result.err.find("Usage: korvid-capture"), std::string::npos);
    EXPECT_TRUE(result.trace.empty()) << "ran although " << m.args[0];
  }
}

// A clip's sound is exactly its part of the whole run's, so clips put together make the whole.
TEST(CaptureFrames, AClipsSoundIsItsPartOfTheWholeRun) {
  const auto whole = RunCapture({"--wav", "w.wav"}, kSound);
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  const auto clip = RunCapture({"--frames", "1339-2338", "--wav", "w.wav"}, kSound);
  ASSERT_EQ(clip.exitCode, 0) << clip.err;
  ExpectWholeWav(clip.dir / "w.wav", true);
  // The clip limits the sound but not the trace, which still starts at frame 1 and stops at the
  // clip's last frame.
  EXPECT_EQ(clip.trace.size(), 2338u);
  const auto all = test::ReadFileBytes(whole.dir / "w.wav");
  const auto part = test::ReadFileBytes(clip.dir / "w.wav");
  // The number of samples due by the end of a frame, rounded down; a frame lasts 1796/125875 s,
  // about 14.27 ms. Counting from the start of the run keeps the rounding from adding up:
  // samples(2338) - samples(1338) = 533741 - 305451 = 228290, although samples(1000) is 228289.
  // The multiplications come before the division so that the fraction is not lost early.
  const auto samples = [](uint64_t frames) { return frames * 16000 * 1796 / 125875; };
  // A sample is one byte, so counts serve directly as offsets: the clip's sound starts at 44 +
  // 305451 = 305495 in the whole file.
  const size_t from = 44 + samples(1338);
  const size_t count = samples(2338) - samples(1338);
  // An odd count is followed by one pad byte in the file, which is taken off before the
  // comparison.
  ASSERT_EQ(part.size() - 44 - count % 2, count);
  // Keeps the comparison below from reading past the end of the whole run's sound.
  ASSERT_GE(all.size(), from + count);
  EXPECT_TRUE(std::equal(part.begin() + 44, part.begin() + 44 + static_cast<long>(count),
                         all.begin() + static_cast<long>(from)));
  for (uint64_t f = 1; f <= 2338; ++f)
    ASSERT_EQ(clip.Frame(f).pictureCrc, whole.Frame(f).pictureCrc);
}

}  // namespace

namespace {

// A signal while the dialogue waits for its answer: the run stops at its first frame.
TEST(CaptureStop, ASignalDuringTheQuestionsStopsTheRunBeforeItsFirstFrame) {
  const auto dir = test::MakeRunFolder();
  // The parent holds the writing end open until the child has ended. Closed earlier, it would give
  // the child an end of input in place of a question still waiting for its answer.
  int typed[2];
  ASSERT_EQ(::pipe(typed), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(typed[0], STDIN_FILENO);
    ::close(typed[1]);
    // This comes before the output files are opened, as their names are relative to the folder.
    // The child leaves through _exit, so a failure here does not run the test program's own
    // clean-up a second time.
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    std::freopen("stdout.txt", "w", stdout);
    std::freopen("stderr.txt", "w", stderr);
    ::execl(KORVID_BIN_DIR "/korvid-capture", "korvid-capture", "--dir", ".", "--trace", "t.csv",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(typed[0]);
  // The answer never comes; the questions are out once the last line of the first is written.
  for (int i = 0; i < 1000 && Text(dir / "stdout.txt").find("220H\n") == std::string::npos; ++i) {
    ::usleep(10000);
  }
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(typed[1]);
  // The program must end by itself with a code. A process killed by an unhandled SIGTERM would not
  // count as having exited.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_EQ(Text(dir / "stderr.txt"),
            "korvid-capture: SIGTERM: stopped at frame 1; unfinished outputs removed\n");
  // Spelled out in full because this test types through a pipe, so its folder has no stdin.txt,
  // and its two text files are still there.
  EXPECT_EQ(Names(dir),
            (std::set<std::string>{"korvid.exe", "korvid.001", "stdout.txt", "stderr.txt"}));
}

}  // namespace
