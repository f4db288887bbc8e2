// Prints how korvid.exe keeps time and what it costs: the show runs in its window for a number
// of frames (1,500 unless told), then the figures of its pacing against the adapter's 70.086
// frames a second and its CPU use, in the look given (auto unless told). Needs a display; under a
// virtual one (whose height makes the window's: 1500 for 1600 x 1200):
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench/korvid-bench-window [frames] [auto|sharp|vga]

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "host/frame/retrace_clock.h"
#include "host/look/sharp_layout.h"
#include "host/look/sharp_scaler.h"
#include "host/window/pacing_log.h"
#include "host/window/window_program.h"
#include "pc/machine.h"
#include "pc/program_exit.h"

namespace {

constexpr double kFrameMs = 1796.0 / 125875.0 * 1000.0;
constexpr uint64_t kWarmUp = 70;    // the first second: the window and the renderer settle
constexpr uint64_t kStretch = 500;  // CPU use is also given for each stretch of this many frames

// The answers to the two questions, handed to the show a character at a time, so that the
// moment the show reads the last Enter is known.
class TimedAnswers : public std::streambuf {
 public:
  explicit TimedAnswers(std::string text) : text_(std::move(text)) {}
  // Monotonic nanoseconds at which the last Enter was read; 0 before.
  int64_t LastEnter() const { return lastEnter_; }

 protected:
  int_type underflow() override {
    if (at_ >= text_.size()) return traits_type::eof();
    char_ = text_[at_++];
    if (at_ == text_.size()) lastEnter_ = host::MonotonicNow();
    setg(&char_, &char_, &char_ + 1);
    return traits_type::to_int_type(char_);
  }

 private:
  std::string text_;
  size_t at_ = 0;
  char char_ = 0;
  int64_t lastEnter_ = 0;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The window host for a fixed number of frames, with the CPU clock read after the warm-up.
class MeasuredHost : public pc::Host {
 public:
  MeasuredHost(pc::Host& inner, uint64_t frames) : inner_(inner), frames_(frames) {}

  void Retrace(pc::Machine& machine) override {
    if (machine.Frame() % kStretch == 0) stretches_.push_back(CpuSeconds());
    if (machine.Frame() == kWarmUp) {
      cpuStart_ = CpuSeconds();
      wallStart_ = host::MonotonicNow();
    }
    if (machine.Frame() > kWarmUp + frames_) {
      End();
      machine.music.Stop();
      throw pc::ProgramExit{0};
    }
    inner_.Retrace(machine);
  }
  // The end of the measurement: after the frames asked for, or where the show ended first.
  void End() {
    if (wall_ > 0 || wallStart_ == 0) return;
    cpu_ = CpuSeconds() - cpuStart_;
    wall_ = static_cast<double>(host::MonotonicNow() - wallStart_) / 1e9;
  }
  void ModeSet(pc::Machine& machine, uint8_t mode) override { inner_.ModeSet(machine, mode); }
  pc::TimeOfDay Now(const pc::Machine& machine) override { return inner_.Now(machine); }

  double CpuShare() const { return wall_ > 0 ? cpu_ / wall_ : 0; }
  // CPU seconds at every kStretch-th frame.
  const std::vector<double>& Stretches() const { return stretches_; }
  double Wall() const { return wall_; }

 private:
  pc::Host& inner_;
  uint64_t frames_;
  double cpuStart_ = 0;
  int64_t wallStart_ = 0;
  double cpu_ = 0;
  double wall_ = 0;
  std::vector<double> stretches_;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t processStart = host::MonotonicNow();
  const uint64_t frames = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1500;
  host::DisplaySettings settings;
  if (argc > 2) {
    const auto look = host::LookNamed(argv[2]);
    if (!look) {
      std::fprintf(stderr, "usage: korvid-bench-window [frames] [auto|sharp|vga]\n");
      return 64;
    }
    settings.window.look = *look;
  }
  if (chdir(KORVID_BIN_DIR) != 0) {
    std::fprintf(stderr, "cannot enter %s\n", KORVID_BIN_DIR);
    return 1;
  }
  host::PacingLog log;
  log.retraces.reserve(frames + kWarmUp + 16);
  log.presents.reserve(frames + kWarmUp + 16);
  host::WindowProgram window(&log);
  if (!window.Ok()) {
    std::fprintf(stderr, "korvid-bench-window: %s\n", window.Error().c_str());
    return 1;
  }
  host::WindowHost& windowHost = window.Host();
  MeasuredHost measured(windowHost, frames);
  // The Sound Blaster at 16000 Hz, as a user would choose it; where no sound device can be
  // opened the show runs silent, as the program does.
  TimedAnswers answerText("2\n16000\n");
  std::istream answers(&answerText);
  std::ostringstream dialogue;
  pc::Machine machine(measured, answers, dialogue);
  machine.music.SetOutput(&window.Audio());
  const int code = window.Run(settings, [&machine, &measured] {
    const int exitCode = pc::RunProgram(machine, KorvidMain);
    measured.End();
    machine.music.Stop();
    return exitCode;
  });
  if (code != 0) {
    std::fprintf(stderr, "the show ended with %d before %llu frames\n", code,
                 static_cast<unsigned long long>(frames));
    return 1;
  }

  std::vector<double> jitter;
  std::vector<double> intervals;
  uint64_t skipped = 0;
  const host::PacingLog::Retrace* previous = nullptr;
  for (const auto& r : log.retraces) {
    if (r.frame <= kWarmUp) continue;
    jitter.push_back(static_cast<double>(r.woke - r.deadline) / 1e6);
    skipped += r.skipped;
    if (previous != nullptr)
      intervals.push_back(static_cast<double>(r.woke - previous->woke) / 1e6);
    previous = &r;
  }
  double mean = 0;
  for (const double i : intervals) mean += i;
  mean /= static_cast<double>(std::max<size_t>(1, intervals.size()));

  std::vector<double> latency;
  uint64_t late = 0;
  for (const auto& p : log.presents) {
    if (p.frame <= kWarmUp) continue;
    const double ms = static_cast<double>(p.presented - p.due) / 1e6;
    latency.push_back(ms);
    if (ms > kFrameMs) ++late;
  }

  std::printf("window: %s\n", window.WindowDescription().c_str());
  if (!log.presents.empty() && answerText.LastEnter() != 0) {
    std::printf("start-up: the second answer's Enter to the first frame on screen: %.1f ms\n",
                static_cast<double>(log.presents.front().presented - answerText.LastEnter()) / 1e6);
  }
  std::printf("frames: %zu retraces measured after %llu of warm-up, %zu changed frames drawn\n",
              jitter.size(), static_cast<unsigned long long>(kWarmUp), latency.size());
  std::printf("mean frame interval: %.4f ms (ideal %.4f ms, %+.4f%%)\n", mean, kFrameMs,
              (mean / kFrameMs - 1.0) * 100.0);
  std::printf("wake-up after the deadline: p50 %.3f ms, p99 %.3f ms, worst %.3f ms\n",
              Percentile(jitter, 50), Percentile(jitter, 99), Percentile(jitter, 100));
  std::printf("retraces missed (the frame was late): %llu\n",
              static_cast<unsigned long long>(skipped));
  std::printf(
      "deadline to frame presented: p50 %.3f ms, p99 %.3f ms, worst %.3f ms; "
      "presented late (after the next retrace): %llu\n",
      Percentile(latency, 50), Percentile(latency, 99), Percentile(latency, 100),
      static_cast<unsigned long long>(late));
  std::printf("CPU: %.2f%% of one core over %.1f s\n", measured.CpuShare() * 100.0,
              measured.Wall());
  const double processWall = static_cast<double>(host::MonotonicNow() - processStart) / 1e9;
  std::printf(
      "CPU of the whole process, start-up and window included: %.2f s over %.1f s, "
      "%.2f%% of one core\n",
      CpuSeconds(), processWall, CpuSeconds() / processWall * 100.0);
  const auto& stretches = measured.Stretches();
  std::printf("CPU by stretch of %llu frames:", static_cast<unsigned long long>(kStretch));
  for (size_t i = 1; i < stretches.size(); ++i) {
    std::printf(" %llu: %.1f%%", static_cast<unsigned long long>(i * kStretch),
                (stretches[i] - stretches[i - 1]) / (kStretch * kFrameMs / 1000.0) * 100.0);
  }
  std::printf("\n");

  // The CPU scaler alone, at the size of that window, over a picture of varied colours.
  host::DisplayFrame frame;
  for (size_t i = 0; i < frame.picture.size(); ++i) {
    frame.picture[i] = static_cast<uint8_t>(i * 7 / 320 + i);
  }
  uint32_t colours[256];
  for (uint32_t i = 0; i < 256; ++i) colours[i] = 0xFF000000u | i * 0x010203u;
  const host::SharpLayout layout = host::LayoutSharp(1152, 864);
  host::SharpScaler scaler;
  scaler.Configure(layout);
  std::vector<uint32_t> out(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height));
  const int rounds = 200;
  const int64_t start = host::MonotonicNow();
  for (int i = 0; i < rounds; ++i) {
    scaler.Invalidate();  // the whole picture each time, as after a palette change
    scaler.Draw(frame.picture.data(), colours, out.data(), layout.width);
  }
  std::printf("CPU sharp scaler, whole 320x400 picture to %dx%d: %.3f ms\n", layout.width,
              layout.height, static_cast<double>(host::MonotonicNow() - start) / 1e6 / rounds);
  return 0;
}
