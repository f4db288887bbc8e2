#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/capture/video_format.h"
#include "host/look/look.h"
#include "host/run/run_inputs.h"
#include "pc/clock.h"

namespace host {

struct FrameFile {
  uint64_t frame = 0;
  std::string path;
};

// --frames A-B: the frames the sound and video outputs hold; the run stops after the last.
struct FrameRange {
  uint64_t first = 1;
  uint64_t last = UINT64_MAX;
};

struct CaptureOptions {
  bool help = false;
  bool version = false;
  bool chapters = false;
  std::optional<std::string> tracePath;
  std::vector<FrameFile> pngs;
  std::vector<FrameFile> dumps;
  std::vector<ScheduledKey> keys;
  std::optional<pc::TimeOfDay> timeOfDay;
  std::optional<std::string> wavPath;
  std::optional<std::string> videoPath;
  std::optional<std::string> captionsPath;  // WebVTT of the show's texts
  std::optional<std::string> flashesPath;   // the flashes by WCAG 2.3.1, a line a second
  VideoScale videoScale;                    // for archives; web and upload have their own
  bool videoScaleChosen = false;
  std::optional<std::string> showDir;  // the show's folder, when not the default
  FrameRange frames;
  VideoQuality videoQuality = VideoQuality::kFast;
  bool videoQualityChosen = false;
  VideoProfile videoProfile = VideoProfile::kArchive;
  std::optional<int> videoRate;  // 60 or kNativeRate; web and upload default to 60
  // The rate the video is made at.
  int VideoRate() const;
  Look videoLook = Look::kSharp;  // vga: 10 x 6 blocks (3200 x 2400) unless --video-scale
};

// Parses the command line; on a mistake gives nothing and puts the reason in error.
std::optional<CaptureOptions> ParseCaptureOptions(int argc, char** argv, std::string& error);

// Whether the video options go together and the video's name asks for a format they can make;
// false with the reason in error. Apart from the parsing, so that a host that makes no video
// carries none of this.
bool CheckVideoOptions(const CaptureOptions& options, std::string& error);

std::string CaptureUsage();

}  // namespace host
