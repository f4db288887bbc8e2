/*
 * Runs the show on a clock counted in frames and records what the frames held. At each retrace the
 * host hands the frame to its sinks in the order they were added, then pushes the keys due at it,
 * so the sinks see the machine before those keys. The sinks share one FrameState, which Attach
 * makes, so Attach has to come before the first retrace.
 */
#include "host/capture/capture_host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "host/png_file.h"
#include "pc/dos.h"

namespace host {

CaptureHost::CaptureHost(const std::vector<ScheduledKey>& keys, pc::TimeOfDay start)
    : startHundredths_(pc::ToHundredths(start)) {
  for (const auto& key : keys) keys_.emplace(key.frame, key.key);
}

void CaptureHost::Retrace(pc::Machine& machine) {
  const uint64_t frame = machine.Frame();
  for (auto& sink : sinks_) sink->Frame(frame, machine, *state_);
  // Keys of the same frame go in the order they were given, which a multimap keeps for equal keys.
  const auto [first, last] = keys_.equal_range(frame);
  for (auto it = first; it != last; ++it) machine.keyboard.Push(it->second);
}

// The time is worked out afresh from the frame count and multiplied before it is divided, so
// rounding never adds up: frame 70 gives 12572000 / 125875, 99 whole hundredths.
pc::TimeOfDay CaptureHost::Now(const pc::Machine& machine) {
  // A frame is 800 x 449 clocks of 25.175 MHz: 1796/125875 of a second.
  return pc::FromHundredths(startHundredths_ + machine.Frame() * 100 * 1796 / 125875);
}

// Every sink is finished even after one has failed; each reason starts a new line after what error
// already holds.
bool CaptureHost::Finish(std::string& error) {
  bool ok = true;
  for (auto& sink : sinks_) {
    std::string reason;
    if (!sink->Finish(reason)) {
      if (!error.empty()) error += '\n';
      error += reason;
      ok = false;
    }
  }
  return ok;
}

namespace {

class TraceSink : public FrameSink {
 public:
  explicit TraceSink(std::FILE* file) : file_(file) {
    std::fputs("frame,chain4,start,line_compare,max_scan,dac_crc32,picture_crc32\n", file_);
  }
  ~TraceSink() override {
    if (file_ != nullptr) std::fclose(file_);
  }

  void Frame(uint64_t frame, pc::Machine& machine, FrameState& state) override {
    const pc::Vga& vga = machine.vga;
    std::fprintf(file_, "%llu,%d,%u,%u,%u,%08x,%08x\n", static_cast<unsigned long long>(frame),
                 vga.Chain4() ? 1 : 0, vga.StartAddress(), vga.LineCompare(), vga.MaxScanLine(),
                 state.DacCrc(), state.PictureCrc());
  }

  bool Finish(std::string& error) override {
    // fclose writes out what is still buffered, so its result counts too. The null then keeps the
    // destructor from closing again.
    const bool ok = std::ferror(file_) == 0 && std::fclose(file_) == 0;
    file_ = nullptr;
    if (!ok) error = "cannot write the trace";
    return ok;
  }

 private:
  std::FILE* file_;
};

}  // namespace

std::unique_ptr<FrameSink> MakeTraceSink(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  // Static because the stream goes on using it after this function returns. Two traces open at
  // once would share it.
  static char buffer[1 << 16];
  std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
  return std::make_unique<TraceSink>(file);
}

SnapshotSink::SnapshotSink(std::vector<FrameFile> pngs, std::vector<FrameFile> dumps) {
  for (auto& png : pngs) pngs_.emplace(png.frame, std::move(png.path));
  for (auto& dump : dumps) dumps_.emplace(dump.frame, std::move(dump.path));
}

void SnapshotSink::Frame(uint64_t frame, pc::Machine& machine, FrameState& state) {
  // Several files may ask for the same frame. Each entry is erased once tried, even if its writing
  // failed, so what is left at the end is what Missing lists.
  for (auto it = pngs_.find(frame); it != pngs_.end() && it->first == frame;
       it = pngs_.erase(it)) {
    uint8_t palette[768];
    state.Dac8(palette);
    std::string error;
    if (!WriteIndexedPng(it->second, state.Picture().data(), pc::Vga::kWidth,
                         pc::Vga::kScanLines, palette, error)) {
      failures_.push_back(error);
    }
  }
  for (auto it = dumps_.find(frame); it != dumps_.end() && it->first == frame;
       it = dumps_.erase(it)) {
    const auto bytes = DumpFrame(machine);
    std::ofstream out(it->second, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) failures_.push_back(it->second + ": cannot write the dump");
  }
}

bool SnapshotSink::Finish(std::string& error) {
  for (const auto& failure : failures_) {
    if (!error.empty()) error += '\n';
    error += failure;
  }
  return failures_.empty();
}

std::vector<std::string> SnapshotSink::Missing() const {
  std::vector<std::string> missing;
  for (const auto& [frame, path] : pngs_) {
    missing.push_back("frame " + std::to_string(frame) + " not reached: " + path);
  }
  for (const auto& [frame, path] : dumps_) {
    missing.push_back("frame " + std::to_string(frame) + " not reached: " + path);
  }
  return missing;
}

// The parts follow one another without a header, so a reader finds them by offset: 262144 bytes of
// planes and 768 of DAC put the registers at 262912, and their 39 bytes put the font at 262951.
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
  // The two calls below take no machine, so this one is installed first; it stays installed on
  // return.
  pc::InstallMachine(&machine);
  pc::BiosFontAddress(3, segment, offset);
  for (int i = 0; i < 1024; ++i) {
    bytes.push_back(pc::PeekByte(segment, static_cast<uint16_t>(offset + i)));
  }
  return bytes;
}

}  // namespace host
