// korvid-capture: the show on a virtual clock, writing what its frames hold.

#include <cstdio>
#include <iostream>

#include <unistd.h>

#include "driver/driver.h"
#include "host/capture/capture_host.h"
#include "host/capture/capture_sound.h"
#include "host/capture/options.h"
#include "host/capture/video_sink.h"
#include "host/capture/wav_sink.h"
#include "host/local_time.h"
#include "pc/machine.h"

namespace {

constexpr int kUsageExit = 64;
constexpr int kUnavailableExit = 69;
constexpr int kCannotCreateExit = 73;

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto options = host::ParseCaptureOptions(argc, argv, error);
  if (!options) {
    std::cerr << "korvid-capture: " << error << '\n' << host::CaptureUsage();
    return kUsageExit;
  }

  // The music as the chosen device plays it, made frame by frame for the sinks that want it.
  host::CaptureSound sound;

  std::unique_ptr<host::VideoSink> video;
  if (options->videoPath) {
    const auto encoder = host::FindVideoEncoder();
    if (!encoder) {
      std::cerr << "korvid-capture: --video needs ffmpeg, which is not installed "
                   "(Debian package: ffmpeg)\n";
      return kUnavailableExit;
    }
    video = host::MakeVideoSink(*encoder, *options->videoPath, options->videoScale, sound,
                                ::isatty(STDERR_FILENO) != 0, error, options->videoQuality);
    if (!video) {
      std::cerr << "korvid-capture: " << error << '\n';
      return kCannotCreateExit;
    }
  }

  host::CaptureHost capture(options->keys, options->timeOfDay.value_or(host::LocalTimeOfDay()));
  if (options->tracePath) {
    auto trace = host::MakeTraceSink(*options->tracePath, error);
    if (!trace) {
      std::cerr << "korvid-capture: " << error << '\n';
      return kCannotCreateExit;
    }
    capture.AddSink(std::move(trace));
  }
  if (options->wavPath) {
    auto wav = host::MakeWavSink(*options->wavPath, sound, error);
    if (!wav) {
      std::cerr << "korvid-capture: " << error << '\n';
      return kCannotCreateExit;
    }
    capture.AddSink(std::move(wav));
  }
  auto snapshots = std::make_unique<host::SnapshotSink>(options->pngs, options->dumps);
  host::SnapshotSink* snapshotView = snapshots.get();
  capture.AddSink(std::move(snapshots));
  if (video) capture.AddSink(std::move(video));

  pc::Machine machine(capture, std::cin, std::cout);
  capture.Attach(machine);
  sound.Attach(machine);
  machine.music.onTrouble = [](std::string_view what) {
    std::cerr << "korvid-capture: " << what << '\n';
  };
  int exitCode = pc::RunProgram(machine, KorvidMain);
  std::cout.flush();

  if (!capture.Finish(error)) {
    std::cerr << "korvid-capture: " << error << '\n';
    if (exitCode == 0) exitCode = 1;
  }
  const auto missing = snapshotView->Missing();
  for (const auto& line : missing) std::cerr << "korvid-capture: " << line << '\n';
  if (!missing.empty() && exitCode == 0) exitCode = 1;
  return exitCode;
}
