#include "host/capture/video_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/capture/video_look.h"
#include "host/capture/video_picture.h"
#include "host/files/standard_streams.h"
#include "host/frame/monitor_frames.h"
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
// After the last picture ffmpeg finishes the file in well under a second; one that has done
// nothing for this long will not.
constexpr auto kIdleAfterLastPicture = std::chrono::seconds(6);

// A pipe, FIFO or socket: written only forwards.
bool Streamed(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

// `text` with each `name` in it replaced by `shown`, from left to right.
std::string Renamed(std::string text, const std::string& name, const std::string& shown) {
  if (name.empty()) return text;
  for (size_t at = 0; (at = text.find(name, at)) != std::string::npos; at += shown.size()) {
    text.replace(at, name.size(), shown);
  }
  return text;
}

}  // namespace

uint64_t VideoFrames(FrameRange frames) {
  const uint64_t last = std::min(frames.last, kShowFrames);
  return frames.first <= last ? last - frames.first + 1 : 0;
}

VideoProgress::VideoProgress(std::string path, uint64_t total, double framesPerSecond)
    : path_(std::move(path)), total_(total), framesPerSecond_(framesPerSecond),
      start_(std::chrono::steady_clock::now()), shown_(start_) {}

void VideoProgress::Update(uint64_t frames) {
  if (interrupted_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - shown_ < std::chrono::milliseconds(250)) return;
  shown_ = now;
  if (frames <= total_) {
    std::fprintf(stderr, "\rkorvid-capture: %s: frame %llu of %llu, %.2fx real time\033[K",
                 path_.c_str(), static_cast<unsigned long long>(frames),
                 static_cast<unsigned long long>(total_), Speed(frames));
  } else {
    std::fprintf(stderr, "\rkorvid-capture: %s: frame %llu, %.2fx real time\033[K", path_.c_str(),
                 static_cast<unsigned long long>(frames), Speed(frames));
  }
  std::fflush(stderr);
}

void VideoProgress::Interrupt() {
  if (!interrupted_.exchange(true)) std::fputc('\n', stderr);
}

void VideoProgress::Done(uint64_t frames, bool ok) {
  std::fprintf(stderr, "\rkorvid-capture: %s: %llu frames in %.1f s, %.2fx real time%s\033[K\n",
               path_.c_str(), static_cast<unsigned long long>(frames), Seconds(), Speed(frames),
               ok ? "" : ", failed");
}

double VideoProgress::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

double VideoProgress::Speed(uint64_t frames) const {
  const double seconds = Seconds();
  return seconds > 0 ? static_cast<double>(frames) / framesPerSecond_ / seconds : 0;
}

VideoSink::VideoSink(std::string encoder, OutputFile output, VideoFormat format, VideoScale scale,
                     CaptureSound& sound, bool progress, FrameRange frames, VideoExtras extras)
    : encoder_(std::move(encoder)), output_(std::move(output)), path_(output_.Path()),
      shown_(ShownName(path_)), first_(frames.first), format_(std::move(format)), scale_(scale),
      extras_(std::move(extras)), sound_(&sound) {
  if (progress) {
    const uint64_t shown = VideoFrames(frames);
    if (format_.rate == kNativeRate) {
      progress_.emplace(shown_, shown, kFramesPerSecond);
    } else {
      progress_.emplace(shown_, RefreshesBefore(shown, Rate()), format_.rate);
    }
  }
}

bool VideoSink::Start(const pc::Machine& machine) {
  // The music starts in the dialogue, before the first frame: its rate and its device are known
  // by now. A run without music has no sound stream.
  soundRate_ = sound_->Rate();
  if (extras_.gain) extras_.gain = LoudnessGain(machine.music.Device());
  Pipe pictures;
  Pipe sound;
  Pipe errors;
  if (!MakePipe(pictures, failure_) || (soundRate_ > 0 && !MakePipe(sound, failure_)) ||
      !MakePipe(errors, failure_)) {
    return false;
  }
  // The extras' texts, each whole in a pipe of its own before ffmpeg starts: a few kilobytes,
  // which the pipe holds.
  std::vector<Pipe> texts;
  for (const std::string* text : {&extras_.metadata, &extras_.captions}) {
    if (format_.profile == VideoProfile::kArchive || text->empty()) continue;
    texts.emplace_back();
    if (!MakePipe(texts.back(), failure_)) return false;
    if (::write(texts.back().write.Get(), text->data(), text->size()) !=
        static_cast<ssize_t>(text->size())) {
      failure_ = std::string("cannot hand ffmpeg the video's texts: ") + std::strerror(errno);
      return false;
    }
    texts.back().write.Reset();
  }
  std::vector<int> fds = {pictures.read.Get()};
  if (soundRate_ > 0) fds.push_back(sound.read.Get());
  for (const Pipe& text : texts) fds.push_back(text.read.Get());
  encoderOutput_ = "file:" + output_.WritingPath();
  if (output_.InPlace()) {
    // The file written in place is the one opened here, handed to ffmpeg: its name may mean
    // another file there (/dev/stdout is ffmpeg's own standard output). A pipe is written as
    // one, anything else opened again as a file ffmpeg may go back in.
    const int number = 3 + static_cast<int>(fds.size());
    fds.push_back(output_.Descriptor());
    encoderOutput_ =
        (Streamed(output_.Descriptor()) ? "pipe:" : "file:/dev/fd/") + std::to_string(number);
  }
  const auto args = EncoderArguments(format_, scale_,
                                     soundRate_ > 0 ? std::optional<int>(soundRate_) : std::nullopt,
                                     encoderOutput_, &extras_);
  if (!encoderProcess_.Start(encoder_, args, fds, errors.write.Get(), failure_)) return false;
  pictures.read.Reset();
  sound.read.Reset();
  errors.write.Reset();

  // Each pipe has its own writer, and the sound's never makes the show wait: an encoder that
  // reads its inputs in turn then always finds the one it wants.
  if (soundRate_ > 0) soundPipe_ = std::make_unique<PipeWriter>(std::move(sound.write), 0);

  // The palette lookup (and the blocks, where they are made here) is made on the writer's
  // thread, off the show's.
  if (format_.looked) {
    auto looked = std::make_shared<LookedVideoFrames>(scale_, format_.pixels);
    pictures_ = std::make_unique<PipeWriter>(
        std::move(pictures.write), kWaitingFrames,
        [looked](const std::vector<uint8_t>& chunk) -> std::span<const uint8_t> {
          return looked->Make(chunk.data(), chunk.data() + kPaletteOffset);
        });
    errors_ = std::make_unique<ErrorRelay>(std::move(errors.read), [this] { EncoderFails(); });
    return true;
  }
  auto framer = std::make_shared<VideoFramer>(PipedScale(format_.pixels, scale_), format_.pixels);
  pictures_ = std::make_unique<PipeWriter>(
      std::move(pictures.write), kWaitingFrames,
      [framer](const std::vector<uint8_t>& chunk) -> std::span<const uint8_t> {
        return framer->Make(chunk.data(), chunk.data() + kPaletteOffset);
      });
  errors_ = std::make_unique<ErrorRelay>(std::move(errors.read), [this] { EncoderFails(); });
  return true;
}

void VideoSink::EncoderFails() {
  if (progress_) progress_->Interrupt();
  if (soundPipe_) soundPipe_->Abandon();
  pictures_->Abandon();
}

VideoSink::~VideoSink() {
  if (!finished_) Discard();
}

void VideoSink::Frame(uint64_t frame, pc::Machine& machine, FrameState& state) {
  if (frame < first_) return;
  if (!started_) {
    started_ = true;
    if (!Start(machine)) return;
  }
  if (!pictures_) return;
  if (soundPipe_) {
    // The picture of frame n shows from its retrace on, while the music of frame n + 1 plays:
    // the music of a frame goes with the picture before it. The first frame's plays while the
    // show sets itself up, before there is any picture.
    const auto samples = sound_->Samples(frame);
    if (frame > first_) {
      PushSound(samples, CaptureSound::SamplesAfter(frame, soundRate_) -
                             CaptureSound::SamplesAfter(first_, soundRate_));
    }
  }
  lastFrame_ = frame;
  // At 60 a second the video holds the pictures a 60 Hz monitor shows: this frame in each
  // refresh that comes while it is on screen, which is at most one, and often none.
  const uint64_t shown = format_.rate == kNativeRate ? 1
                                                     : RefreshesBefore(frame - first_ + 1, Rate()) -
                                                           RefreshesBefore(frame - first_, Rate());
  for (uint64_t i = 0; i < shown; ++i) {
    auto chunk = pictures_->Spare();
    chunk.resize(kChunkSize);
    const auto& picture = state.Picture();
    std::memcpy(chunk.data(), picture.data(), picture.size());
    state.Dac8(chunk.data() + kPaletteOffset);
    pictures_->Push(std::move(chunk));
    ++frames_;
  }
  // A picture pipe given up on: the sound's is closed too, so that ffmpeg sees the end of both.
  if (pictures_->Failed() && soundPipe_) soundPipe_->Abandon();
  if (progress_) progress_->Update(pictures_->Written());
}

uint64_t VideoSink::Rate() const { return static_cast<uint64_t>(format_.rate); }

void VideoSink::PushSound(std::span<const uint8_t> samples, uint64_t due) {
  // Exactly the samples that fit the frames so far, silence where there is no music, so that
  // the sound never drifts from the picture.
  auto chunk = soundPipe_->Spare();
  const uint64_t room = due - samplesSent_;
  chunk.assign(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min<uint64_t>(samples.size(), room)));
  chunk.resize(room, 0x80);
  samplesSent_ = due;
  soundPipe_->Push(std::move(chunk));
}

void VideoSink::Cut(uint64_t frame) {
  // The run stops at this retrace: under the last picture the music of this frame plays.
  if (soundPipe_ && frame == lastFrame_ + 1) {
    PushSound(sound_->Samples(frame), CaptureSound::SamplesAfter(frame, soundRate_) -
                                          CaptureSound::SamplesAfter(first_, soundRate_));
    cut_ = true;
  }
}

bool VideoSink::Finish(std::string& error) {
  const bool ok = Complete(error, true);
  if (!ok) {
    output_.Discard();
    return false;
  }
  return output_.Commit(error);
}

bool VideoSink::Discard() {
  const bool unfinished = !finished_ && output_.IsOpen();
  // The progress line ends, so that what is said next stands on a line of its own.
  if (progress_ && frames_ > 0) progress_->Interrupt();
  // What waits for the encoder is not wanted any more: it ends at once.
  if (soundPipe_) soundPipe_->Abandon();
  if (pictures_) pictures_->Abandon();
  std::string ignored;
  Complete(ignored, false);
  output_.Discard();
  return unfinished;
}

bool VideoSink::Complete(std::string& error, bool report) {
  finished_ = true;
  // Under the last picture the music has stopped: the show ends right after its retrace.
  if (soundPipe_ && !cut_) {
    PushSound({}, CaptureSound::SamplesAfter(lastFrame_, soundRate_) -
                      CaptureSound::SamplesAfter(first_, soundRate_) +
                      CaptureSound::SamplesAfter(1, soundRate_));
  }
  // Each pipe ends as soon as it is written, the sound's without waiting for the pictures':
  // ffmpeg may want the end of the one before it reads the rest of the other (a clip of two
  // frames makes less sound than it reads at a time).
  if (soundPipe_) soundPipe_->EndInput();
  if (pictures_) pictures_->EndInput();
  std::string writeError;
  bool written = !pictures_ || pictures_->Close(writeError);
  if (soundPipe_ && !soundPipe_->Close(writeError)) written = false;
  const uint64_t delivered = pictures_ ? pictures_->Written() : 0;
  std::string exitError;
  // Fed to the end, ffmpeg takes the time it needs to finish the file, as long as it does
  // anything; fed short, the file is lost anyway, and ffmpeg has a moment to end and say why
  // before it is ended.
  const bool encoded = written ? encoderProcess_.Wait(exitError, std::chrono::milliseconds(-1),
                                                      kIdleAfterLastPicture)
                               : encoderProcess_.Wait(exitError, std::chrono::milliseconds(2000));
  // All ffmpeg said is out. It says nothing unless something went wrong (its trailer that did
  // not fit, a write that failed): then the file is not whole, whatever its exit code. It
  // speaks of the file by the name it was given, which becomes the user's.
  std::string said;
  if (errors_) {
    said = Renamed(LastLine(errors_->Text()), encoderOutput_, shown_);
    if (encoderOutput_.rfind("file:", 0) == 0) {
      said = Renamed(said, encoderOutput_.substr(5), shown_);
    }
  }
  errors_.reset();
  bool ok = failure_.empty() && written && encoded && frames_ > 0 && said.empty();
  std::string incomplete;
  if (ok && report) ok = HoldsEveryFrame(delivered, incomplete);
  if (progress_ && frames_ > 0 && report) progress_->Done(delivered, ok);

  const std::string ended = "ffmpeg ended with " + exitError + " after " +
                            std::to_string(delivered) + " of " + std::to_string(frames_) +
                            " frames";
  if (!failure_.empty()) {
    error = shown_ + ": " + failure_;
  } else if (encoderProcess_.Idle()) {
    error = shown_ + ": ffmpeg took every picture, then did nothing for " +
            std::to_string(kIdleAfterLastPicture.count()) + " s without ending; it was ended";
  } else if (encoderProcess_.Killed()) {
    error = shown_ + ": " + (written ? "ffmpeg was ended before it finished" : writeError);
  } else if (!encoded) {
    error = shown_ + ": " + ended + (said.empty() ? "" : ": " + said);
  } else if (!said.empty()) {
    error = shown_ + ": ffmpeg: " + said;
  } else if (!written) {
    error = shown_ + ": " + writeError;
  } else if (frames_ == 0) {
    error = shown_ + ": the run showed no frame, no video written";
  } else if (!ok) {
    error = shown_ + ": " + incomplete;
  }
  return ok;
}

bool VideoSink::HoldsEveryFrame(uint64_t delivered, std::string& why) const {
  if (output_.InPlace()) return true;  // a stream cannot be read back
  struct stat status {};
  if (::stat(output_.WritingPath().c_str(), &status) != 0 || status.st_size == 0) {
    why = "ffmpeg wrote nothing";
    return false;
  }
  // Its frames counted back, where ffprobe (from the same package) is at hand.
  const auto counted = CountVideoFrames(output_.WritingPath());
  if (counted && *counted != delivered) {
    why = "the file holds " + std::to_string(*counted) + " of the " + std::to_string(delivered) +
          " frames sent";
    return false;
  }
  return true;
}

std::optional<uint64_t> CountVideoFrames(const std::string& path) {
  const auto prober = FindOnPath("ffprobe");
  if (!prober) return std::nullopt;
  Pipe out;
  std::string error;
  if (!MakePipe(out, error)) return std::nullopt;
  ChildProcess probe;
  if (!probe.Start(*prober,
                   {"-v", "quiet", "-select_streams", "v:0", "-count_packets", "-show_entries",
                    "stream=nb_read_packets", "-of", "csv=p=0", "file:" + path},
                   {}, -1, error, out.write.Get())) {
    return std::nullopt;
  }
  out.write.Reset();
  ErrorRelay answer(std::move(out.read), nullptr);
  // A file ffprobe cannot read holds no frame. An ffprobe that does nothing is given up on,
  // and what it leaves holding its answer's pipe is not waited for.
  const bool read = probe.Wait(error, std::chrono::milliseconds(-1), kIdleAfterLastPicture);
  std::string text = answer.Text();
  uint64_t count = 0;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!read || text.empty()) return probe.Killed() ? std::nullopt : std::optional<uint64_t>(0);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return count;
}

std::optional<std::string> FindVideoEncoder() { return FindOnPath("ffmpeg"); }

std::unique_ptr<VideoSink> MakeVideoSink(const std::string& encoder, OutputFile output,
                                         VideoScale scale, CaptureSound& sound, bool progress,
                                         FrameRange frames, std::string& error,
                                         VideoQuality quality, VideoProfile profile, int rate,
                                         Look look, bool keys) {
  auto format = VideoFormatFor(output.Path(), error, profile, rate);
  if (!format) return nullptr;
  if (output.InPlace() && Streamed(output.Descriptor()) &&
      (format->muxer == "mp4" || format->muxer == "mov")) {
    error = "--video " + ShownName(output.Path()) +
            ": MP4 and MOV go back to their beginning when complete, which a pipe or FIFO "
            "cannot; into one write .nut, or .webm with --video-for web";
    return nullptr;
  }
  format->quality = quality;
  const VideoScale scaled = ProfileScale(profile, scale);
  format->looked = LookDrawn(look, scaled.Height()) == Look::kVga;
  return std::make_unique<VideoSink>(encoder, std::move(output), std::move(*format), scaled, sound,
                                     progress, frames, ExtrasFor(profile, frames, keys));
}

}  // namespace host
