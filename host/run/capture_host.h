#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/output_file.h"
#include "host/frame/frame_state.h"
#include "host/run/run_inputs.h"
#include "pc/machine.h"

namespace host {

// Something that takes the state of every frame: the trace, the pictures, the dumps.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void Frame(uint64_t frame, pc::Machine& machine, FrameState& state) = 0;
  // The run stops at the retrace of `frame`, after the last frame asked for: nothing of it is
  // recorded, but the music of the frame before plays until then.
  virtual void Cut(uint64_t /*frame*/) {}
  // After the run: completes the output and gives it its name; false with "PATH: reason" when
  // it could not be completed (nothing is left at its name then).
  virtual bool Finish(std::string& /*error*/) { return true; }
  // The run was stopped: what is not complete is removed. True when there was such a thing.
  virtual bool Discard() { return false; }
};

// The capture host: virtual time at the adapter's 70.086 frames a second, keys delivered in the
// retrace of the frame they are scheduled for, every frame handed to the sinks as it stood when
// the program began to wait for its retrace. A stop signal ends the run at the next retrace
// with the break's exit code; the retrace after `last` ends it with 0.
class CaptureHost : public pc::Host {
 public:
  CaptureHost(const std::vector<ScheduledKey>& keys, pc::TimeOfDay start,
              uint64_t last = UINT64_MAX);

  void AddSink(std::unique_ptr<FrameSink> sink) { sinks_.push_back(std::move(sink)); }
  // A sink of the clip from frame `first` on (--frames): a run that ends before that frame
  // leaves it nothing to hold, and it is discarded instead of finished.
  void AddClipSink(std::unique_ptr<FrameSink> sink, uint64_t first) {
    clipFirst_ = first;
    clipSinks_.push_back(sink.get());
    AddSink(std::move(sink));
  }
  // Must be called before the run, with the machine the program runs on.
  void Attach(pc::Machine& machine) { state_ = std::make_unique<FrameState>(machine.vga); }
  // For tests of the stop: the process sends itself `signal` at the end of frame `frame`.
  void SignalAt(uint64_t frame, int signal) {
    signalFrame_ = frame;
    signal_ = signal;
  }

  void Retrace(pc::Machine& machine) override;
  pc::TimeOfDay Now(const pc::Machine& machine) override;

  // The retrace where a signal stopped the run, or 0.
  uint64_t StoppedAt() const { return stoppedAt_; }
  // The last frame the run went through (the sinks had it), or 0.
  uint64_t LastFrame() const { return lastFrame_; }
  // The run ended before the first frame of the clip.
  bool ClipMissed() const { return !clipSinks_.empty() && lastFrame_ < clipFirst_; }
  // The keys of frames the run never reached, one line each, naming the key as `option` does
  // ("--key ", or "key=" in the page's address) with its frame.
  std::vector<std::string> MissedKeys(std::string_view option = "--key ") const;

  // Completes every output (a missed clip's are discarded), the reason in `failures` for each
  // that could not be (a line for each file: the pictures' and dumps' sink has many). A stop signal
  // while they are completed ends it there: those done stay, the rest are removed. The number of
  // unfinished outputs removed.
  size_t Finish(std::vector<std::string>& failures);
  // The number of unfinished outputs removed.
  size_t Discard();

 private:
  std::multimap<uint64_t, pc::KeyStroke> keys_;
  uint32_t startHundredths_;
  uint64_t last_;
  uint64_t signalFrame_ = 0;
  int signal_ = 0;
  uint64_t stoppedAt_ = 0;
  uint64_t lastFrame_ = 0;
  uint64_t clipFirst_ = 1;
  std::unique_ptr<FrameState> state_;
  std::vector<std::unique_ptr<FrameSink>> sinks_;
  std::vector<FrameSink*> clipSinks_;
};

// The sinks of the capture program's options, each writing into its output file, which the
// caller has created.
std::unique_ptr<FrameSink> MakeTraceSink(OutputFile file);

// Pictures and dumps of chosen frames; frames the run never reached are listed by Missing().
class SnapshotSink : public FrameSink {
 public:
  struct Snapshot {
    uint64_t frame;
    OutputFile file;
  };
  SnapshotSink(std::vector<Snapshot> pngs, std::vector<Snapshot> dumps);
  void Frame(uint64_t frame, pc::Machine& machine, FrameState& state) override;
  bool Finish(std::string& error) override;
  bool Discard() override;
  std::vector<std::string> Missing() const { return missing_; }

 private:
  std::multimap<uint64_t, OutputFile> pngs_;
  std::multimap<uint64_t, OutputFile> dumps_;
  std::vector<std::string> failures_;
  std::vector<std::string> missing_;
};

// The raw state of a frame: planes, DAC, CRTC 00h-18h, Sequencer 00h-04h, Graphics 00h-08h and
// the 8 x 8 font the BIOS reports. 263,975 bytes.
std::vector<uint8_t> DumpFrame(pc::Machine& machine);

}  // namespace host
