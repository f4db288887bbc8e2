#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "host/capture/video_format.h"
#include "host/capture/video_picture.h"
#include "host/capture/video_pipe.h"
#include "host/capture/video_sink.h"
#include "host/frame/monitor_frames.h"
#include "host/look/look.h"
#include "tests/support/capture_run.h"
#include "tests/support/indexed_png.h"

namespace {

using test::RunCapture;

// The picture is 320 x 400; the video tests scale it by 2 x 1, which keeps them quick and
// still shows that each pixel becomes a block.
constexpr int kScaleX = 2;
constexpr int kScaleY = 1;
constexpr int kWidth = 320 * kScaleX;
constexpr int kHeight = 400 * kScaleY;

bool HaveFfmpeg() { return host::FindOnPath("ffmpeg") && host::FindOnPath("ffprobe"); }

#define SKIP_WITHOUT_FFMPEG()                                             \
  if (!HaveFfmpeg())                                                      \
  GTEST_SKIP() << "ffmpeg and ffprobe are not installed (Debian package " \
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

// The --png file as 8-bit RGB, each pixel made a scaleX by scaleY block.
std::vector<uint8_t> ScaledPng(const std::filesystem::path& path, int scaleX = kScaleX,
                               int scaleY = kScaleY) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  std::vector<uint8_t> scaled;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (int repeat = 0; repeat < scaleY; ++repeat) {
      for (uint32_t x = 0; x < image.width; ++x) {
        const uint8_t* pixel = &rgb[(y * image.width + x) * 3];
        for (int i = 0; i < scaleX; ++i) scaled.insert(scaled.end(), pixel, pixel + 3);
      }
    }
  }
  return scaled;
}

// Keys in every frame make every effect that looks for one end at its first look: the show at
// its shortest, whatever its parts. The keys end with its last frame, as a key for a frame the
// run never reaches is reported.
std::vector<std::string> KeysUpTo(size_t last) {
  std::vector<std::string> args = {"--time-of-day", "12:00:00.00"};
  for (size_t frame = 1; frame <= last; ++frame) {
    args.push_back("--key");
    args.push_back(std::to_string(frame));
  }
  return args;
}

std::vector<std::string> ShortRun() {
  static const size_t frames = [] {
    const auto probe = RunCapture(KeysUpTo(7000));
    std::filesystem::remove_all(probe.dir);
    return probe.trace.size();
  }();
  return KeysUpTo(frames);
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

// The Sound Blaster at a rate that gives no whole number of samples a frame.
constexpr int kRate = 16000;
const std::string kWithSound = "2\n" + std::to_string(kRate) + "\n";

// The samples that fit `frames` frames at kRate: a frame lasts 1796/125875 of a second.
uint64_t SamplesOfFrames(uint64_t frames) { return frames * kRate * 1796 / 125875; }

// Where the encoder puts frame n, for a seek that lands on it: half a frame before it starts.
std::string SeekTo(uint64_t frame) {
  const double seconds = (static_cast<double>(frame) - 1.5) * 1796.0 / 125875.0;
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", seconds > 0 ? seconds : 0.0);
  return text;
}

// The first frame from `frame` on, as 8-bit RGB.
std::string DecodedFrame(const std::filesystem::path& video, uint64_t frame) {
  return Output("ffmpeg -v error -nostdin -ss " + SeekTo(frame) + " -i " + Quote(video.string()) +
                " -map 0:v -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
}

// The presentation times of a stream's packets, in its time base, in order of time.
std::vector<uint64_t> PacketTimes(const std::filesystem::path& file, const std::string& stream) {
  std::vector<uint64_t> times;
  for (const auto& line : Lines(Probe(file, stream, "packet=pts")))
    times.push_back(std::stoull(line));
  std::sort(times.begin(), times.end());
  return times;
}

// Checks that frame i starts at i * 1796 / 125875 seconds, to the tick, for all frames.
void ExpectExactFrameTimes(const std::filesystem::path& file, size_t frames) {
  EXPECT_EQ(Probe(file, "v", "stream=r_frame_rate"), "125875/1796\n");
  const auto timeBase = Probe(file, "v", "stream=time_base");
  unsigned long long num = 0;
  unsigned long long den = 0;
  ASSERT_EQ(std::sscanf(timeBase.c_str(), "%llu/%llu", &num, &den), 2) << timeBase;
  const auto times = PacketTimes(file, "v");
  ASSERT_EQ(times.size(), frames) << "frames in the video";
  for (size_t i = 0; i < times.size(); ++i) {
    ASSERT_EQ(times[i] * num * 125875, i * 1796 * den) << "frame " << i + 1;
  }
}

// One short run with sound encoded losslessly, with its pictures of chosen frames and its
// sound as a WAV, for all the tests of the file it makes.
class LosslessVideo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveFfmpeg()) return;
    const auto plain = RunCapture(ShortRun(), kWithSound);
    std::filesystem::remove_all(plain.dir);
    chosen = new std::vector<uint64_t>(ChosenFrames(plain.trace));
    auto args = ShortRun();
    args.insert(args.end(), {"--video", "run.nut", "--wav", "run.wav", "--video-scale",
                             std::to_string(kScaleX) + "x" + std::to_string(kScaleY)});
    for (const uint64_t frame : *chosen) {
      args.push_back("--png");
      args.push_back(std::to_string(frame) + ":" + std::to_string(frame) + ".png");
    }
    run = new test::CaptureResult(RunCapture(args, kWithSound));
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

TEST_F(LosslessVideo, IsLosslessAtTheScaledSizeAndShownAtFourToThree) {
  EXPECT_EQ(Probe(Video(), "v", "stream=codec_name"), "ffv1\n");
  EXPECT_EQ(Probe(Video(), "v", "stream=width,height"),
            std::to_string(kWidth) + "\n" + std::to_string(kHeight) + "\n");
  // Blocks of 2 x 1 are wider than they are high; shown at 4:3 the picture keeps its shape.
  EXPECT_EQ(Probe(Video(), "v", "stream=sample_aspect_ratio,display_aspect_ratio"), "5:6\n4:3\n");
}

TEST_F(LosslessVideo, HoldsEveryFrameOnceAtExactlyTheAdaptersRate) {
  ExpectExactFrameTimes(Video(), run->trace.size());
}

TEST_F(LosslessVideo, ChosenFramesAreThePicturesOfThoseFramesScaled) {
  const size_t frameBytes = static_cast<size_t>(kWidth) * kHeight * 3;
  size_t varied = 0;
  for (const uint64_t frame : *chosen) {
    const auto decoded = DecodedFrame(Video(), frame);
    const auto expected = ScaledPng(run->dir / (std::to_string(frame) + ".png"));
    ASSERT_EQ(expected.size(), frameBytes) << "frame " << frame;
    ASSERT_EQ(decoded.size(), frameBytes) << "frame " << frame;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), decoded.begin(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }))
        << "frame " << frame << " differs from its --png";
    if (std::any_of(expected.begin(), expected.end(),
                    [&](uint8_t v) { return v != expected[0]; })) {
      ++varied;
    }
  }
  // Comparing uniform pictures only would prove little.
  EXPECT_GE(varied, 2u);
}

TEST_F(LosslessVideo, TheSoundIsTheRunsMusicAndLastsAsLongAsTheFrames) {
  EXPECT_EQ(Probe(Video(), "a", "stream=codec_name,sample_rate,channels"),
            "pcm_u8\n" + std::to_string(kRate) + "\n1\n");
  const auto decoded =
      Output("ffmpeg -v error -nostdin -i " + Quote(Video().string()) + " -map 0:a -f u8 -");
  EXPECT_EQ(decoded.size(), SamplesOfFrames(run->trace.size()));
  // The picture of frame n shows while the music of frame n + 1 plays; the first frame's music
  // comes before any picture, and the music stops with the show, under its last picture.
  const auto wav = test::ReadFileBytes(run->dir / "run.wav");
  const size_t firstFrame = SamplesOfFrames(1);
  ASSERT_GT(wav.size(), 44 + firstFrame);
  std::string music(wav.begin() + 44 + static_cast<std::ptrdiff_t>(firstFrame), wav.end());
  music.resize(SamplesOfFrames(run->trace.size()), '\x80');
  EXPECT_TRUE(decoded == music) << "the video's sound is not the --wav of the run, in step";
  // Music, not silence.
  EXPECT_NE(decoded.find_first_not_of('\x80'), std::string::npos);
}

double PeakSignalToNoise(const std::vector<uint8_t>& expected, const std::string& got) {
  double squares = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const double d = expected[i] - static_cast<uint8_t>(got[i]);
    squares += d * d;
  }
  if (squares == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(expected.size()) / squares);
}

// The default container: H.264 in MP4 with AAC, checked on a small picture to stay quick.
TEST(Mp4Video, KeepsTheExactRateTheColoursAndTheSoundInStep) {
  SKIP_WITHOUT_FFMPEG();
  auto args = ShortRun();
  // A file name that ffmpeg alone would take for its standard output.
  const std::string name = "pipe:1.mp4";
  args.insert(args.end(), {"--video", name, "--video-scale", "1x1"});
  // Frames every short run reaches: the first title line and the pause last 430.
  const std::vector<uint64_t> pictures = {100, 200, 300, 400};
  for (const uint64_t frame : pictures) {
    args.push_back("--png");
    args.push_back(std::to_string(frame) + ":" + std::to_string(frame) + ".png");
  }
  const auto result = RunCapture(args, kWithSound);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto video = result.dir / name;
  EXPECT_EQ(Probe(video, "v", "stream=codec_name,profile,pix_fmt"),
            "h264\nHigh 4:4:4 Predictive\nyuv444p\n");
  // Visually lossless, in the colours the file says it holds: a matrix, range or plane taken
  // wrongly costs far more than this.
  for (const uint64_t frame : pictures) {
    const auto expected = ScaledPng(result.dir / (std::to_string(frame) + ".png"), 1, 1);
    const auto decoded = DecodedFrame(video, frame);
    ASSERT_EQ(decoded.size(), expected.size()) << "frame " << frame;
    EXPECT_GT(PeakSignalToNoise(expected, decoded), 40.0) << "frame " << frame;
  }
  ExpectExactFrameTimes(video, result.trace.size());
  EXPECT_EQ(Probe(video, "a", "stream=codec_name"), "aac\n");
  const double frames = std::stod(Probe(video, "v", "stream=duration"));
  const double sound = std::stod(Probe(video, "a", "stream=duration"));
  EXPECT_NEAR(sound, frames, 1796.0 / 125875.0);
  std::filesystem::remove_all(result.dir);
}

// The MP4's frames go to ffmpeg as the 320 x 400 picture in planes of Y, Cb and Cr, and its
// filter makes the blocks: each sample must come out as its block, exactly, at every scale.
TEST(Mp4Video, TheEncodersBlocksRepeatEachSampleExactly) {
  SKIP_WITHOUT_FFMPEG();
  std::string error;
  const auto format = host::VideoFormatFor("show.mp4", error);
  ASSERT_TRUE(format) << error;
  const std::filesystem::path dir = test::MakeRunFolder();
  const auto input = dir / "picture.yuv";
  std::vector<uint8_t> planes(320 * 400 * 3);
  uint32_t seed = 5;
  for (auto& v : planes) {
    seed = seed * 1103515245u + 12345u;
    v = static_cast<uint8_t>(seed >> 16);
  }
  std::ofstream(input, std::ios::binary)
      .write(reinterpret_cast<const char*>(planes.data()),
             static_cast<std::streamsize>(planes.size()));
  for (const host::VideoScale scale : {host::VideoScale{5, 3}, host::VideoScale{2, 1},
                                       host::VideoScale{3, 7}, host::VideoScale{10, 10}}) {
    const auto args = host::EncoderArguments(*format, scale, std::nullopt, "file:show.mp4");
    const auto vf = std::find(args.begin(), args.end(), "-vf");
    ASSERT_NE(vf, args.end());
    const auto size = std::find(args.begin(), args.end(), "-video_size");
    ASSERT_NE(size, args.end());
    ASSERT_EQ(*(size + 1), "320x400");
    const auto out = Output(
        "ffmpeg -v error -nostdin -f rawvideo -pix_fmt yuv444p -video_size "
        "320x400 -i " +
        Quote(input.string()) + " -vf " + Quote(*(vf + 1)) + " -f rawvideo -pix_fmt yuv444p -");
    const size_t width = 320u * static_cast<size_t>(scale.x);
    const size_t height = 400u * static_cast<size_t>(scale.y);
    ASSERT_EQ(out.size(), width * height * 3) << scale.x << "x" << scale.y;
    size_t wrong = 0;
    for (size_t p = 0; p < 3; ++p) {
      for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
          const uint8_t want = planes[p * 128000 + y / static_cast<size_t>(scale.y) * 320 +
                                      x / static_cast<size_t>(scale.x)];
          wrong += static_cast<uint8_t>(out[(p * height + y) * width + x]) != want;
        }
      }
    }
    EXPECT_EQ(wrong, 0u) << scale.x << "x" << scale.y;
  }
  std::filesystem::remove_all(dir);
}

// The upload's frames go to ffmpeg as the archive's do, and its filter makes the 10 x 6 blocks
// and the 4:2:0: each chroma sample lies within one block, so every sample must come out as
// its block, exactly.
TEST(UploadVideo, TheEncodersBlocksKeepEachPixelsColourWhole) {
  SKIP_WITHOUT_FFMPEG();
  std::string error;
  const auto format = host::VideoFormatFor("show.mp4", error, host::VideoProfile::kUpload, 60);
  ASSERT_TRUE(format) << error;
  const std::filesystem::path dir = test::MakeRunFolder();
  const auto input = dir / "picture.yuv";
  std::vector<uint8_t> planes(320 * 400 * 3);
  uint32_t seed = 9;
  for (auto& v : planes) {
    seed = seed * 1103515245u + 12345u;
    v = static_cast<uint8_t>(seed >> 16);
  }
  std::ofstream(input, std::ios::binary)
      .write(reinterpret_cast<const char*>(planes.data()),
             static_cast<std::streamsize>(planes.size()));
  const auto args = host::EncoderArguments(*format, host::ProfileScale(format->profile, {}),
                                           std::nullopt, "file:show.mp4");
  const auto vf = std::find(args.begin(), args.end(), "-vf");
  ASSERT_NE(vf, args.end());
  const auto pixels = std::find(args.begin(), args.end(), "-pix_fmt");
  ASSERT_NE(pixels, args.end());
  ASSERT_EQ(*(pixels + 1), "yuv444p");
  const auto out = Output(
      "ffmpeg -v error -nostdin -f rawvideo -pix_fmt yuv444p -video_size "
      "320x400 -i " +
      Quote(input.string()) + " -vf " + Quote(*(vf + 1)) + " -f rawvideo -pix_fmt yuv420p -");
  ASSERT_EQ(out.size(), 3200u * 2400 * 3 / 2);
  size_t wrong = 0;
  size_t at = 0;
  for (size_t p = 0; p < 3; ++p) {
    const size_t width = p == 0 ? 3200 : 1600;
    const size_t height = p == 0 ? 2400 : 1200;
    const size_t blockX = width / 320;
    const size_t blockY = height / 400;
    for (size_t y = 0; y < height; ++y) {
      for (size_t x = 0; x < width; ++x, ++at) {
        const uint8_t want = planes[p * 128000 + y / blockY * 320 + x / blockX];
        wrong += static_cast<uint8_t>(out[at]) != want;
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
  std::filesystem::remove_all(dir);
}

// A run of korvid-capture with a chosen PATH, in a fresh run folder.
struct PlainRun {
  int exitCode = -1;
  std::string out;
  std::string err;
  std::filesystem::path dir;
};

// A run that hangs is ended after two minutes, with exit code 124.
PlainRun RunWithPath(const std::string& path, const std::vector<std::string>& args,
                     const std::string& input = "0\n") {
  PlainRun result;
  result.dir = test::MakeRunFolder();
  std::ofstream(result.dir / "stdin.txt") << input;
  std::string command = "cd " + Quote(result.dir.string()) + " && PATH=" + Quote(path) + " " +
                        Quote(host::FindOnPath("timeout").value_or("timeout")) + " 120 " +
                        Quote(std::string(KORVID_BIN_DIR) + "/korvid-capture");
  for (const auto& arg : args) command += " " + Quote(arg);
  command += " < stdin.txt > stdout.txt 2> stderr.txt";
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

TEST(VideoOptions, TheLookIsSharpOrVga) {
  const auto result = RunCapture({"--video", "x.nut", "--video-look", "crt"});
  EXPECT_EQ(result.exitCode, 64);
  EXPECT_NE(result.err.find("expected --video-look sharp or vga, got \"crt\""), std::string::npos)
      << result.err;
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
      {{"--video-quality", "best"}, "--video-quality"},
      {{"--video-for", "tv"}, "--video-for"},
      {{"--video-rate", "50"}, "--video-rate"},
      {{"--video-rate", "60"}, "archive"},
      {{"--video-for", "web", "--video-scale", "2x2"}, "1600 x 1200"},
      {{"--video-for", "upload", "--video-quality", "small"}, "3200 x 2400"},
      {{"--video-for", "upload", "--video", "show.webm"}, ".mp4"},
      {{"--video-for", "web", "--video", "show.nut"}, ".webm"},
      {{"--video-for", "web", "--video", "show.mkv"}, ".webm"},
      {{"--video-for", "web", "--video-rate", "native", "--video", "show.webm"}, "milliseconds"},
  };
  for (const auto& c : cases) {
    const auto result = RunCapture(c.args);
    EXPECT_EQ(result.exitCode, 64) << c.args.back();
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_TRUE(result.trace.empty()) << "ran although " << c.args.back();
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
    auto args = ShortRun();
    args.insert(args.end(), {"--video", "show.nut"});
    const auto result = RunWithPath(programs.string() + ":/usr/bin:/bin", args);
    EXPECT_EQ(result.exitCode, 1) << c.script;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    std::filesystem::remove_all(programs);
    std::filesystem::remove_all(result.dir);
  }
}

// ffmpeg failing while it takes the sound as well must not leave the two programs waiting on
// each other: it waits for sound the show makes only once its frame is taken.
TEST(VideoEncoder, AnEncoderFailingWithTheSoundToReadDoesNotHoldUpTheRun) {
  SKIP_WITHOUT_FFMPEG();
  auto args = ShortRun();
  args.insert(args.end(), {"--video", "/dev/full", "--video-scale", "1x1"});
  const auto result = RunWithPath("/usr/bin:/bin", args, kWithSound);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("/dev/full: ffmpeg ended with exit code"), std::string::npos)
      << result.err;
  std::filesystem::remove_all(result.dir);
}

}  // namespace

namespace {

// --frames A-B: the video holds pictures A to B, each with the music that plays while it shows,
// made after a run that records nothing before A.
TEST(ClipVideo, HoldsOnlyItsFramesAndTheMusicUnderThem) {
  SKIP_WITHOUT_FFMPEG();
  const auto result = RunCapture({"--frames", "1339-1400", "--video", "clip.nut", "--video-scale",
                                  "1x1", "--wav", "clip.wav", "--time-of-day", "12:00:00.00"},
                                 kWithSound);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.trace.size(), 1400u) << "the trace holds the frames the run went through";
  const auto video = result.dir / "clip.nut";
  EXPECT_EQ(Probe(video, "v", "stream=nb_read_frames", true), "62\n");
  const auto decoded =
      Output("ffmpeg -v error -nostdin -i " + Quote(video.string()) + " -map 0:a -f u8 -");
  ASSERT_EQ(decoded.size(), SamplesOfFrames(1401) - SamplesOfFrames(1339));
  // The --wav clip holds the music of frames 1339 to 1400; under picture n plays frame n + 1's.
  const auto wav = test::ReadFileBytes(result.dir / "clip.wav");
  const size_t skip = 44 + SamplesOfFrames(1339) - SamplesOfFrames(1338);
  const size_t shared = SamplesOfFrames(1400) - SamplesOfFrames(1339);
  ASSERT_GE(wav.size(), skip + shared);
  const std::string music(wav.begin() + static_cast<long>(skip),
                          wav.begin() + static_cast<long>(skip + shared));
  EXPECT_TRUE(decoded.compare(0, shared, music) == 0) << "the video's sound is not the clip's";
  EXPECT_NE(decoded.find_first_not_of('\x80'), std::string::npos) << "silence, not music";
}

// --video-look vga: 3200 x 2400 by default, each frame the vga look of its picture, as the
// look's tables draw it; a scale too small for its lines says so and draws the blocks.
TEST(LookedVideo, IsTheVgaLookOfEachFrameAtItsWholeSize) {
  SKIP_WITHOUT_FFMPEG();
  const auto result = RunCapture({"--frames", "890-891", "--video", "looked.nut", "--video-look",
                                  "vga", "--png", "890:890.png"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto video = result.dir / "looked.nut";
  EXPECT_EQ(Probe(video, "v", "stream=width,height"), "3200\n2400\n");
  EXPECT_EQ(Probe(video, "v", "stream=display_aspect_ratio"), "4:3\n");
  const auto frame = test::ReadIndexedPng(result.dir / "890.png");
  ASSERT_TRUE(frame);
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    uint32_t c = 0;
    for (int k = 0; k < 3; ++k) {
      const uint8_t v = frame->dac[3 * i + k];
      c = c << 8 | static_cast<uint8_t>(v << 2 | v >> 4);
    }
    colours[i] = c;
  }
  std::vector<uint32_t> drawn(3200 * 2400);
  host::DrawLook(host::VgaTables(3200, 2400), frame->picture.data(), colours, drawn.data(), 3200);
  const std::string decoded = Output("ffmpeg -v error -nostdin -i " + Quote(video.string()) +
                                     " -map 0:v -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(decoded.size(), drawn.size() * 3);
  size_t differing = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      if (static_cast<uint8_t>(decoded[3 * i + k]) !=
          static_cast<uint8_t>(drawn[i] >> (16 - 8 * k))) {
        ++differing;
      }
    }
  }
  EXPECT_EQ(differing, 0u);

  const auto small = RunCapture({"--frames", "890-890", "--video", "small.nut", "--video-look",
                                 "vga", "--video-scale", "2x2"});
  ASSERT_EQ(small.exitCode, 0) << small.err;
  EXPECT_NE(small.err.find("--video-look vga: 800 rows give too few pixels a scan line"),
            std::string::npos)
      << small.err;
  EXPECT_EQ(Probe(small.dir / "small.nut", "v", "stream=width,height"), "640\n800\n");
}

// A clip that begins after the show's last frame (6,739 without keys) holds nothing: one line
// names the clip and the last frame, and neither its sound nor its video is left.
TEST(ClipVideo, AClipTheRunNeverReachesIsOneLineAndNoFile) {
  for (const std::string output : {"--wav", "--video"}) {
    SCOPED_TRACE(output);
    if (output == "--video" && !HaveFfmpeg()) continue;
    const std::string file = output == "--wav" ? "clip.wav" : "clip.nut";
    const auto result = RunCapture({"--frames", "7000-8000", output, file});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    ASSERT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find("--frames 7000-8000: the run ended at frame 6739"), std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(result.dir / file)) << "left behind";
    EXPECT_EQ(result.trace.size(), 6739u) << "the trace is not of the clip";
    for (const auto& entry : std::filesystem::directory_iterator(result.dir)) {
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
    std::filesystem::remove_all(result.dir);
  }
}

// Clips of a few frames with sound, in every profile: ffmpeg reads more sound at a time than so
// few frames make, so neither of its pipes may wait for the other to end.
TEST(ClipVideo, AClipOfAFewFramesWithSoundHoldsEachPicture) {
  SKIP_WITHOUT_FFMPEG();
  struct Case {
    std::vector<std::string> args;
    const char* file;
    uint64_t frames;
    bool sixty;  // pictures as a 60 Hz monitor shows them
  };
  const Case cases[] = {
      {{}, "x.nut", 1, false},
      {{}, "x.nut", 2, false},
      {{}, "x.nut", 3, false},
      {{"--video-scale", "1x1"}, "a.mp4", 2, false},
      {{"--video-for", "web"}, "w.mp4", 2, true},
      {{"--video-for", "web"}, "w.webm", 2, true},
      {{"--video-for", "web", "--video-rate", "native"}, "w.mp4", 2, false},
      {{"--video-for", "upload"}, "u.mp4", 2, true},
      {{"--video-look", "vga"}, "v.nut", 2, false},
  };
  for (const auto& c : cases) {
    auto args = c.args;
    args.insert(args.end(),
                {"--frames", "1339-" + std::to_string(1338 + c.frames), "--video", c.file});
    SCOPED_TRACE(args[args.size() - 3] + " " + args.back() + " " +
                 (c.args.empty() ? "" : c.args.back()));
    const auto result = RunCapture(args, kWithSound);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const uint64_t pictures = c.sixty ? host::RefreshesBefore(c.frames, 60) : c.frames;
    EXPECT_EQ(Probe(result.dir / c.file, "v", "stream=nb_read_frames", true),
              std::to_string(pictures) + "\n");
    std::filesystem::remove_all(result.dir);
  }
}

TEST(ClipVideo, TheProgressCountsTheFramesOfTheClip) {
  struct Case {
    uint64_t first, last, frames;
  };
  for (const Case c :
       {Case{1, UINT64_MAX, 6739}, Case{1339, 2338, 1000}, Case{6000, UINT64_MAX, 740},
        Case{6000, 9000, 740}, Case{7000, 8000, 0}, Case{5, 5, 1}}) {
    EXPECT_EQ(host::VideoFrames({c.first, c.last}), c.frames) << c.first << "-" << c.last;
  }
}

// A stopped run leaves no shorter video that could pass for the whole show.
TEST(ClipVideo, AStoppedRunLeavesNoVideo) {
  SKIP_WITHOUT_FFMPEG();
  const auto dir = test::MakeRunFolder();
  const std::string command = "cd " + Quote(dir.string()) +
                              " && KORVID_CAPTURE_TEST_SIGNAL=300:TERM " KORVID_BIN_DIR
                              "/korvid-capture --dir . --video v.mp4 --video-scale 1x1 "
                              "< /dev/null > /dev/null 2> err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const auto name = entry.path().filename().string();
    EXPECT_TRUE(name == "korvid.exe" || name == "korvid.001" || name == "err.txt") << name;
  }
}

}  // namespace

namespace {

// BT.709 in the range of video, for 8-bit R, G and B.
double LumaOf(const uint8_t* rgb) {
  return 16 + 219 * (0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]) / 255;
}

// Pictures of 4 x 2 pixels, as 4:2:0 makes two chroma samples of them.
TEST(Yuv420Pictures, LumaForEachPixelAndChromaFromTheMeanOfItsFour) {
  struct Colour {
    uint8_t r, g, b;
  };
  struct Case {
    const char* name;
    Colour left[4];   // the left 2 x 2: top left, top right, bottom left, bottom right
    Colour right[4];  // the right 2 x 2
    uint8_t y[8];     // top row, then bottom row
    uint8_t cb[2];
    uint8_t cr[2];
  };
  constexpr Colour kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0},
      kBlue{0, 0, 255};
  const Case cases[] = {
      // BT.709's own values for its primaries, and black and white at the ends of the range.
      {"primaries",
       {kRed, kRed, kRed, kRed},
       {kGreen, kGreen, kGreen, kGreen},
       {63, 63, 173, 173, 63, 63, 173, 173},
       {102, 42},
       {240, 26}},
      {"ends",
       {kBlack, kBlack, kBlack, kBlack},
       {kWhite, kWhite, kWhite, kWhite},
       {16, 16, 235, 235, 16, 16, 235, 235},
       {128, 128},
       {128, 128}},
      // A red line over a black one, as a 400-line screen gives: the colour's half of the cell.
      {"halves",
       {kRed, kRed, kBlack, kBlack},
       {kBlue, kWhite, kBlue, kWhite},
       {63, 63, 32, 235, 16, 16, 32, 235},
       {115, 184},
       {184, 123}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> rgb0(4 * 2 * 4);
    const auto put = [&](int x, int y, Colour colour) {
      uint8_t* p = &rgb0[static_cast<size_t>((y * 4 + x) * 4)];
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    };
    for (int i = 0; i < 4; ++i) {
      put(i % 2, i / 2, c.left[i]);
      put(2 + i % 2, i / 2, c.right[i]);
    }
    std::vector<uint8_t> planes(12);
    host::Yuv420FromRgb0(rgb0.data(), 4, 2, 0, 2, planes.data());
    const std::vector<uint8_t> want = {c.y[0], c.y[1], c.y[2],  c.y[3],  c.y[4],  c.y[5],
                                       c.y[6], c.y[7], c.cb[0], c.cb[1], c.cr[0], c.cr[1]};
    EXPECT_EQ(planes, want) << c.name;
  }
}

// A clip of the plasma, whose every frame differs from the one before.
constexpr uint64_t kClipFirst = 1339;
constexpr uint64_t kClipFrames = 30;
const std::string kClip =
    std::to_string(kClipFirst) + "-" + std::to_string(kClipFirst + kClipFrames - 1);

struct Profile {
  const char* name;
  std::vector<std::string> args;
  const char* file;
  const char* codec;  // the video's, then its profile, pixels, size, rate and level
  const char* profile;
  const char* pixels;
  int width;
  int height;
  const char* rate;
  const char* level;  // ffprobe's, or empty where the codec names none
  const char* sound;
};

void PrintTo(const Profile& p, std::ostream* os) { *os << p.name; }

class VideoProfiles : public ::testing::TestWithParam<Profile> {};

TEST_P(VideoProfiles, HoldTheirCodecSizeRateLevelAndSoundInStep) {
  SKIP_WITHOUT_FFMPEG();
  const Profile& p = GetParam();
  auto args = p.args;
  args.insert(args.end(), {"--frames", kClip, "--video", p.file});
  const auto result = RunCapture(args, kWithSound);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto video = result.dir / p.file;
  const auto expect = [&](const char* entry, const std::string& value) {
    EXPECT_EQ(Probe(video, "v", std::string("stream=") + entry), value + "\n") << entry;
  };
  expect("codec_name", p.codec);
  expect("profile", p.profile);
  expect("pix_fmt", p.pixels);
  expect("width", std::to_string(p.width));
  expect("height", std::to_string(p.height));
  expect("r_frame_rate", p.rate);
  if (*p.level != 0) expect("level", p.level);
  // Shown at 4:3 with square pixels.
  EXPECT_EQ(Probe(video, "v", "stream=display_aspect_ratio"), "4:3\n");
  const bool sixty = std::string(p.rate) == "60/1";
  const uint64_t pictures = sixty ? host::RefreshesBefore(kClipFrames, 60) : kClipFrames;
  EXPECT_EQ(Probe(video, "v", "stream=nb_read_frames", true), std::to_string(pictures) + "\n");
  EXPECT_EQ(Probe(video, "a", "stream=codec_name"), std::string(p.sound) + "\n");
  // MP4 and MOV with their index before the pictures, so that they play while they download.
  if (std::filesystem::path(p.file).extension() != ".webm") {
    const auto bytes = test::ReadFileBytes(video);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    EXPECT_LT(text.find("moov"), text.find("mdat")) << "the index is behind the pictures";
  }

  // The clip lasts as long as its frames on the adapter, in pictures and in sound, both from 0:
  // the sound is in step with the pictures to within one picture, as in the show.
  const auto times = PacketTimes(video, "v");
  ASSERT_EQ(times.size(), pictures);
  const auto timeBase = Probe(video, "v", "stream=time_base");
  double num = 0, den = 1;
  ASSERT_EQ(std::sscanf(timeBase.c_str(), "%lf/%lf", &num, &den), 2) << timeBase;
  const double frame = sixty ? 1.0 / 60 : 1796.0 / 125875;
  const double clip = static_cast<double>(kClipFrames) * 1796 / 125875;
  // Times from the first picture's: WebM moves both streams on by the sound's priming.
  const double start = static_cast<double>(times.front()) * num / den;
  EXPECT_LT(start, 0.008);
  EXPECT_NEAR(static_cast<double>(times.back()) * num / den - start + frame, clip, frame);
  const auto soundTimes = Lines(Probe(video, "a", "packet=pts_time,duration_time"));
  ASSERT_GE(soundTimes.size(), 2u);
  // The encoder's first block begins before the pictures by its priming, which players leave
  // out; WebM's times are whole milliseconds.
  const double priming = 1024.0 / 48000;
  const double slack = 0.001;
  EXPECT_LE(std::stod(soundTimes[0]) - start, slack);
  EXPECT_GE(std::stod(soundTimes[0]) - start, -priming - slack);
  const double soundEnd =
      std::stod(soundTimes[soundTimes.size() - 2]) + std::stod(soundTimes.back()) - start;
  // The encoder's last block of sound is whole; the sound under the clip ends within it.
  EXPECT_GE(soundEnd, clip - frame);
  EXPECT_LE(soundEnd, clip + priming + frame);
  std::filesystem::remove_all(result.dir);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, VideoProfiles,
    ::testing::Values(Profile{"ArchiveMp4",
                              {"--video-scale", "1x1"},
                              "a.mp4",
                              "h264",
                              "High 4:4:4 Predictive",
                              "yuv444p",
                              320,
                              400,
                              "125875/1796",
                              "",
                              "aac"},
                      Profile{"WebMp4",
                              {"--video-for", "web"},
                              "w.mp4",
                              "h264",
                              "High",
                              "yuv420p",
                              1600,
                              1200,
                              "60/1",
                              "42",
                              "aac"},
                      Profile{"WebWebm",
                              {"--video-for", "web"},
                              "w.webm",
                              "vp9",
                              "Profile 0",
                              "yuv420p",
                              1600,
                              1200,
                              "60/1",
                              "",
                              "opus"},
                      Profile{"WebNativeMp4",
                              {"--video-for", "web", "--video-rate", "native"},
                              "w.mp4",
                              "h264",
                              "High",
                              "yuv420p",
                              1600,
                              1200,
                              "125875/1796",
                              "50",
                              "aac"},
                      Profile{"UploadMp4",
                              {"--video-for", "upload"},
                              "u.mp4",
                              "h264",
                              "High",
                              "yuv420p",
                              3200,
                              2400,
                              "60/1",
                              "52",
                              "aac"},
                      Profile{"UploadNativeMov",
                              {"--video-for", "upload", "--video-rate", "native"},
                              "u.mov",
                              "h264",
                              "High",
                              "yuv420p",
                              3200,
                              2400,
                              "125875/1796",
                              "60",
                              "aac"}),
    [](const ::testing::TestParamInfo<Profile>& param) { return std::string(param.param.name); });

// Luma planes of a picture of 8-bit RGB, and of a decoded 4:2:0 frame.
std::vector<double> LumaPlane(const std::vector<uint8_t>& rgb) {
  std::vector<double> luma(rgb.size() / 3);
  for (size_t i = 0; i < luma.size(); ++i) luma[i] = LumaOf(&rgb[i * 3]);
  return luma;
}

template <typename Value>
double LumaSignalToNoise(const std::vector<double>& expected, const Value* got) {
  double squares = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const double d = expected[i] - got[i];
    squares += d * d;
  }
  if (squares == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(expected.size()) / squares);
}

// At 60 frames a second, picture k is the frame on screen k / 60 s into the clip, as a 60 Hz
// monitor shows it: the picture is that frame's --png, not its neighbours'.
struct SixtyHertzCase {
  const char* profile;
  int scaleX;
  int scaleY;
};

void PrintTo(const SixtyHertzCase& c, std::ostream* os) { *os << c.profile; }

class SixtyHertzVideo : public ::testing::TestWithParam<SixtyHertzCase> {};

TEST_P(SixtyHertzVideo, EachPictureIsTheFrameOnScreenAtItsTime) {
  SKIP_WITHOUT_FFMPEG();
  const SixtyHertzCase& param = GetParam();
  constexpr uint64_t kFrames = 300;  // 1339 to 1638: 5 s of the plasma
  // The first frames and the seventh picture, which shows frame 7: frame 6 of the clip is on
  // screen at no refresh. Then 2.5 s, and the last.
  std::vector<uint64_t> pictures = {0, 1, 5, 6, 7, 150, host::RefreshesBefore(kFrames, 60) - 1};
  ASSERT_EQ(host::FrameAtRefresh(6, 60), 7u);
  ASSERT_EQ(host::FrameAtRefresh(150, 60), 175u);

  const std::string name = std::string(param.profile) + ".mp4";
  std::vector<std::string> args = {
      "--frames",      std::to_string(kClipFirst) + "-" + std::to_string(kClipFirst + kFrames - 1),
      "--video-for",   param.profile,
      "--video",       name,
      "--time-of-day", "12:00:00.00"};
  std::vector<uint64_t> frames;  // of the show, around each picture's
  for (const uint64_t k : pictures) {
    const uint64_t shown = kClipFirst + host::FrameAtRefresh(k, 60);
    for (const uint64_t f : {shown - 1, shown, shown + 1}) {
      if (f >= kClipFirst && f < kClipFirst + kFrames &&
          std::find(frames.begin(), frames.end(), f) == frames.end()) {
        frames.push_back(f);
      }
    }
  }
  for (const uint64_t f : frames) {
    args.insert(args.end(), {"--png", std::to_string(f) + ":" + std::to_string(f) + ".png"});
  }
  const auto result = RunCapture(args, kWithSound);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto video = result.dir / name;

  // Every picture at k / 60 s exactly.
  const auto times = PacketTimes(video, "v");
  ASSERT_EQ(times.size(), host::RefreshesBefore(kFrames, 60));
  const auto timeBase = Probe(video, "v", "stream=time_base");
  unsigned long long num = 0, den = 0;
  ASSERT_EQ(std::sscanf(timeBase.c_str(), "%llu/%llu", &num, &den), 2) << timeBase;
  for (size_t k = 0; k < times.size(); ++k) {
    ASSERT_EQ(times[k] * num * 60, k * den) << "picture " << k;
  }

  std::string select;
  for (const uint64_t k : pictures)
    select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(k) + ")";
  const auto decoded =
      Output("ffmpeg -v error -nostdin -i " + Quote(video.string()) + " -map 0:v -vf " +
             Quote("select=" + select) + " -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -");
  const size_t kPlane = 320u * 400 * static_cast<size_t>(param.scaleX * param.scaleY);
  ASSERT_EQ(decoded.size(), pictures.size() * kPlane * 3 / 2);
  const auto luma = [&](uint64_t frame) {
    return LumaPlane(
        ScaledPng(result.dir / (std::to_string(frame) + ".png"), param.scaleX, param.scaleY));
  };
  for (size_t i = 0; i < pictures.size(); ++i) {
    const auto* got = reinterpret_cast<const uint8_t*>(decoded.data() + i * kPlane * 3 / 2);
    const uint64_t shown = kClipFirst + host::FrameAtRefresh(pictures[i], 60);
    const auto expected = luma(shown);
    ASSERT_EQ(expected.size(), kPlane);
    const double chosen = LumaSignalToNoise(expected, got);
    EXPECT_GT(chosen, 45.0) << "picture " << pictures[i] << " is not frame " << shown;
    // Nearer the frame on screen than either neighbour, and far from a neighbour that differs
    // from it by more than the encoder's loss could hide.
    for (const uint64_t neighbour : {shown - 1, shown + 1}) {
      if (std::find(frames.begin(), frames.end(), neighbour) == frames.end()) continue;
      const auto other = luma(neighbour);
      if (other == expected) continue;
      const double near = LumaSignalToNoise(other, got);
      EXPECT_LT(near, chosen) << "picture " << pictures[i] << " is nearer frame " << neighbour
                              << " than " << shown;
      if (LumaSignalToNoise(other, expected.data()) < 40.0) {
        EXPECT_LT(near, 45.0) << "picture " << pictures[i] << " is as near frame " << neighbour
                              << " as " << shown;
      }
    }
  }
  std::filesystem::remove_all(result.dir);
}

INSTANTIATE_TEST_SUITE_P(Profiles, SixtyHertzVideo,
                         ::testing::Values(SixtyHertzCase{"web", 5, 3},
                                           SixtyHertzCase{"upload", 10, 6}),
                         [](const ::testing::TestParamInfo<SixtyHertzCase>& c) {
                           return std::string(c.param.profile);
                         });

}  // namespace
