#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/capture/capture_host.h"
#include "host/capture/capture_sound.h"
#include "host/capture/video_format.h"
#include "host/capture/video_pipe.h"

namespace host {

// A line on standard error that tells how far the video is and how fast it goes, rewritten in
// place a few times a second.
class VideoProgress {
 public:
  explicit VideoProgress(std::string path);
  void Update(uint64_t frames);
  void Done(uint64_t frames, bool ok);

 private:
  double Seconds() const;
  // The show's time encoded per second of ours.
  double Speed(uint64_t frames) const;

  std::string path_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point shown_;
};

// Every frame of the run, exactly once, to ffmpeg: the picture through one pipe, the sound of
// the frame through another, each pipe written on its own thread while the show goes on.
class VideoSink : public FrameSink {
 public:
  VideoSink(std::string encoder, std::string path, VideoFormat format, VideoScale scale,
            CaptureSound& sound, bool progress);
  void Frame(uint64_t frame, pc::Machine& machine, FrameState& state) override;
  bool Finish(std::string& error) override;

 private:
  bool Start();

  std::string encoder_;
  std::string path_;
  VideoFormat format_;
  VideoScale scale_;
  CaptureSound* sound_;
  int soundRate_ = 0;
  uint64_t samples_ = 0;
  bool started_ = false;
  std::string failure_;
  uint64_t frames_ = 0;
  std::optional<VideoProgress> progress_;
  // Destroyed before the encoder, so that it sees its inputs end and finishes the file.
  ChildProcess encoderProcess_;
  std::unique_ptr<PipeWriter> pictures_;
  std::unique_ptr<PipeWriter> soundPipe_;
};

// The encoder on PATH, or nothing.
std::optional<std::string> FindVideoEncoder();

// A sink writing FILE with the encoder at `encoder`. The file is made at once, so that a name
// that cannot be written is reported before the run; nothing with the reason then.
std::unique_ptr<VideoSink> MakeVideoSink(const std::string& encoder, const std::string& path,
                                         VideoScale scale, CaptureSound& sound, bool progress,
                                         std::string& error);

}  // namespace host
