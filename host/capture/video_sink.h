#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/capture/options.h"
#include "host/capture/video_extras.h"
#include "host/capture/video_format.h"
#include "host/capture/video_pipe.h"
#include "host/files/output_file.h"
#include "host/look/look.h"
#include "host/run/capture_host.h"
#include "host/run/capture_sound.h"

namespace host {

// The frames a video of `frames` holds when no key shortens the show.
uint64_t VideoFrames(FrameRange frames);

// A line on standard error that tells how far the video is and how fast it goes, rewritten in
// place a few times a second.
class VideoProgress {
 public:
  // `total`: the frames the video will most likely hold (0 when not known); framesPerSecond:
  // the video's.
  VideoProgress(std::string path, uint64_t total, double framesPerSecond);
  void Update(uint64_t frames);
  // The encoder has something to say: the line ends, so that its words stand on their own.
  void Interrupt();
  void Done(uint64_t frames, bool ok);

 private:
  double Seconds() const;
  // The show's time encoded per second of ours.
  double Speed(uint64_t frames) const;

  std::string path_;
  uint64_t total_;
  double framesPerSecond_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point shown_;
  std::atomic<bool> interrupted_{false};
};

// Every frame of the run, exactly once (or, at 60 frames a second, as a 60 Hz monitor shows
// them), to ffmpeg: the picture through one pipe, the sound of the frame through another, each
// pipe written on its own thread while the show goes on.
class VideoSink : public FrameSink {
 public:
  // The frames of `frames` the run goes through, into `output`.
  VideoSink(std::string encoder, OutputFile output, VideoFormat format, VideoScale scale,
            CaptureSound& sound, bool progress, FrameRange frames = {}, VideoExtras extras = {});
  ~VideoSink() override;
  VideoSink(const VideoSink&) = delete;
  VideoSink& operator=(const VideoSink&) = delete;
  void Frame(uint64_t frame, pc::Machine& machine, FrameState& state) override;
  void Cut(uint64_t frame) override;
  bool Finish(std::string& error) override;
  bool Discard() override;

 private:
  // The finished file is not empty and, where it can be counted, holds every frame sent.
  bool HoldsEveryFrame(uint64_t delivered, std::string& why) const;
  bool Start(const pc::Machine& machine);
  // Ends the encoding; true when the file is complete.
  bool Complete(std::string& error, bool report);
  // On the relay's thread: ffmpeg reports an error, so it is ending and reads no more. Left
  // fed, it could wait for sound that the show cannot make while the show waits on it.
  void EncoderFails();
  // The samples, cut or filled with silence to make `due` samples sent in all.
  void PushSound(std::span<const uint8_t> samples, uint64_t due);
  uint64_t Rate() const;

  std::string encoder_;
  OutputFile output_;
  std::string path_;
  std::string shown_;          // path_ for a message line
  std::string encoderOutput_;  // ffmpeg's name for the file it writes
  uint64_t first_;
  VideoFormat format_;
  VideoScale scale_;
  VideoExtras extras_;
  CaptureSound* sound_;
  int soundRate_ = 0;
  uint64_t samplesSent_ = 0;
  uint64_t lastFrame_ = 0;
  bool started_ = false;
  bool cut_ = false;  // the run stopped after the last frame asked for
  bool finished_ = false;
  std::string failure_;
  uint64_t frames_ = 0;  // pictures sent
  std::optional<VideoProgress> progress_;
  ChildProcess encoderProcess_;
  std::unique_ptr<PipeWriter> pictures_;
  std::unique_ptr<PipeWriter> soundPipe_;
  std::unique_ptr<ErrorRelay> errors_;
};

// The number of video frames in a file, counted by ffprobe; nothing without ffprobe.
std::optional<uint64_t> CountVideoFrames(const std::string& path);

// The encoder on PATH, or nothing.
std::optional<std::string> FindVideoEncoder();

// A sink writing the output file (created by the caller, so that a name that cannot be written
// is reported before the run) with the encoder at `encoder`, of the frames in `frames`; nothing
// with the reason when the name asks for no format it knows. `scale` is the archive's blocks.
// With the vga look (where the scale's height shows its lines) the frames are drawn in it at
// their whole size. A web or upload video carries its extras (video_extras.h), without the
// chapters and the captions when the run has keys.
std::unique_ptr<VideoSink> MakeVideoSink(const std::string& encoder, OutputFile output,
                                         VideoScale scale, CaptureSound& sound, bool progress,
                                         FrameRange frames, std::string& error,
                                         VideoQuality quality = VideoQuality::kFast,
                                         VideoProfile profile = VideoProfile::kArchive,
                                         int rate = kNativeRate, Look look = Look::kSharp,
                                         bool keys = false);

}  // namespace host
