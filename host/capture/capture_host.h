#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/capture/options.h"
#include "host/frame_state.h"
#include "pc/machine.h"

namespace host {

// Something that takes the state of every frame: the trace, the pictures, the dumps.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void Frame(uint64_t frame, pc::Machine& machine, FrameState& state) = 0;
  // After the run; false with a reason when the output could not be completed.
  virtual bool Finish(std::string& /*error*/) { return true; }
};

// The capture host: virtual time at the adapter's 70.086 frames a second, keys delivered in the
// retrace of the frame they are scheduled for, every frame handed to the sinks as it stood when
// the program began to wait for its retrace.
class CaptureHost : public pc::Host {
 public:
  CaptureHost(const std::vector<ScheduledKey>& keys, pc::TimeOfDay start);

  void AddSink(std::unique_ptr<FrameSink> sink) { sinks_.push_back(std::move(sink)); }
  // Must be called before the run, with the machine the program runs on.
  void Attach(pc::Machine& machine) { state_ = std::make_unique<FrameState>(machine.vga); }

  void Retrace(pc::Machine& machine) override;
  pc::TimeOfDay Now(const pc::Machine& machine) override;

  bool Finish(std::string& error);

 private:
  std::multimap<uint64_t, pc::KeyStroke> keys_;
  uint32_t startHundredths_;
  std::unique_ptr<FrameState> state_;
  std::vector<std::unique_ptr<FrameSink>> sinks_;
};

// The sinks of the capture program's options. Each reports a file it cannot open in error and
// gives nothing.
std::unique_ptr<FrameSink> MakeTraceSink(const std::string& path, std::string& error);
// Pictures and dumps of chosen frames; frames the run never reached are listed by Missing().
class SnapshotSink : public FrameSink {
 public:
  SnapshotSink(std::vector<FrameFile> pngs, std::vector<FrameFile> dumps);
  void Frame(uint64_t frame, pc::Machine& machine, FrameState& state) override;
  bool Finish(std::string& error) override;
  std::vector<std::string> Missing() const;

 private:
  std::multimap<uint64_t, std::string> pngs_;
  std::multimap<uint64_t, std::string> dumps_;
  std::vector<std::string> failures_;
};

// The raw state of a frame: planes, DAC, CRTC 00h-18h, Sequencer 00h-04h, Graphics 00h-08h and
// the 8 x 8 font the BIOS reports. 263,975 bytes.
std::vector<uint8_t> DumpFrame(pc::Machine& machine);

}  // namespace host
