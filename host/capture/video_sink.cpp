#include "host/capture/video_sink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "pc/vga.h"

namespace host {

namespace {

constexpr size_t kPaletteOffset = pc::Vga::kPictureSize;
constexpr size_t kChunkSize = kPaletteOffset + 768;
// Frames that may wait for the encoder: enough to ride out its uneven pace, few enough that the
// show does not run far ahead of it.
constexpr size_t kWaitingFrames = 8;
// The length of the show when no key cuts it short.
constexpr uint64_t kShowFrames = 6739;
constexpr double kFramesPerSecond = 125875.0 / 1796.0;

}  // namespace

VideoProgress::VideoProgress(std::string path)
    : path_(std::move(path)), start_(std::chrono::steady_clock::now()), shown_(start_) {}

void VideoProgress::Update(uint64_t frames) {
  const auto now = std::chrono::steady_clock::now();
  if (now - shown_ < std::chrono::milliseconds(250)) return;
  shown_ = now;
  Print(frames, "");
}

void VideoProgress::Done(uint64_t frames, bool ok) {
  Print(frames, ok ? ", done\n" : ", failed\n");
}

void VideoProgress::Print(uint64_t frames, const char* state) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double speed = seconds > 0 ? static_cast<double>(frames) / kFramesPerSecond / seconds : 0;
  if (frames <= kShowFrames) {
    std::fprintf(stderr, "\rkorvid-capture: %s: frame %llu of %llu, %.2fx real time%s\033[K",
                 path_.c_str(), static_cast<unsigned long long>(frames),
                 static_cast<unsigned long long>(kShowFrames), speed, state);
  } else {
    std::fprintf(stderr, "\rkorvid-capture: %s: frame %llu, %.2fx real time%s\033[K",
                 path_.c_str(), static_cast<unsigned long long>(frames), speed, state);
  }
  std::fflush(stderr);
}

VideoSink::VideoSink(std::string encoder, std::string path, VideoFormat format, VideoScale scale,
                     bool progress)
    : encoder_(std::move(encoder)), path_(std::move(path)), format_(std::move(format)),
      scale_(scale) {
  if (progress) progress_.emplace(path_);
}

bool VideoSink::Start() {
  Pipe pictures;
  if (!MakePipe(pictures, failure_)) return false;
  const auto args = EncoderArguments(format_, scale_, std::nullopt, path_);
  if (!encoderProcess_.Start(encoder_, args, {pictures.read.Get()}, failure_)) return false;
  pictures.read.Reset();

  // The palette lookup runs on the writer's thread, off the show's.
  auto rgb = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(pc::Vga::kPictureSize) * 3);
  pictures_ = std::make_unique<PipeWriter>(
      std::move(pictures.write), kWaitingFrames,
      [rgb](const std::vector<uint8_t>& chunk) -> std::span<const uint8_t> {
        const uint8_t* palette = chunk.data() + kPaletteOffset;
        uint8_t* out = rgb->data();
        for (size_t i = 0; i < kPaletteOffset; ++i, out += 3) {
          const uint8_t* colour = palette + 3 * chunk[i];
          out[0] = colour[0];
          out[1] = colour[1];
          out[2] = colour[2];
        }
        return *rgb;
      });
  return true;
}

void VideoSink::Frame(uint64_t /*frame*/, pc::Machine& /*machine*/, FrameState& state) {
  if (!started_) {
    started_ = true;
    if (!Start()) return;
  }
  if (!pictures_) return;
  auto chunk = pictures_->Spare();
  chunk.resize(kChunkSize);
  const auto& picture = state.Picture();
  std::memcpy(chunk.data(), picture.data(), picture.size());
  state.Dac8(chunk.data() + kPaletteOffset);
  pictures_->Push(std::move(chunk));
  ++frames_;
  if (progress_) progress_->Update(pictures_->Written());
}

bool VideoSink::Finish(std::string& error) {
  std::string writeError;
  const bool written = !pictures_ || pictures_->Close(writeError);
  const uint64_t delivered = pictures_ ? pictures_->Written() : 0;
  std::string exitError;
  const bool encoded = encoderProcess_.Wait(exitError);
  bool ok = failure_.empty() && written && encoded && frames_ > 0;
  if (progress_ && frames_ > 0) progress_->Done(delivered, ok);

  if (!failure_.empty()) {
    error = path_ + ": " + failure_;
  } else if (!encoded) {
    error = path_ + ": ffmpeg ended with " + exitError + " after " + std::to_string(delivered) +
            " of " + std::to_string(frames_) + " frames";
  } else if (!written) {
    error = path_ + ": " + writeError;
  } else if (frames_ == 0) {
    error = path_ + ": the run showed no frame, no video written";
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path_, ignored)) std::filesystem::remove(path_, ignored);
  }
  return ok;
}

std::optional<std::string> FindVideoEncoder() { return FindOnPath("ffmpeg"); }

std::unique_ptr<VideoSink> MakeVideoSink(const std::string& encoder, const std::string& path,
                                         VideoScale scale, bool progress, std::string& error) {
  auto format = VideoFormatFor(path, error);
  if (!format) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::fclose(file);
  return std::make_unique<VideoSink>(encoder, path, std::move(*format), scale, progress);
}

}  // namespace host
