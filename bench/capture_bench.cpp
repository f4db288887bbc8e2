// Prints what the capture program costs: whole runs of the show with a trace, frames per second
// against the adapter's 70.086, and the scan-out of one frame's picture.

#include <chrono>
#include <cstdio>
#include <sstream>

#include "driver/driver.h"
#include "host/frame/frame_state.h"
#include "host/run/capture_host.h"
#include "pc/machine.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  double best = 1e9;
  uint64_t frames = 0;
  for (int run = 0; run < runs; ++run) {
    host::CaptureHost capture({}, pc::TimeOfDay{12, 0, 0, 0});
    std::string error;
    host::OutputFile trace;
    if (!trace.Create("/dev/null", error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    capture.AddSink(host::MakeTraceSink(std::move(trace)));
    std::istringstream in("0\n");
    std::ostringstream out;
    pc::Machine machine(capture, in, out);
    capture.Attach(machine);
    const auto start = Clock::now();
    const int code = pc::RunProgram(machine, KorvidMain);
    const double seconds = Seconds(Clock::now() - start);
    if (code != 0) {
      std::fprintf(stderr, "the show ended with %d (run it in the folder of korvid.exe)\n", code);
      return 1;
    }
    frames = machine.Frame();
    if (seconds < best) best = seconds;
  }
  const double showSeconds = static_cast<double>(frames) * 1796.0 / 125875.0;
  std::printf(
      "whole run with trace: %llu frames in %.3f s (best of %d): %.0f frames/s, %.0fx the "
      "show's own %.1f s\n",
      static_cast<unsigned long long>(frames), best, runs, static_cast<double>(frames) / best,
      showSeconds / best, showSeconds);

  // One scan-out and CRC of a mode X picture with every byte of memory changed between frames.
  pc::NullHost nullHost;
  pc::Machine machine(nullHost);
  machine.SetVideoMode(0x13);
  host::FrameState state(machine.vga);
  const int iterations = 2000;
  uint32_t sink = 0;
  const auto start = Clock::now();
  for (int i = 0; i < iterations; ++i) {
    machine.vga.WriteWindow(static_cast<uint16_t>(i), static_cast<uint8_t>(i));
    sink ^= state.PictureCrc();
  }
  const double perFrame = Seconds(Clock::now() - start) / iterations;
  std::printf("scan-out and picture CRC of a changed frame: %.1f us (checksum %08x)\n",
              perFrame * 1e6, sink);
  return 0;
}
