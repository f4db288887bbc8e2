#include "host/capture/video_format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <numeric>

#include "host/standard_streams.h"
#include "pc/vga.h"

namespace host {

int VideoScale::Width() const { return pc::Vga::kWidth * x; }
int VideoScale::Height() const { return pc::Vga::kScanLines * y; }

std::optional<VideoScale> ParseVideoScale(std::string_view text) {
  const auto cross = text.find('x');
  if (cross == std::string_view::npos) return std::nullopt;
  VideoScale scale;
  const auto parse = [](std::string_view part, int& value) {
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    return !part.empty() && ec == std::errc() && end == part.data() + part.size() &&
           value >= 1 && value <= 10;
  };
  if (!parse(text.substr(0, cross), scale.x) || !parse(text.substr(cross + 1), scale.y)) {
    return std::nullopt;
  }
  return scale;
}

std::optional<VideoQuality> ParseVideoQuality(std::string_view text) {
  if (text == "fast") return VideoQuality::kFast;
  if (text == "small") return VideoQuality::kSmall;
  return std::nullopt;
}

VideoScale PipedScale(VideoPixels pixels, VideoScale scale) {
  return pixels == VideoPixels::kYuv444 ? VideoScale{1, 1} : scale;
}

std::optional<VideoFormat> VideoFormatFor(const std::string& path, std::string& error) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  const bool special = std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);

  VideoFormat format;
  if (extension == ".mp4" || extension == ".m4v") {
    format.muxer = "mp4";
  } else if (extension == ".mov") {
    format.muxer = "mov";
  } else if (extension == ".nut") {
    format.muxer = "nut";
    format.codec = VideoCodec::kFfv1;
    format.pixels = VideoPixels::kBgr0;
  } else if (extension == ".mkv" || extension == ".mka" || extension == ".webm") {
    error = "--video " + Printable(path) +
            ": Matroska keeps times in whole milliseconds, which makes the frames of the show "
            "uneven; use .mp4 (H.264) or .nut (FFV1, lossless)";
    return std::nullopt;
  } else if (special) {
    format.muxer = "mp4";
  } else {
    error = "--video " + Printable(path) + ": the name must end in .mp4, .m4v or .mov (H.264) or .nut "
            "(FFV1, lossless)";
    return std::nullopt;
  }
  // Moving the index needs to read the file back.
  format.fastStart = format.codec == VideoCodec::kH264 && !special;
  return format;
}

std::vector<std::string> EncoderArguments(const VideoFormat& format, VideoScale scale,
                                          std::optional<int> soundRate, const std::string& path) {
  // Raw inputs need no probing; ffmpeg would otherwise read seconds of one input before the
  // other, more than the show has made of it while the other waits: both would stand still.
  const VideoScale piped = PipedScale(format.pixels, scale);
  std::vector<std::string> args = {
      "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-probesize", "32",
      "-analyzeduration", "0", "-f", "rawvideo", "-pix_fmt",
      format.pixels == VideoPixels::kYuv444 ? "yuv444p" : "bgr0", "-video_size",
      std::to_string(piped.Width()) + "x" + std::to_string(piped.Height()), "-framerate",
      std::string(kFrameRate), "-i", "pipe:3"};
  if (soundRate) {
    args.insert(args.end(), {"-probesize", "32", "-analyzeduration", "0", "-f", "u8", "-ar",
                             std::to_string(*soundRate), "-ac", "1", "-i", "pipe:4", "-map", "0:v",
                             "-map", "1:a"});
  }

  // Shown at 4:3, whatever the blocks.
  const int sarNum = 5 * scale.y;
  const int sarDen = 3 * scale.x;
  const int common = std::gcd(sarNum, sarDen);
  std::string filter =
      "setsar=" + std::to_string(sarNum / common) + "/" + std::to_string(sarDen / common);
  if (piped.x != scale.x || piped.y != scale.y) {
    filter = "scale=" + std::to_string(scale.Width()) + ":" + std::to_string(scale.Height()) +
             ":flags=neighbor," + filter;
  }

  if (format.codec == VideoCodec::kH264) {
    // Full colour resolution: on the 400-line screens every scan line has colours of its own,
    // which 4:2:0 would blend with the next. The frames come as BT.709, the matrix players
    // assume for pictures of this size, and say so.
    args.insert(args.end(), {"-vf", filter, "-c:v", "libx264"});
    if (format.quality == VideoQuality::kFast) {
      // A quick analysis at a low CRF: more bits than kSmall spends, a higher PSNR on every
      // part of the show, in less than half the time. Few frames in flight
      // (threads, lookahead, B-frames), since each frame of 1600 x 1200 at full colour
      // resolution costs x264 about 15 MB; the lookahead runs on a thread of its own with a
      // short queue, or it would hold up the thread that feeds the encoder.
      args.insert(args.end(), {"-preset", "superfast", "-crf", "8", "-tune", "animation",
                               "-threads", "6", "-rc-lookahead", "3", "-bf", "3",
                               "-x264-params", "sync-lookahead=3"});
    } else {
      args.insert(args.end(), {"-preset", "fast", "-crf", "10", "-tune", "animation"});
    }
    args.insert(args.end(), {"-colorspace", "bt709", "-color_primaries",
                             "bt709", "-color_trc", "bt709", "-color_range", "tv",
                             "-video_track_timescale", "125875"});
    if (soundRate) args.insert(args.end(), {"-c:a", "aac", "-b:a", "128k", "-ar", "48000"});
    if (format.fastStart) args.insert(args.end(), {"-movflags", "+faststart"});
  } else {
    args.insert(args.end(), {"-vf", filter, "-c:v", "ffv1", "-level", "3", "-slices", "16",
                             "-slicecrc", "1"});
    if (soundRate) args.insert(args.end(), {"-c:a", "pcm_u8"});
  }
  // Named as a file, so that ffmpeg reads neither an option ("-x.mp4") nor a protocol
  // ("pipe:1.mp4") into it.
  args.insert(args.end(), {"-f", format.muxer, "-y", "file:" + path});
  return args;
}

}  // namespace host
