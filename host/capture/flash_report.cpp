/*
 * Sums up the run's flashing as CSV, one line a second. Each frame goes through the meter and
 * raises the maxima kept in now_; the first frame of another second writes the finished line and
 * starts afresh, and Finish writes the last one.
 */
#include "host/capture/flash_report.h"

#include <algorithm>
#include <cstdio>

#include "host/frame/flash_meter.h"
#include "host/player/chapters.h"
#include "pc/vga.h"

namespace host {

namespace {

class FlashSink : public FrameSink {
 public:
  explicit FlashSink(OutputFile file) : file_(std::move(file)), meter_(pc::Vga::kPictureSize) {
    std::fputs(
        "second,first_frame,last_frame,general_transitions,red_transitions,"
        "general_flicker_percent,red_flicker_percent,exceeds\n",
        file_.Stream());
  }

  void Frame(uint64_t frame, pc::Machine& machine, FrameState& state) override {
    meter_.Frame(state.Picture(), machine.vga.DacData());
    const auto second = static_cast<uint64_t>(FrameSeconds(frame));
    // Line prints now_ and last_, so it runs before either changes: if frame 80 opens a new
    // second, the old line ends with frame 79. A last_ of 0 means no frame yet, so frame numbers
    // must start above 0.
    if (last_ != 0 && second != now_.second) Line();
    if (last_ == 0 || second != now_.second) now_ = {second, frame};
    last_ = frame;
    now_.general = std::max(now_.general, meter_.GeneralTransitions());
    now_.red = std::max(now_.red, meter_.RedTransitions());
    now_.generalFlicker = std::max(now_.generalFlicker, meter_.GeneralFlicker());
    now_.redFlicker = std::max(now_.redFlicker, meter_.RedFlicker());
  }

  bool Finish(std::string& error) override {
    // Only a change of second writes a line, so the last second, often a partial one, is still
    // pending here. A run without frames leaves just the header.
    if (last_ != 0) Line();
    return file_.Commit(error);
  }
  bool Discard() override {
    const bool unfinished = file_.IsOpen();
    file_.Discard();
    return unfinished;
  }

 private:
  // The most of each measure over the frames of one second of the run.
  struct Second {
    uint64_t second = 0;
    uint64_t first = 0;
    int general = 0;
    int red = 0;
    double generalFlicker = 0;
    double redFlicker = 0;
  };

  void Line() {
    // Transitions alone decide this, and a count equal to the limit is still "no". The flicker
    // parts are only printed, as percentages: 0.256 becomes 25.6.
    const bool exceeds = std::max(now_.general, now_.red) > FlashMeter::kMostTransitions;
    std::fprintf(file_.Stream(), "%llu,%llu,%llu,%d,%d,%.1f,%.1f,%s\n",
                 static_cast<unsigned long long>(now_.second),
                 static_cast<unsigned long long>(now_.first),
                 static_cast<unsigned long long>(last_), now_.general, now_.red,
                 100 * now_.generalFlicker, 100 * now_.redFlicker, exceeds ? "yes" : "no");
  }

  OutputFile file_;
  FlashMeter meter_;
  Second now_;
  uint64_t last_ = 0;
};

}  // namespace

std::unique_ptr<FrameSink> MakeFlashSink(OutputFile file) {
  return std::make_unique<FlashSink>(std::move(file));
}

}  // namespace host
