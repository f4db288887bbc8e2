/*
 * Drives a capture run from its retraces: each one hands the frame to the sinks, then delivers the
 * keys due, and a stop signal or the end of the range leaves the program by throwing ProgramExit.
 * Afterwards Finish completes the outputs, or Discard drops them. The trace sink writes one line a
 * frame and commits at the end, while the snapshot sink commits each picture or dump at its frame.
 */
#include "host/run/capture_host.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/files/png_file.h"
#include "host/files/standard_streams.h"
#include "host/run/stop_signal.h"
#include "pc/dos.h"
#include "pc/program_exit.h"

namespace host {

CaptureHost::CaptureHost(const std::vector<ScheduledKey>& keys, pc::TimeOfDay start, uint64_t last)
    : startHundredths_(pc::ToHundredths(start)), last_(last) {
  // A multimap keeps keys of the same frame in the order given.
  for (const auto& key : keys) keys_.emplace(key.frame, key.key);
}

void CaptureHost::Retrace(pc::Machine& machine) {
  const uint64_t frame = machine.Frame();
  // Checked before anything else, so the sinks do not get the frame at which the run stops.
  if (StopSignal() != 0) {
    stoppedAt_ = frame;
    throw pc::ProgramExit{pc::kBreakExitCode};
  }
  if (frame > last_) {
    for (auto& sink : sinks_) sink->Cut(frame);
    throw pc::ProgramExit{0};
  }
  lastFrame_ = frame;
  // The sinks come before the keys, so they see the machine without the keys of this retrace.
  // Attach must have set state_ by now.
  for (auto& sink : sinks_) sink->Frame(frame, machine, *state_);
  const auto [first, end] = keys_.equal_range(frame);
  for (auto it = first; it != end; ++it) machine.keyboard.Push(it->second);
  // Delivered keys are erased, so what is left after the run is what MissedKeys reports.
  keys_.erase(first, end);
  // The signal is raised after the frame is recorded, so the check at the top of the next retrace
  // meets it.
  if (frame == signalFrame_) ::kill(::getpid(), signal_);
}

pc::TimeOfDay CaptureHost::Now(const pc::Machine& machine) {
  // A frame is 800 x 449 clocks of 25.175 MHz: 1796/125875 of a second.
  return pc::FromHundredths(startHundredths_ + machine.Frame() * 100 * 1796 / 125875);
}

std::vector<std::string> CaptureHost::MissedKeys(std::string_view option) const {
  std::vector<std::string> missed;
  for (const auto& entry : keys_) {
    missed.push_back("frame " + std::to_string(entry.first) +
                     " not reached: " + std::string(option) + std::to_string(entry.first));
  }
  return missed;
}

// Asks for the stop signal twice per sink, before and after completing it, since it may arrive in
// between. A failure after a stop counts as removed and leaves no reason in the list.
size_t CaptureHost::Finish(std::vector<std::string>& failures) {
  size_t removed = 0;
  const bool missed = ClipMissed();
  for (auto& sink : sinks_) {
    const bool ofClip =
        std::find(clipSinks_.begin(), clipSinks_.end(), sink.get()) != clipSinks_.end();
    // A signal while the outputs are completed stops there: those done stay, the rest go.
    if (StopSignal() != 0) {
      removed += sink->Discard() ? 1 : 0;
      continue;
    }
    // A clip the run never reached has nothing to hold.
    if (missed && ofClip) {
      // Not added to the count of removed outputs.
      sink->Discard();
      continue;
    }
    std::string reason;
    if (sink->Finish(reason)) continue;
    // An output cut short by the stop is one removed, not one that failed.
    if (StopSignal() != 0) {
      ++removed;
      continue;
    }
    failures.push_back(reason);
  }
  return removed;
}

size_t CaptureHost::Discard() {
  size_t removed = 0;
  for (auto& sink : sinks_) removed += sink->Discard() ? 1 : 0;
  return removed;
}

namespace {

class TraceSink : public FrameSink {
 public:
  // file_ is declared before out_, so it is already initialised when its stream is taken; the
  // moved-from parameter is not used.
  explicit TraceSink(OutputFile file) : file_(std::move(file)), out_(file_.Stream()) {
    std::fputs("frame,chain4,start,line_compare,max_scan,dac_crc32,picture_crc32\n", out_);
  }

  void Frame(uint64_t frame, pc::Machine& machine, FrameState& state) override {
    const pc::Vga& vga = machine.vga;
    std::fprintf(out_, "%llu,%d,%u,%u,%u,%08x,%08x\n", static_cast<unsigned long long>(frame),
                 vga.Chain4() ? 1 : 0, vga.StartAddress(), vga.LineCompare(), vga.MaxScanLine(),
                 state.DacCrc(), state.PictureCrc());
  }

  bool Finish(std::string& error) override { return file_.Commit(error); }
  bool Discard() override {
    // Asked before the discard, which would change the answer.
    const bool unfinished = file_.IsOpen();
    file_.Discard();
    return unfinished;
  }

 private:
  OutputFile file_;
  std::FILE* out_;
};

}  // namespace

std::unique_ptr<FrameSink> MakeTraceSink(OutputFile file) {
  return std::make_unique<TraceSink>(std::move(file));
}

SnapshotSink::SnapshotSink(std::vector<Snapshot> pngs, std::vector<Snapshot> dumps) {
  // Several files may be asked for at the same frame, hence multimaps.
  for (auto& png : pngs) pngs_.emplace(png.frame, std::move(png.file));
  for (auto& dump : dumps) dumps_.emplace(dump.frame, std::move(dump.file));
}

// Writes and commits each file due at this frame, then erases its entry, so the maps hold just the
// files still waiting. A failure is noted and the run goes on; Finish reports it.
void SnapshotSink::Frame(uint64_t frame, pc::Machine& machine, FrameState& state) {
  for (auto it = pngs_.find(frame); it != pngs_.end() && it->first == frame; it = pngs_.erase(it)) {
    uint8_t palette[768];
    state.Dac8(palette);
    OutputFile& file = it->second;
    // Cleared so that an older error is not reported as this one's; if the failure sets none, EIO
    // stands in.
    errno = 0;
    std::FILE* out = file.Stream();
    std::string error;
    if (out == nullptr || !WriteIndexedPng(out, state.Picture().data(), pc::Vga::kWidth,
                                           pc::Vga::kScanLines, palette)) {
      error = ShownName(file.Path()) + ": " + std::strerror(errno != 0 ? errno : EIO);
      file.Discard();
      failures_.push_back(error);
    } else if (!file.Commit(error)) {
      failures_.push_back(error);
    }
  }
  for (auto it = dumps_.find(frame); it != dumps_.end() && it->first == frame;
       it = dumps_.erase(it)) {
    const auto bytes = DumpFrame(machine);
    OutputFile& file = it->second;
    errno = 0;
    std::FILE* out = file.Stream();
    std::string error;
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
      error = ShownName(file.Path()) + ": " + std::strerror(errno != 0 ? errno : EIO);
      file.Discard();
      failures_.push_back(error);
    } else if (!file.Commit(error)) {
      failures_.push_back(error);
    }
  }
}

// Frames not reached go to the missing list and do not make the result false. Failures are joined
// with newlines, so one error text may hold several lines.
bool SnapshotSink::Finish(std::string& error) {
  // What is left was never reached.
  for (auto* frames : {&pngs_, &dumps_}) {
    for (auto& [frame, file] : *frames) {
      missing_.push_back("frame " + std::to_string(frame) +
                         " not reached: " + ShownName(file.Path()));
      file.Discard();
    }
    frames->clear();
  }
  for (const auto& failure : failures_) {
    if (!error.empty()) error += '\n';
    error += failure;
  }
  return failures_.empty();
}

bool SnapshotSink::Discard() {
  // Entries still in the maps are the unfinished files; those already committed are not touched.
  const bool unfinished = !pngs_.empty() || !dumps_.empty();
  pngs_.clear();
  dumps_.clear();
  return unfinished;
}

// The layout is fixed by the order of the appends: 4 planes of 65536 bytes, 768 of DAC, 25 + 5 + 9
// registers and 1024 of font make 263975.
std::vector<uint8_t> DumpFrame(pc::Machine& machine) {
  const pc::Vga& vga = machine.vga;
  std::vector<uint8_t> bytes;
  bytes.reserve(263975);
  for (int p = 0; p < 4; ++p) {
    const auto& plane = vga.PlaneData(p);
    bytes.insert(bytes.end(), plane.begin(), plane.end());
  }
  bytes.insert(bytes.end(), vga.DacData().begin(), vga.DacData().end());
  for (int i = 0; i <= 0x18; ++i) bytes.push_back(vga.Crtc(i));
  for (int i = 0; i <= 0x04; ++i) bytes.push_back(vga.Sequencer(i));
  for (int i = 0; i <= 0x08; ++i) bytes.push_back(vga.Graphics(i));
  uint16_t segment = 0;
  uint16_t offset = 0;
  // The calls below take no machine argument, so this one must be installed first.
  pc::InstallMachine(&machine);
  pc::BiosFontAddress(3, segment, offset);
  for (int i = 0; i < 1024; ++i) {
    // The cast wraps the offset within its 64 KB segment.
    bytes.push_back(pc::PeekByte(segment, static_cast<uint16_t>(offset + i)));
  }
  return bytes;
}

}  // namespace host
