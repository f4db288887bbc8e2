#include "host/capture/wav_sink.h"

#include <cstdio>
#include <cstring>

namespace host {

namespace {

constexpr int kRateWithoutMusic = 16000;
constexpr long kHeaderBytes = 44;

void Put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at + 2, value >> 16);
}

class WavSink : public FrameSink {
 public:
  WavSink(OutputFile output, CaptureSound& sound, uint64_t first)
      : output_(std::move(output)), file_(output_.Stream()), sound_(&sound), first_(first) {}

  void Frame(uint64_t frame, pc::Machine& /*machine*/, FrameState& /*state*/) override {
    if (frame < first_) return;
    const auto samples = sound_->Samples(frame);
    // The music starts before the first frame, so by now the rate is known; the header goes
    // first, for a reader that takes the file as it is written.
    if (!headerWritten_) WriteHeader();
    if (samples.empty()) return;
    std::fwrite(samples.data(), 1, samples.size(), file_);
    bytes_ += samples.size();
  }

  bool Finish(std::string& error) override {
    if (!headerWritten_) WriteHeader();
    if (bytes_ % 2 != 0) std::fputc(0, file_);  // RIFF chunks end on an even offset
    // A pipe cannot go back; its reader gets the sizes of a file still being written.
    if (std::fseek(file_, 0, SEEK_SET) == 0) WriteHeader();
    return output_.Commit(error);
  }

  bool Discard() override {
    const bool unfinished = output_.IsOpen();
    output_.Discard();
    return unfinished;
  }

 private:
  void WriteHeader() {
    const uint32_t rate =
        static_cast<uint32_t>(sound_->Rate() > 0 ? sound_->Rate() : kRateWithoutMusic);
    const auto data = static_cast<uint32_t>(bytes_);
    uint8_t header[kHeaderBytes];
    std::memcpy(header, "RIFF", 4);
    Put32(header + 4, 36 + data + (data % 2));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, 1);  // PCM
    Put16(header + 22, 1);  // mono
    Put32(header + 24, rate);
    Put32(header + 28, rate);  // bytes a second
    Put16(header + 32, 1);     // bytes a sample
    Put16(header + 34, 8);     // bits a sample
    std::memcpy(header + 36, "data", 4);
    Put32(header + 40, data);
    std::fwrite(header, 1, sizeof header, file_);
    headerWritten_ = true;
  }

  OutputFile output_;
  std::FILE* file_;
  CaptureSound* sound_;
  uint64_t first_;
  bool headerWritten_ = false;
  uint64_t bytes_ = 0;
};

}  // namespace

std::unique_ptr<FrameSink> MakeWavSink(OutputFile file, CaptureSound& sound, uint64_t first) {
  return std::make_unique<WavSink>(std::move(file), sound, first);
}

}  // namespace host
