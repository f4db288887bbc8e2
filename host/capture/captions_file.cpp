/*
 * Keeps an output file open through the run and fills it only at the end. The frames themselves
 * are passed over: the text is made from the frame range alone, so Finish builds, writes and
 * commits it in one go.
 */
#include "host/capture/captions_file.h"

#include <cstdio>

#include "host/player/captions.h"

namespace host {

namespace {

class CaptionsSink : public FrameSink {
 public:
  CaptionsSink(OutputFile file, FrameRange frames) : file_(std::move(file)), frames_(frames) {}

  void Frame(uint64_t /*frame*/, pc::Machine& /*machine*/, FrameState& /*state*/) override {}

  bool Finish(std::string& error) override {
    const std::string vtt = CaptionsWebVtt(frames_.first, frames_.last);
    std::FILE* out = file_.Stream();
    if (out != nullptr) std::fwrite(vtt.data(), 1, vtt.size(), out);
    return file_.Commit(error);
  }
  bool Discard() override {
    // Asked before the file is discarded, so the answer tells how it stood until then.
    const bool unfinished = file_.IsOpen();
    file_.Discard();
    return unfinished;
  }

 private:
  OutputFile file_;
  FrameRange frames_;
};

}  // namespace

std::unique_ptr<FrameSink> MakeCaptionsSink(OutputFile file, FrameRange frames) {
  return std::make_unique<CaptionsSink>(std::move(file), frames);
}

}  // namespace host
