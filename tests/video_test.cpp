#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "host/capture/video_pipe.h"
#include "tests/support/capture_run.h"

namespace {

using test::RunCapture;

// The picture is 320 x 400; the video tests scale it by 2 x 1, which keeps them quick and
// still shows that each pixel becomes a block.
constexpr int kScaleX = 2;
constexpr int kScaleY = 1;
constexpr int kWidth = 320 * kScaleX;
constexpr int kHeight = 400 * kScaleY;

bool HaveFfmpeg() { return host::FindOnPath("ffmpeg") && host::FindOnPath("ffprobe"); }

#define SKIP_WITHOUT_FFMPEG()                                                              \
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed (Debian package " \
                                     "ffmpeg): the video is not tested"

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Standard output of a shell command.
std::string Output(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string Probe(const std::filesystem::path& file, const std::string& stream,
                  const std::string& entries, bool countFrames = false) {
  return Output("ffprobe -v error " + std::string(countFrames ? "-count_frames " : "") +
                "-select_streams " + stream + " -show_entries " + entries +
                " -of default=nw=1:nk=1 " + Quote(file.string()));
}

// The --png file as 8-bit RGB, each pixel made a kScaleX by kScaleY block.
std::vector<uint8_t> ScaledPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  std::vector<uint8_t> scaled;
  scaled.reserve(static_cast<size_t>(kWidth) * kHeight * 3);
  for (uint32_t y = 0; y < image.height; ++y) {
    for (int repeat = 0; repeat < kScaleY; ++repeat) {
      for (uint32_t x = 0; x < image.width; ++x) {
        const uint8_t* pixel = &rgb[(y * image.width + x) * 3];
        for (int i = 0; i < kScaleX; ++i) scaled.insert(scaled.end(), pixel, pixel + 3);
      }
    }
  }
  return scaled;
}

// Keys in every frame make every effect that looks for one end at its first look: the show at
// its shortest, whatever its parts.
std::vector<std::string> ShortRun() {
  std::vector<std::string> args = {"--time-of-day", "12:00:00.00"};
  for (int frame = 1; frame <= 7000; ++frame) {
    args.push_back("--key");
    args.push_back(std::to_string(frame));
  }
  return args;
}

// Frames worth comparing: a few whose pictures differ from the frame before, spread over the run,
// and the last.
std::vector<uint64_t> ChosenFrames(const std::vector<test::TraceRow>& trace) {
  std::vector<uint64_t> changed;
  for (size_t i = 1; i < trace.size(); ++i) {
    if (trace[i].pictureCrc != trace[i - 1].pictureCrc || trace[i].dacCrc != trace[i - 1].dacCrc) {
      changed.push_back(trace[i].frame);
    }
  }
  std::vector<uint64_t> chosen;
  for (size_t k = 1; k <= 5 && !changed.empty(); ++k) {
    chosen.push_back(changed[(changed.size() - 1) * k / 5]);
  }
  chosen.push_back(trace.size());
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return chosen;
}

// One short run encoded losslessly, with pictures of the chosen frames, for all the tests of
// the file it makes.
class LosslessVideo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveFfmpeg()) return;
    const auto plain = RunCapture(ShortRun());
    chosen = new std::vector<uint64_t>(ChosenFrames(plain.trace));
    auto args = ShortRun();
    args.insert(args.end(), {"--video", "run.nut", "--video-scale",
                             std::to_string(kScaleX) + "x" + std::to_string(kScaleY)});
    for (const uint64_t frame : *chosen) {
      args.push_back("--png");
      args.push_back(std::to_string(frame) + ":" + std::to_string(frame) + ".png");
    }
    run = new test::CaptureResult(RunCapture(args));
  }
  static void TearDownTestSuite() {
    if (run != nullptr) std::filesystem::remove_all(run->dir);
    delete run;
    delete chosen;
    run = nullptr;
    chosen = nullptr;
  }
  void SetUp() override {
    SKIP_WITHOUT_FFMPEG();
    ASSERT_EQ(run->exitCode, 0) << run->err;
    ASSERT_FALSE(run->trace.empty());
  }

  static std::filesystem::path Video() { return run->dir / "run.nut"; }

  static test::CaptureResult* run;
  static std::vector<uint64_t>* chosen;
};

test::CaptureResult* LosslessVideo::run = nullptr;
std::vector<uint64_t>* LosslessVideo::chosen = nullptr;

TEST_F(LosslessVideo, HoldsEveryFrameOfTheRunAtTheScaledSizeAndAspect) {
  EXPECT_EQ(Probe(Video(), "v", "stream=codec_name"), "ffv1\n");
  EXPECT_EQ(Probe(Video(), "v", "stream=nb_read_frames", true),
            std::to_string(run->trace.size()) + "\n");
  EXPECT_EQ(Probe(Video(), "v", "stream=width,height"),
            std::to_string(kWidth) + "\n" + std::to_string(kHeight) + "\n");
  // Blocks of 2 x 1 are wider than they are high; shown at 4:3 the picture keeps its shape.
  EXPECT_EQ(Probe(Video(), "v", "stream=sample_aspect_ratio,display_aspect_ratio"),
            "5:6\n4:3\n");
}

TEST_F(LosslessVideo, FramesFollowEachOtherAtExactlyTheAdaptersRate) {
  EXPECT_EQ(Probe(Video(), "v", "stream=r_frame_rate"), "125875/1796\n");
  const auto timeBase = Probe(Video(), "v", "stream=time_base");
  uint64_t num = 0;
  uint64_t den = 0;
  ASSERT_EQ(std::sscanf(timeBase.c_str(), "%lu/%lu", &num, &den), 2) << timeBase;
  const auto times = Lines(Probe(Video(), "v", "packet=pts"));
  ASSERT_EQ(times.size(), run->trace.size());
  for (size_t i = 0; i < times.size(); ++i) {
    // Frame i starts at i * 1796 / 125875 seconds, to the tick.
    const uint64_t pts = std::stoull(times[i]);
    ASSERT_EQ(pts * num * 125875, i * 1796 * den) << "frame " << i + 1;
  }
}

TEST_F(LosslessVideo, ChosenFramesAreThePicturesOfThoseFramesScaled) {
  std::string select;
  for (const uint64_t frame : *chosen) {
    select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(frame - 1) +
              ")";
  }
  const auto decoded =
      Output("ffmpeg -v error -nostdin -i " + Quote(Video().string()) + " -vf " +
             Quote("select=" + select) + " -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -");
  const size_t frameBytes = static_cast<size_t>(kWidth) * kHeight * 3;
  ASSERT_EQ(decoded.size(), chosen->size() * frameBytes);
  size_t varied = 0;
  for (size_t k = 0; k < chosen->size(); ++k) {
    const auto expected = ScaledPng(run->dir / (std::to_string((*chosen)[k]) + ".png"));
    ASSERT_EQ(expected.size(), frameBytes) << "frame " << (*chosen)[k];
    const std::string_view got(decoded.data() + k * frameBytes, frameBytes);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }))
        << "frame " << (*chosen)[k] << " differs from its --png";
    if (std::any_of(expected.begin(), expected.end(),
                    [&](uint8_t v) { return v != expected[0]; })) {
      ++varied;
    }
  }
  // Comparing uniform pictures only would prove little.
  EXPECT_GE(varied, 2u);
}

// A run of korvid-capture with a chosen PATH, in a fresh run folder.
struct PlainRun {
  int exitCode = -1;
  std::string out;
  std::string err;
  std::filesystem::path dir;
};

PlainRun RunWithPath(const std::string& path, const std::vector<std::string>& args) {
  PlainRun result;
  result.dir = test::MakeRunFolder();
  std::string command = "cd " + Quote(result.dir.string()) + " && echo 0 | PATH=" + Quote(path) +
                        " " + Quote(std::string(KORVID_BIN_DIR) + "/korvid-capture");
  for (const auto& arg : args) command += " " + Quote(arg);
  command += " > stdout.txt 2> stderr.txt";
  const int status = std::system(command.c_str());
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream out(result.dir / "stdout.txt");
  std::ifstream err(result.dir / "stderr.txt");
  std::stringstream o;
  std::stringstream e;
  o << out.rdbuf();
  e << err.rdbuf();
  result.out = o.str();
  result.err = e.str();
  return result;
}

TEST(VideoOptions, NamesAndScalesThatCannotWorkAreRefusedBeforeTheRun) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const Case cases[] = {
      {{"--video", "show.mkv"}, "Matroska"},
      {{"--video", "show.webm"}, "Matroska"},
      {{"--video", "show.avi"}, ".nut"},
      {{"--video", "show"}, ".mp4"},
      {{"--video-scale", "0x3"}, "--video-scale"},
      {{"--video-scale", "5"}, "--video-scale"},
      {{"--video-scale", "11x1"}, "--video-scale"},
      {{"--video-scale", "5x3x"}, "--video-scale"},
  };
  for (const auto& c : cases) {
    const auto result = RunCapture(c.args);
    EXPECT_EQ(result.exitCode, 64) << c.args[1];
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_TRUE(result.trace.empty()) << "ran although " << c.args[1];
    std::filesystem::remove_all(result.dir);
  }
}

TEST(VideoOptions, MissingFfmpegIsOneLineNamingThePackageBeforeTheRun) {
  const auto empty = test::MakeRunFolder() / "no-programs";
  std::filesystem::create_directories(empty);
  const auto result = RunWithPath(empty.string(), {"--video", "show.mp4"});
  EXPECT_EQ(result.exitCode, 69);
  EXPECT_EQ(result.out, "") << "the dialogue began";
  ASSERT_EQ(Lines(result.err).size(), 1u) << result.err;
  EXPECT_NE(result.err.find("ffmpeg"), std::string::npos);
  EXPECT_NE(result.err.find("Debian package: ffmpeg"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(result.dir / "show.mp4"));
  std::filesystem::remove_all(empty.parent_path());
  std::filesystem::remove_all(result.dir);
}

TEST(VideoOptions, AFileThatCannotBeMadeIsReportedBeforeTheRun) {
  const auto result = RunCapture({"--video", "no-such-folder/show.mp4"});
  EXPECT_EQ(result.exitCode, 73);
  EXPECT_NE(result.err.find("no-such-folder/show.mp4"), std::string::npos) << result.err;
  EXPECT_TRUE(result.trace.empty());
  std::filesystem::remove_all(result.dir);
}

// An encoder that fails, at once or part way, must neither hang the run nor end it unseen.
TEST(VideoEncoder, AnEncoderThatStopsIsReportedAndTheRunStillEnds) {
  struct Case {
    const char* script;
    const char* reason;
  };
  const Case cases[] = {
      {"exit 3", "ffmpeg ended with exit code 3"},
      {"head -c 1000000 <&3 > /dev/null; exit 0", "the encoder stopped reading"},
  };
  for (const auto& c : cases) {
    const auto programs = test::MakeRunFolder();
    const auto fake = programs / "ffmpeg";
    std::ofstream(fake) << "#!/bin/sh\n" << c.script << "\n";
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    const auto result = RunWithPath(programs.string() + ":/usr/bin:/bin", {"--video", "show.nut"});
    EXPECT_EQ(result.exitCode, 1) << c.script;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    std::filesystem::remove_all(programs);
    std::filesystem::remove_all(result.dir);
  }
}

}  // namespace
