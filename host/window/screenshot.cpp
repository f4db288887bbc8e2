/*
 * Saves a frame as three PNG files, away from the thread that draws the window. A job goes from
 * Submit through waiting_ to Run, which hands it to SaveScreenshot and posts the outcome to
 * results_ for TakeResults. SaveScreenshot picks free names, opens three temporary files, fills
 * them and names them last. One stop flag reaches down to each write and each drawn band, so that
 * Abandon can join the thread soon after setting it. The queue, the results and the writer's two
 * flags are shared under mutex_, which is not held while pictures are written or onResult_ runs.
 */
#include "host/window/screenshot.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include "host/files/output_file.h"
#include "host/files/png_file.h"
#include "host/files/standard_streams.h"
#include "host/look/picture.h"
#include "host/look/sharp_scaler.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Beyond this a window draws only a part of itself: no screen shows more.
constexpr int kLargestScreen = 16384;
// Names tried for the pictures of one frame before giving up.
constexpr int kMostNames = 9999;

// Relaxed is enough, since the flag only says to end and publishes no other data. Without a flag
// the writing runs to its end.
bool Stopped(const std::atomic<bool>* stop) {
  return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// Anything at the name, a link or a FIFO too. A name that cannot be looked up is left for the
// file's creation to tell why.
bool Taken(const fs::path& path) {
  // lstat looks at a link itself, so one that points nowhere still counts as taken; stat would
  // follow it and find nothing.
  struct stat entry {};
  return ::lstat(path.c_str(), &entry) == 0;
}

// 0xAARRGGBB words to RGB bytes, in place: each pixel's three bytes land at or before its word.
uint8_t* ToRgb(std::vector<uint32_t>& argb) {
  auto* rgb = reinterpret_cast<uint8_t*>(argb.data());
  for (size_t i = 0; i < argb.size(); ++i) {
    // Read whole before any byte is written, since pixel 0's bytes fall on its own word. Going
    // upwards, pixel i ends at byte 3i + 2, short of the next word at 4i + 4.
    const uint32_t pixel = argb[i];
    rgb[3 * i] = static_cast<uint8_t>(pixel >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(pixel >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(pixel);
  }
  return rgb;
}

// Takes nothing from the window: the size and the scaler are fixed, so a frame gives the same
// picture whatever look is on screen.
std::vector<uint32_t> FourByThree(const DisplayFrame& frame) {
  SharpLayout layout = LayoutSharp(kScreenshotWidth, kScreenshotHeight);
  SharpScaler scaler;
  scaler.Configure(layout);
  uint32_t colours[256];
  DacToArgb(frame.dac.data(), colours);
  std::vector<uint32_t> argb(static_cast<size_t>(kScreenshotWidth) * kScreenshotHeight);
  scaler.Draw(frame.picture.data(), colours, argb.data(), kScreenshotWidth);
  return argb;
}

// The frame as the window shows it: the look at the window's size, black around. Drawn a band of
// rows at a time, so that a stop is heard within one band even on the largest screen; nothing
// when stopped.
std::optional<std::vector<uint32_t>> OnScreen(const DisplayFrame& frame, const ScreenView& view,
                                              const std::atomic<bool>* stop) {
  constexpr int kBand = 64;
  std::vector<uint32_t> argb(static_cast<size_t>(view.width) * static_cast<size_t>(view.height),
                             0xFF000000u);
  if (view.layout.width <= 0 || view.layout.height <= 0) return argb;
  uint32_t colours[256];
  DacToArgb(frame.dac.data(), colours);
  std::vector<uint32_t> coloured(frame.picture.size());
  for (size_t i = 0; i < coloured.size(); ++i) coloured[i] = colours[frame.picture[i]];
  LookTables whole = LookTablesFor(view.look, view.layout.width, view.layout.height,
                                   view.layout.factorX, view.layout.factorY);
  LookTables band;
  band.width = whole.width;
  // The bands share the whole picture's columns and differ only in their slice of its rows, so
  // together they make the same picture: 1000 rows are 15 bands of 64 and one of 40.
  band.columns = std::move(whole.columns);
  uint32_t* const corner =
      argb.data() + static_cast<ptrdiff_t>(view.layout.y) * view.width + view.layout.x;
  for (int y = 0; y < whole.height; y += kBand) {
    if (Stopped(stop)) return std::nullopt;
    band.height = std::min(kBand, whole.height - y);
    band.rows.assign(whole.rows.begin() + y, whole.rows.begin() + y + band.height);
    DrawLookColours(band, coloured.data(), corner + static_cast<ptrdiff_t>(y) * view.width,
                    view.width);
  }
  return argb;
}

// The names of one frame's three pictures: korvid-NNNNN, or korvid-NNNNN-K where that is taken.
bool ChooseNames(const fs::path& folder, uint64_t number, ScreenshotResult& names,
                 std::string& error) {
  // One K serves all three names, so a single taken name moves the whole set on: for frame 7, an
  // existing korvid-00007-4x3.png alone makes all three start with korvid-00007-2.
  for (int k = 1; k <= kMostNames; ++k) {
    char base[48];
    if (k == 1) {
      std::snprintf(base, sizeof base, "korvid-%05llu", static_cast<unsigned long long>(number));
    } else {
      std::snprintf(base, sizeof base, "korvid-%05llu-%d", static_cast<unsigned long long>(number),
                    k);
    }
    names.indexed = folder / (std::string(base) + ".png");
    names.wide = folder / (std::string(base) + "-4x3.png");
    names.screen = folder / (std::string(base) + "-screen.png");
    if (!Taken(names.indexed) && !Taken(names.wide) && !Taken(names.screen)) return true;
  }
  error = Printable(names.indexed.string()) + ": " + std::strerror(EEXIST);
  return false;
}

// Writes one picture into its temporary file through `encode`, stopping where asked. False with
// "PATH: reason" in error.
template <typename Encode>
bool WritePicture(OutputFile& file, const std::atomic<bool>* stop, std::string& error,
                  Encode encode) {
  std::FILE* out = file.Stream();
  // EIO stands in where errno says nothing. A failure here also keeps `encode` from being called
  // below.
  int failure = out == nullptr ? (errno != 0 ? errno : EIO) : 0;
  const PngSink sink = [&](const uint8_t* bytes, size_t size) {
    if (Stopped(stop)) {
      failure = EINTR;
      return false;
    }
    // Cleared first, so that a short write that sets no errno is not blamed on an older error.
    errno = 0;
    if (std::fwrite(bytes, 1, size, out) == size) return true;
    failure = errno != 0 ? errno : EIO;
    return false;
  };
  std::string why;
  if (failure == 0 && encode(sink, why)) return true;
  // The sink's failure is told before the encoder's reason, because the encoder knows only that
  // its sink refused.
  error = Printable(file.Path()) + ": " +
          (failure != 0  ? std::strerror(failure)
           : why.empty() ? "cannot write PNG"
                         : why);
  return false;
}

}  // namespace

fs::path PicturesFolder() {
  std::string answer;
  if (FILE* p = popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) answer += buffer;
    pclose(p);
  }
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  std::error_code ec;
  // The answer may name a folder that does not exist, so it is checked. The error code keeps both
  // calls from throwing; without a working directory the path comes back empty.
  if (!answer.empty() && fs::is_directory(answer, ec)) return answer;
  return fs::current_path(ec);
}

std::optional<std::string> ScreenRefusal(const ScreenView& view) {
  // The cap also bounds the memory: a screen picture of 16384 x 16384 at 4 bytes a pixel is 1 GiB.
  // Width and height are each held to their own limit, and a window of exactly the screen's size
  // passes.
  const int screenWidth = std::min(view.screenWidth, kLargestScreen);
  const int screenHeight = std::min(view.screenHeight, kLargestScreen);
  if (view.width <= screenWidth && view.height <= screenHeight) return std::nullopt;
  return "the window is " + std::to_string(view.width) + " x " + std::to_string(view.height) +
         ", larger than the screen's " + std::to_string(screenWidth) + " x " +
         std::to_string(screenHeight);
}

ScreenshotResult SaveScreenshot(const ScreenshotJob& job, const fs::path& folder,
                                const std::atomic<bool>* stop) {
  ScreenshotResult result;
  result.number = job.number;
  std::string error;
  const auto fail = [&](const std::string& why) {
    result.line = "cannot save the screenshot of frame " + std::to_string(job.number) + ": " + why;
    return result;
  };
  if (const auto refused = ScreenRefusal(job.view)) return fail(*refused);
  if (!ChooseNames(folder, job.number, result, error)) return fail(error);

  OutputFile files[3];
  const fs::path* names[3] = {&result.indexed, &result.wide, &result.screen};
  for (int i = 0; i < 3; ++i) {
    // All three are opened before anything is drawn, so a folder that takes no files is reported
    // without the work of encoding.
    if (!files[i].Create(names[i]->string(), error, -1, OutputFile::Name::kNew)) {
      return fail(error);
    }
  }
  // The palette as the capture program writes it: each 6-bit value v as (v << 2) | (v >> 4).
  uint8_t palette[768];
  // Repeating the top bits in the low ones spreads 0 to 63 over the full 0 to 255: 63 gives 252 |
  // 3 = 255, and 32 gives 128 | 2 = 130.
  for (size_t i = 0; i < 768; ++i) {
    const uint8_t v = job.frame.dac[i] & 0x3F;
    palette[i] = static_cast<uint8_t>(v << 2 | v >> 4);
  }
  const bool written =
      WritePicture(files[0], stop, error,
                   [&](const PngSink& sink, std::string& why) {
                     return EncodeIndexedPng(sink, job.frame.picture.data(), kPictureWidth,
                                             kPictureHeight, palette, why);
                   }) &&
      WritePicture(files[1], stop, error,
                   [&](const PngSink& sink, std::string& why) {
                     // Drawn inside the callback, so these pixels are freed before the screen
                     // picture is made. ToRgb's pointer leads into argb, which must live until the
                     // encoder returns.
                     std::vector<uint32_t> argb = FourByThree(job.frame);
                     return EncodeRgbPng(sink, ToRgb(argb), kScreenshotWidth, kScreenshotHeight,
                                         why);
                   }) &&
      WritePicture(files[2], stop, error, [&](const PngSink& sink, std::string& why) {
        auto argb = OnScreen(job.frame, job.view, stop);
        if (!argb) return sink(nullptr, 0);  // stopped: the sink says so
        return EncodeRgbPng(sink, ToRgb(*argb), job.view.width, job.view.height, why);
      });
  if (!written) return fail(error);  // the temporary files go with `files`
  // The last place a stop is heard. Once the naming below begins it goes through, and the job can
  // count as saved even though Abandon has been called.
  if (Stopped(stop)) return fail(std::strerror(EINTR));
  // All three named, or none.
  for (int i = 0; i < 3; ++i) {
    if (files[i].Commit(error)) continue;
    // Takes back the names already given: if the third fails, the first two are removed.
    for (int done = 0; done < i; ++done) ::unlink(names[done]->c_str());
    return fail(error);
  }
  result.saved = true;
  result.line = "frame " + std::to_string(job.number) + " saved as " +
                Printable(result.indexed.string()) + ", " + Printable(result.wide.string()) +
                " and " + Printable(result.screen.string());
  return result;
}

std::string UnsavedScreenshots(size_t count) {
  return count == 1
             ? std::string("a screenshot was not saved: the program ended first")
             : std::to_string(count) + " screenshots were not saved: the program ended first";
}

ScreenshotWriter::ScreenshotWriter(fs::path folder, std::function<void()> onResult)
    : folder_(std::move(folder)), onResult_(std::move(onResult)) {}

ScreenshotWriter::~ScreenshotWriter() { Abandon(); }

void ScreenshotWriter::Submit(std::unique_ptr<ScreenshotJob> job) {
  std::unique_lock lock(mutex_);
  if (stop_.load()) return;
  // The job being written is not in waiting_, so up to nine can be pending, and the refusal's line
  // counts that one too.
  if (waiting_.size() >= kMostWaiting) {
    ScreenshotResult refused;
    refused.number = job->number;
    refused.line = "cannot save the screenshot of frame " + std::to_string(job->number) + ": " +
                   std::to_string(waiting_.size() + (writing_ ? 1 : 0)) +
                   " are still being written";
    // Post locks mutex_ itself, so holding it here would deadlock. A refusal is posted from the
    // caller's thread, so onResult_ runs there too.
    lock.unlock();
    Post(std::move(refused));
    return;
  }
  waiting_.push_back(std::move(job));
  // The thread starts with the first accepted press, under the lock, so that two callers cannot
  // both start it.
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  lock.unlock();
  wake_.notify_one();
}

std::vector<ScreenshotResult> ScreenshotWriter::TakeResults() {
  std::lock_guard lock(mutex_);
  return std::exchange(results_, {});
}

size_t ScreenshotWriter::Abandon() {
  // A second caller waits here until the first has joined the thread, and only then gets its 0.
  std::lock_guard abandoning(abandonMutex_);
  size_t unsaved = 0;
  {
    std::lock_guard lock(mutex_);
    // Set under mutex_, so that Run cannot test its condition, miss the change and then sleep
    // through the notification. After this Submit starts no thread, which lets thread_ be used
    // below without the lock.
    if (stop_.exchange(true)) return 0;
    unsaved = waiting_.size();
    waiting_.clear();
  }
  wake_.notify_all();
  // Joined without mutex_, which Run needs in order to finish.
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  return unsaved + (stoppedOne_ ? 1 : 0);
}

void ScreenshotWriter::Post(ScreenshotResult result) {
  {
    std::lock_guard lock(mutex_);
    results_.push_back(std::move(result));
  }
  // Called without the lock, so the callback may call TakeResults. It must not call Abandon from
  // the writer's thread, which would then be joining itself.
  if (onResult_) onResult_();
}

void ScreenshotWriter::Run() {
  for (;;) {
    std::unique_ptr<ScreenshotJob> job;
    {
      std::unique_lock lock(mutex_);
      // The condition is tested before sleeping, so a press queued before the thread got here is
      // not missed. A stop goes before any waiting job.
      wake_.wait(lock, [this] { return stop_.load() || !waiting_.empty(); });
      if (stop_.load()) return;
      job = std::move(waiting_.front());
      waiting_.pop_front();
      writing_ = true;
    }
    // Asked once and then kept. Only this thread touches folder_ after construction, so it needs
    // no lock, and the wait for the outside command does not hold up Submit.
    if (folder_.empty()) folder_ = PicturesFolder();
    ScreenshotResult result = SaveScreenshot(*job, folder_, &stop_);
    {
      std::lock_guard lock(mutex_);
      writing_ = false;
      // Counted for Abandon in place of a result, whatever made the job fail. One that was saved
      // before the stop took hold still posts its result, and the loop ends at the next test.
      if (stop_.load() && !result.saved) {
        stoppedOne_ = true;  // by Abandon, which tells
        return;
      }
    }
    Post(std::move(result));
  }
}

}  // namespace host
