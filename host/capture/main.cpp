// korvid-capture: the show on a virtual clock, writing what its frames hold.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/driver.h"
#include "host/capture/captions_file.h"
#include "host/capture/flash_report.h"
#include "host/capture/options.h"
#include "host/capture/video_sink.h"
#include "host/capture/wav_sink.h"
#include "host/files/local_time.h"
#include "host/files/long_options.h"
#include "host/files/output_file.h"
#include "host/files/show_folder.h"
#include "host/files/standard_streams.h"
#include "host/files/version.h"
#include "host/player/chapters.h"
#include "host/run/capture_host.h"
#include "host/run/capture_sound.h"
#include "host/run/stop_signal.h"
#include "pc/machine.h"
#include "pc/program_exit.h"

namespace {

// kFailedExit only ever takes the place of an exit code of 0, so a run-time error of the show is
// not hidden by a failed output. The other three end the program before the show has started.
constexpr int kFailedExit = 1;
constexpr int kUsageExit = 64;
constexpr int kUnavailableExit = 69;
constexpr int kCannotCreateExit = 73;

// For the tests of an interrupted run: "FRAME:SIGNAL" makes the program send itself the signal
// at the end of that frame, as if it came from outside at that moment; "done:SIGNAL" once every
// output is complete.
constexpr const char* kTestSignalVariable = "KORVID_CAPTURE_TEST_SIGNAL";

// Messages go to standard error because standard output carries the show's own text. The line
// passes through Printable whole, so a text of several lines is split before it comes here, as
// main does with the failures.
void Say(const std::string& line) {
  std::cerr << "korvid-capture: " << host::Printable(line) << '\n';
}

// The option keeps its final colon where the path follows directly. Spelled reads from that last
// character how the two are joined, so the option must not be empty.
struct NamedOutput {
  std::string option;  // "--trace", "--png 10:", ...
  std::string path;
};

std::vector<NamedOutput> OutputsOf(const host::CaptureOptions& options) {
  std::vector<NamedOutput> outputs;
  if (options.tracePath) outputs.push_back({"--trace", *options.tracePath});
  for (const auto& png : options.pngs) {
    outputs.push_back({"--png " + std::to_string(png.frame) + ":", png.path});
  }
  for (const auto& dump : options.dumps) {
    outputs.push_back({"--dump " + std::to_string(dump.frame) + ":", dump.path});
  }
  if (options.wavPath) outputs.push_back({"--wav", *options.wavPath});
  if (options.videoPath) outputs.push_back({"--video", *options.videoPath});
  if (options.captionsPath) outputs.push_back({"--captions", *options.captionsPath});
  if (options.flashesPath) outputs.push_back({"--flashes", *options.flashesPath});
  return outputs;
}

std::string Spelled(const NamedOutput& output) {
  const bool joined = output.option.back() == ':';
  return output.option + (joined ? "" : " ") + host::ShownName(output.path);
}

// An output written in place into the program's own standard output (/dev/stdout, a link to
// it that leads to a pipe), which it then takes whole. A terminal or /dev/null is not taken:
// any number of writers may share one.
bool OnStandardOutput(const host::OutputFile& file) {
  struct stat out {};
  struct stat status {};
  return file.InPlace() && ::fstat(STDOUT_FILENO, &out) == 0 && !S_ISCHR(out.st_mode) &&
         ::fstat(file.Descriptor(), &status) == 0 && status.st_dev == out.st_dev &&
         status.st_ino == out.st_ino;
}

// An output never names an input of the show nor another output, however it is spelled.
bool OutputsAreApart(const std::vector<NamedOutput>& outputs,
                     const std::filesystem::path& showFolder, std::string& error) {
  struct Input {
    const char* name;
    host::FileIdentity id;
  };
  // The show's files are identified through the folder chosen for this run. Comparing identities
  // instead of names also catches a relative path to the same file.
  const Input inputs[] = {{"korvid.exe", host::IdentifyFile(showFolder / "korvid.exe")},
                          {"korvid.001", host::IdentifyFile(showFolder / "korvid.001")}};
  // ids[i] belongs to outputs[i]. An identity is added only after its own checks, so an output is
  // compared with those before it and never with itself, and the message can name both.
  std::vector<host::FileIdentity> ids;
  for (const auto& output : outputs) {
    const auto id = host::IdentifyFile(output.path);
    for (const auto& input : inputs) {
      if (host::SameFile(id, input.id)) {
        error = Spelled(output) + ": that is the show's " + input.name +
                ", which an output never replaces";
        return false;
      }
    }
    for (size_t i = 0; i < ids.size(); ++i) {
      if (host::SameFile(id, ids[i])) {
        error = Spelled(output) + ": the same file as " + Spelled(outputs[i]) +
                "; each output needs a file of its own";
        return false;
      }
    }
    ids.push_back(id);
  }
  return true;
}

// frame 0: once the outputs are complete.
bool ParseTestSignal(const char* text, uint64_t& frame, int& signal) {
  const std::string_view value(text);
  const auto colon = value.find(':');
  if (colon == std::string_view::npos) return false;
  // StopSignalByName takes a C string, and a string_view promises no terminating zero, hence the
  // copy. A result of 0 means an unknown name and fails both forms below.
  signal = host::StopSignalByName(std::string(value.substr(colon + 1)).c_str());
  if (value.substr(0, colon) == "done") {
    frame = 0;
    return signal != 0;
  }
  // The number has to reach exactly to the colon: "120:TERM" gives frame 120, while "12x:TERM"
  // stops at the x and is refused. Frame 0 is refused as well, because it stands for the "done"
  // form.
  const auto [end, ec] = std::from_chars(value.data(), value.data() + colon, frame);
  return ec == std::errc() && end == value.data() + colon && frame >= 1 && signal != 0;
}

}  // namespace

int main(int argc, char** argv) {
  host::OpenMissingStandardStreams();
  // From here on a stop signal is taken note of: nothing is made before, and whatever is made
  // after is removed when one comes.
  host::WatchStopSignals();
  std::string error;
  auto options = host::ParseCaptureOptions(argc, argv, error);
  if (!options || !host::CheckVideoOptions(*options, error)) {
    std::cerr << "korvid-capture: " << host::Printable(error) << '\n' << host::CaptureUsage();
    return kUsageExit;
  }
  if (options->help) {
    std::cout << host::CaptureUsage();
    return 0;
  }
  if (options->version) {
    std::cout << "korvid-capture " << host::kVersion << '\n';
    return 0;
  }
  if (options->chapters) {
    std::cout << host::ChapterTable();
    return 0;
  }
  const auto showFolder = host::ChooseShowFolder(options->showDir, error);
  if (!showFolder) {
    Say(error);
    return kUsageExit;
  }
  uint64_t signalFrame = 0;
  int testSignal = 0;
  if (const char* value = std::getenv(kTestSignalVariable)) {
    if (!ParseTestSignal(value, signalFrame, testSignal)) {
      Say(std::string(kTestSignalVariable) + "=" + host::Quoted(value) +
          ": expected FRAME:SIGNAL or done:SIGNAL (TERM, INT, HUP or PIPE)");
      return kUsageExit;
    }
  }
  const auto outputs = OutputsOf(*options);
  if (!OutputsAreApart(outputs, *showFolder, error)) {
    Say(error);
    return kUsageExit;
  }
  if (outputs.empty()) {
    Say("nothing was asked to be written (--trace, --png, --dump, --wav, --video, --captions "
        "and --flashes write files); the show runs all the same");
  }

  std::optional<std::string> encoder;
  if (options->videoPath) {
    encoder = host::FindVideoEncoder();
    if (!encoder) {
      Say("--video needs ffmpeg, which is not installed (Debian package: ffmpeg)");
      return kUnavailableExit;
    }
  }

  // Every output is made before the run, so that a name that cannot be written is told before
  // the first question. A signal while they are made (a FIFO waits for its reader) removes those
  // made.
  bool stopped = false;
  const auto create = [&](const std::string& path, host::OutputFile& file) {
    if (host::StopSignal() == 0 && file.Create(path, error, host::StopSignalFd())) return true;
    if (host::StopSignal() != 0) {
      stopped = true;
      Say(std::string(host::StopSignalName(host::StopSignal())) +
          ": stopped before the run; nothing written");
    } else {
      Say(error);
    }
    return false;
  };
  const auto notCreated = [&] { return stopped ? pc::kBreakExitCode : kCannotCreateExit; };
  host::OutputFile traceFile, wavFile, videoFile, captionsFile, flashesFile;
  std::vector<host::SnapshotSink::Snapshot> pngs, dumps;
  if (options->tracePath && !create(*options->tracePath, traceFile)) return notCreated();
  for (const auto& png : options->pngs) {
    pngs.push_back({png.frame, {}});
    if (!create(png.path, pngs.back().file)) return notCreated();
  }
  for (const auto& dump : options->dumps) {
    dumps.push_back({dump.frame, {}});
    if (!create(dump.path, dumps.back().file)) return notCreated();
  }
  if (options->wavPath && !create(*options->wavPath, wavFile)) return notCreated();
  if (options->videoPath && !create(*options->videoPath, videoFile)) return notCreated();
  if (options->captionsPath && !create(*options->captionsPath, captionsFile)) return notCreated();
  if (options->flashesPath && !create(*options->flashesPath, flashesFile)) return notCreated();
  bool outputOnStandardOutput = OnStandardOutput(traceFile) || OnStandardOutput(wavFile) ||
                                OnStandardOutput(videoFile) || OnStandardOutput(captionsFile) ||
                                OnStandardOutput(flashesFile);
  for (const auto* snapshots : {&pngs, &dumps}) {
    for (const auto& snapshot : *snapshots) {
      outputOnStandardOutput = outputOnStandardOutput || OnStandardOutput(snapshot.file);
    }
  }

  // The music as the chosen device plays it, made frame by frame for the sinks that want it.
  host::CaptureSound sound;
  const uint64_t first = options->frames.first;

  std::unique_ptr<host::VideoSink> video;
  if (options->videoPath && options->videoLook == host::Look::kVga &&
      !host::LinesShow(options->videoScale.Height())) {
    Say("--video-look vga: " + std::to_string(options->videoScale.Height()) +
        " rows give too few pixels a scan line for its lines (they need " +
        std::to_string(host::kLinesFromPixels) + "); the video is drawn sharp");
  }
  if (options->videoPath) {
    video = host::MakeVideoSink(*encoder, std::move(videoFile), options->videoScale, sound,
                                ::isatty(STDERR_FILENO) != 0, options->frames, error,
                                options->videoQuality, options->videoProfile, options->VideoRate(),
                                options->videoLook, !options->keys.empty());
    if (!video) {
      Say(error);
      return kCannotCreateExit;
    }
  }

  host::CaptureHost capture(options->keys, options->timeOfDay.value_or(host::LocalTimeOfDay()),
                            options->frames.last);
  if (testSignal != 0 && signalFrame != 0) capture.SignalAt(signalFrame, testSignal);
  if (options->tracePath) capture.AddSink(host::MakeTraceSink(std::move(traceFile)));
  if (options->flashesPath) capture.AddSink(host::MakeFlashSink(std::move(flashesFile)));
  // With --frames the sound and the video hold a clip, which the run may end before.
  const bool clip = first > 1 || options->frames.last != UINT64_MAX;
  const auto addClipSink = [&](std::unique_ptr<host::FrameSink> sink) {
    if (clip) {
      capture.AddClipSink(std::move(sink), first);
    } else {
      capture.AddSink(std::move(sink));
    }
  };
  if (options->wavPath) addClipSink(host::MakeWavSink(std::move(wavFile), sound, first));
  if (options->captionsPath) {
    addClipSink(host::MakeCaptionsSink(std::move(captionsFile), options->frames));
  }
  auto snapshots = std::make_unique<host::SnapshotSink>(std::move(pngs), std::move(dumps));
  host::SnapshotSink* snapshotView = snapshots.get();
  capture.AddSink(std::move(snapshots));
  if (video) addClipSink(std::move(video));

  // The questions are the show's output; where an output takes the standard output, they go to
  // standard error, beside the messages, and leave the output whole.
  std::ostream& dialogue = outputOnStandardOutput ? std::cerr : std::cout;
  pc::Machine machine(capture, std::cin, dialogue);
  machine.files.SetDirectory(*showFolder);
  capture.Attach(machine);
  sound.Attach(machine);
  machine.music.onTrouble = [](std::string_view what) { Say(std::string(what)); };

  int exitCode = pc::RunProgram(machine, KorvidMain);
  dialogue.flush();

  const std::string signalName =
      host::StopSignal() != 0 ? host::StopSignalName(host::StopSignal()) : std::string();
  if (!signalName.empty()) {
    // Stopped in the run: what was complete stays, the rest goes.
    const size_t removed = capture.Discard();
    const uint64_t frame = capture.StoppedAt();
    Say(signalName + ": stopped" + (frame != 0 ? " at frame " + std::to_string(frame) : "") +
        (removed != 0 ? "; unfinished outputs removed" : "; no output was unfinished"));
    return pc::kBreakExitCode;
  }
  std::vector<std::string> failures;
  const size_t removed = capture.Finish(failures);
  if (testSignal != 0 && signalFrame == 0) ::kill(::getpid(), testSignal);
  // One line for each file that could not be completed.
  for (const auto& reason : failures) {
    for (size_t begin = 0; begin <= reason.size();) {
      const size_t end = std::min(reason.find('\n', begin), reason.size());
      Say(reason.substr(begin, end - begin));
      begin = end + 1;
    }
  }
  if (!failures.empty() && exitCode == 0) exitCode = kFailedExit;
  if (host::StopSignal() != 0) {
    const std::string name = host::StopSignalName(host::StopSignal());
    if (removed != 0) {
      Say(name + ": stopped while the outputs were completed; those complete were kept, " +
          std::to_string(removed) + " unfinished removed");
      return pc::kBreakExitCode;
    }
    // Nothing was left to stop: every output is in place, as after any run.
    Say(name + ": came after every output was complete; nothing removed");
  }
  // A clip the run never came to is a failure whatever was asked to be written: the sound and
  // the video of it are not written, the trace and the pictures hold what the run went through.
  if (clip && capture.LastFrame() < first && exitCode == 0) {
    std::string unwritten;
    for (const auto* path : {&options->wavPath, &options->videoPath, &options->captionsPath}) {
      if (*path) unwritten += (unwritten.empty() ? "" : " and ") + host::ShownName(**path);
    }
    Say("--frames " + std::to_string(first) + "-" + std::to_string(options->frames.last) +
        ": the run ended at frame " + std::to_string(capture.LastFrame()) + ", before the clip" +
        (unwritten.empty() ? "" : "; " + unwritten + " not written"));
    exitCode = kFailedExit;
  }
  auto missing = snapshotView->Missing();
  const auto missedKeys = capture.MissedKeys();
  missing.insert(missing.end(), missedKeys.begin(), missedKeys.end());
  for (const auto& line : missing) Say(line);
  if (!missing.empty() && exitCode == 0) exitCode = kFailedExit;
  return exitCode;
}
