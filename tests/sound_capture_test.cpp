/*
 * Runs the capture program end to end with typed answers to the sound questions and checks what it
 * leaves behind: exit code, console text, frame trace and WAV file. RunShow fixes the time of day,
 * so two runs can be compared byte for byte. Pictures reduces a trace to its CRCs, and WavSamples
 * checks the header before it hands out the samples. Silent keeps one soundless run as the
 * yardstick for the pictures of runs made with other answers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/capture_run.h"

namespace {

namespace fs = std::filesystem;

// Reads the low byte first: 80 3E 00 00 gives 0x3E80, which is 16000. The top byte is cast because
// shifting a byte of 0x80 or more by 24 would overflow an int.
uint32_t Little32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint32_t Little16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

// The samples of a WAV file as --wav writes it, with its header checked.
std::vector<uint8_t> WavSamples(const fs::path& path, uint32_t rate) {
  const auto bytes = test::ReadFileBytes(path);
  EXPECT_GE(bytes.size(), 44u);
  // The EXPECT above does not leave the function, so this return keeps the reads below inside the
  // buffer.
  if (bytes.size() < 44) return {};
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Little16(bytes, 20), 1u) << "PCM";
  EXPECT_EQ(Little16(bytes, 22), 1u) << "mono";
  EXPECT_EQ(Little32(bytes, 24), rate);
  EXPECT_EQ(Little16(bytes, 34), 8u) << "bits";
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  const uint32_t size = Little32(bytes, 40);
  // An odd number of samples is followed by a pad byte that the data size leaves out. Five samples
  // give a RIFF size of 36 + 5 + 1 = 42 and a file of 50 bytes.
  EXPECT_EQ(Little32(bytes, 4), 36 + size + size % 2);
  EXPECT_EQ(bytes.size(), 44 + size + size % 2);
  // The end is capped at the file's own, so a header that claims too many samples fails the checks
  // above but reads nothing past the buffer.
  return std::vector<uint8_t>(bytes.begin() + 44,
                              bytes.begin() + 44 + std::min<size_t>(size, bytes.size() - 44));
}

// The samples the frames of a run at this rate hold: a frame is 1796/125875 of a second.
size_t SamplesOfFrames(size_t frames, uint64_t rate) { return frames * rate * 1796 / 125875; }

// Silence in unsigned 8-bit samples is 0x80. Loud is more than 16 steps away from it, so 0x70 and
// 0x90 themselves do not count.
size_t Loud(const std::vector<uint8_t>& samples) {
  return static_cast<size_t>(std::count_if(samples.begin(), samples.end(),
                                           [](uint8_t v) { return v < 0x70 || v > 0x90; }));
}

// The dot cloud is seeded from the clock; every run here starts at the same time of day.
test::CaptureResult RunShow(std::vector<std::string> args, const std::string& input,
                            const fs::path& dir = {}) {
  args.insert(args.end(), {"--time-of-day", "21:30:00.00"});
  return test::RunCapture(args, input, dir);
}

// Removes a run's folder at the end of a test, however it ends.
struct Folder {
  fs::path dir;
  ~Folder() { fs::remove_all(dir); }
};

// Both CRCs go into the string, so a difference in either one shows; the other fields of the trace
// are left out of the comparison.
std::vector<std::string> Pictures(const test::CaptureResult& run) {
  std::vector<std::string> rows;
  for (const auto& row : run.trace) rows.push_back(row.dacCrc + row.pictureCrc);
  return rows;
}

// The show without sound, from one run that the tests share: its frames and its sound file.
struct SilentRun {
  std::vector<std::string> pictures;
  std::vector<uint8_t> samples;
  int exitCode = -1;
};

const SilentRun& Silent() {
  static const SilentRun silent = [] {
    const auto run = RunShow({"--wav", "music.wav"}, "0\n");
    const Folder folder{run.dir};
    // The result is built before the destructor of folder runs, so the WAV file is still there to
    // be read.
    return SilentRun{Pictures(run), WavSamples(run.dir / "music.wav", 16000), run.exitCode};
  }();
  return silent;
}

TEST(SoundCapture, TheSoundBlasterAtSixteenThousandIsInStepWithTheFramesAndTheSameEachRun) {
  const auto first = RunShow({"--wav", "music.wav"}, "2\n16000\n");
  const Folder firstFolder{first.dir};
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_TRUE(first.err.empty()) << first.err;
  const auto samples = WavSamples(first.dir / "music.wav", 16000);
  ASSERT_FALSE(first.trace.empty());
  // The product is taken before the division, so rounding happens once for the whole run: at
  // 16000, one frame gives 228 samples but four give 913, not 912.
  EXPECT_EQ(samples.size(), SamplesOfFrames(first.trace.size(), 16000));
  EXPECT_GT(Loud(samples), samples.size() / 10);
  EXPECT_EQ(std::count(samples.begin(), samples.end(), 0) +
                std::count(samples.begin(), samples.end(), 255),
            0)
      << "clipped";

  const auto second = RunShow({"--wav", "music.wav"}, "2\n16000\n");
  const Folder secondFolder{second.dir};
  EXPECT_EQ(test::ReadFileBytes(second.dir / "music.wav"),
            test::ReadFileBytes(first.dir / "music.wav"));

  EXPECT_EQ(Pictures(first), Silent().pictures) << "the show with sound is the show without";
}

TEST(SoundCapture, WithoutSoundTheFileHoldsNoSamples) {
  EXPECT_EQ(Silent().exitCode, 0);
  EXPECT_FALSE(Silent().pictures.empty());
  // A missing file would give an empty vector too, but WavSamples fails the test for it.
  EXPECT_TRUE(Silent().samples.empty());
}

TEST(SoundCapture, ThePcSpeakerPlaysOnItsFewLevels) {
  // floor(1,193,182 / 10,000) = 119 levels.
  const auto run = RunShow({"--wav", "speaker.wav"}, "1\n10000\n");
  const Folder folder{run.dir};
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto samples = WavSamples(run.dir / "speaker.wav", 10000);
  EXPECT_EQ(samples.size(), SamplesOfFrames(run.trace.size(), 10000));
  EXPECT_GT(Loud(samples), samples.size() / 10);
  EXPECT_LE(std::set<uint8_t>(samples.begin(), samples.end()).size(), 119u);
}

TEST(SoundCapture, WithoutTheModuleTheShowRunsSilentAndUnchanged) {
  const Folder folder{test::MakeRunFolder()};
  const auto& dir = folder.dir;
  // The folder is made by the test and not by the run, so that the module can be taken away first.
  fs::remove(dir / "korvid.001");
  const auto run = RunShow({"--wav", "music.wav"}, "2\n16000\n", dir);
  EXPECT_EQ(run.exitCode, 0);
  // One line says why, never on the console.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("korvid.001"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("korvid.001"), std::string::npos);
  EXPECT_TRUE(WavSamples(dir / "music.wav", 16000).empty());
  EXPECT_EQ(Pictures(run), Silent().pictures);
}

TEST(SoundCapture, AnAnswerThatIsNotANumberEndsTheRunWithError106) {
  const auto run = RunShow({"--wav", "music.wav"}, "2abc\n");
  const Folder folder{run.dir};
  EXPECT_EQ(run.exitCode, 106);
  EXPECT_NE(run.out.find("Runtime error 106 at "), std::string::npos) << run.out;
  // The error comes before the first frame, so the trace has no rows.
  EXPECT_TRUE(run.trace.empty());
}

TEST(SoundCapture, AWavFileThatCannotBeMadeIsReportedBeforeTheRun) {
  const auto run = RunShow({"--wav", "no/such/folder/music.wav"}, "0\n");
  const Folder folder{run.dir};
  EXPECT_EQ(run.exitCode, 73);
  EXPECT_NE(run.err.find("no/such/folder/music.wav"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty());
}

}  // namespace
