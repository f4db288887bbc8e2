#include "host/capture/video_format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <numeric>

#include "host/capture/video_extras.h"
#include "host/files/standard_streams.h"
#include "host/frame/monitor_frames.h"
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
    return !part.empty() && ec == std::errc() && end == part.data() + part.size() && value >= 1 &&
           value <= 10;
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

std::optional<VideoProfile> ParseVideoProfile(std::string_view text) {
  if (text == "archive") return VideoProfile::kArchive;
  if (text == "web") return VideoProfile::kWeb;
  if (text == "upload") return VideoProfile::kUpload;
  return std::nullopt;
}

VideoScale ProfileScale(VideoProfile profile, VideoScale chosen) {
  switch (profile) {
    case VideoProfile::kWeb: return {5, 3};
    case VideoProfile::kUpload: return {10, 6};
    case VideoProfile::kArchive: break;
  }
  return chosen;
}

std::optional<int> ParseVideoRate(std::string_view text) {
  if (text == "60") return 60;
  if (text == "native") return kNativeRate;
  return std::nullopt;
}

VideoScale PipedScale(VideoPixels pixels, VideoScale scale) {
  return pixels == VideoPixels::kYuv444 ? VideoScale{1, 1} : scale;
}

VideoScale PipedScale(const VideoFormat& format, VideoScale scale) {
  return format.looked ? scale : PipedScale(format.pixels, scale);
}

namespace {

// The frames of a web or upload video: the containers that its codecs go in.
std::optional<VideoFormat> SharedFormat(const std::string& path, const std::string& extension,
                                        bool special, VideoProfile profile, int rate,
                                        std::string& error) {
  VideoFormat format;
  format.profile = profile;
  format.rate = rate;
  // The web video's picture is drawn here at its size, for 4:2:0 made from the four pixels of
  // each chroma sample (its blocks are odd, 5 x 3). The upload's even blocks keep each chroma
  // sample within one pixel's block, and four times the web's pixels through the pipe would
  // cost more than its encoding: it goes as the archive's does, as the 320 x 400 picture in
  // full colour from which ffmpeg makes the blocks.
  format.pixels = profile == VideoProfile::kWeb ? VideoPixels::kYuv420 : VideoPixels::kYuv444;
  const std::string what = profile == VideoProfile::kWeb ? "--video-for web" : "--video-for upload";
  if (extension == ".mp4" || extension == ".m4v" || special) {
    format.muxer = "mp4";
  } else if (extension == ".mov") {
    format.muxer = "mov";
  } else if (extension == ".webm" && profile == VideoProfile::kWeb && rate != kNativeRate) {
    format.muxer = "webm";
    format.codec = VideoCodec::kVp9;
  } else if (extension == ".webm" && profile == VideoProfile::kWeb) {
    error = "--video " + ShownName(path) +
            ": WebM keeps times in whole milliseconds, which makes the frames uneven at the "
            "show's own rate; use .mp4, or .webm at --video-rate 60";
    return std::nullopt;
  } else {
    error = "--video " + ShownName(path) + ": " + what + " makes H.264 in .mp4, .m4v or .mov" +
            (profile == VideoProfile::kWeb ? ", or VP9 in .webm" : "");
    return std::nullopt;
  }
  // Moving the index needs to read the file back.
  format.fastStart = format.codec == VideoCodec::kH264 && !special;
  return format;
}

}  // namespace

std::optional<VideoFormat> VideoFormatFor(const std::string& path, std::string& error,
                                          VideoProfile profile, int rate) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  const bool special = std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
  if (profile != VideoProfile::kArchive) {
    return SharedFormat(path, extension, special, profile, rate, error);
  }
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
    error = "--video " + ShownName(path) +
            ": Matroska keeps times in whole milliseconds, which makes the frames of the show "
            "uneven; use .mp4 (H.264) or .nut (FFV1, lossless), or --video-for web for a .webm "
            "at 60 frames a second";
    return std::nullopt;
  } else if (special) {
    format.muxer = "mp4";
  } else {
    error = "--video " + ShownName(path) +
            ": the name must end in .mp4, .m4v or .mov (H.264) or .nut (FFV1, lossless)";
    return std::nullopt;
  }
  // Moving the index needs to read the file back.
  format.fastStart = format.codec == VideoCodec::kH264 && !special;
  return format;
}

std::string H264Level(const VideoFormat& format) {
  if (format.profile == VideoProfile::kArchive) return "";
  // High profile's limits: the largest frame and the most macroblocks a second of each level.
  struct Level {
    const char* name;
    uint64_t frameBlocks;
    uint64_t blocksPerSecond;
  };
  static constexpr Level kLevels[] = {{"4.2", 8704, 522240},    {"5.0", 22080, 589824},
                                      {"5.1", 36864, 983040},   {"5.2", 36864, 2073600},
                                      {"6.0", 139264, 4177920}, {"6.1", 139264, 8355840},
                                      {"6.2", 139264, 16711680}};
  const VideoScale scale = ProfileScale(format.profile, {});
  const auto blocks = static_cast<uint64_t>((scale.Width() + 15) / 16) *
                      static_cast<uint64_t>((scale.Height() + 15) / 16);
  // Per 1796 seconds, so that the adapter's rate is exact too.
  const uint64_t perPeriod =
      blocks * (format.rate == kNativeRate ? kAdapterFrames
                                           : static_cast<uint64_t>(format.rate) * kAdapterSeconds);
  for (const Level& level : kLevels) {
    if (blocks <= level.frameBlocks && perPeriod <= level.blocksPerSecond * kAdapterSeconds) {
      return level.name;
    }
  }
  return kLevels[std::size(kLevels) - 1].name;
}

namespace {

// What the web and upload videos give their encoders: pictures in 4:2:0 at their size, with
// square pixels.
void SharedEncoding(const VideoFormat& format, VideoScale scale, bool sound,
                    const VideoExtras* extras, std::vector<std::string>& args) {
  const VideoScale piped = PipedScale(format, scale);
  args.insert(args.end(), {"-vf", piped.x == scale.x && piped.y == scale.y
                                      ? std::string("setsar=1")
                                      : "scale=" + std::to_string(scale.Width()) + ":" +
                                            std::to_string(scale.Height()) +
                                            ":flags=neighbor,format=yuv420p,setsar=1"});
  if (format.codec == VideoCodec::kVp9) {
    // libvpx's quickest real-time mode, its rows and tiles on several threads, at a constant
    // quality.
    args.insert(args.end(),
                {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
                 "-tile-columns", "2", "-threads", "8", "-crf", "36", "-b:v", "0"});
  } else if (format.profile == VideoProfile::kWeb) {
    // A size a page can carry at a level every phone decodes; the rate held under the level's
    // ceiling so that a hardware decoder's buffer never overflows. Neither deblocking nor
    // psychovisual tuning: both soften the edges of the blocks and the fine lines of the
    // 400-line screens, which then cost more bits to come near. No B-frames: on the plasma
    // they cost x264 two fifths more work for a tenth of the size. Few frames in flight,
    // as for the archive, to stay under half a gigabyte.
    args.insert(args.end(), {"-c:v",          "libx264",
                             "-preset",       "superfast",
                             "-crf",          "21",
                             "-tune",         "animation",
                             "-profile:v",    "high",
                             "-level:v",      H264Level(format),
                             "-maxrate",      "40M",
                             "-bufsize",      "40M",
                             "-threads",      "8",
                             "-rc-lookahead", "6",
                             "-x264-params",  "no-deblock=1:psy-rd=0:bframes=0:sync-lookahead=3"});
  } else {
    // Four times the web video's pixels at the same pace: x264's quickest analysis, kept in
    // High profile by its 8 x 8 transform, at a quality sites take as a master.
    args.insert(args.end(),
                {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "12", "-tune", "animation",
                 "-profile:v", "high", "-level:v", H264Level(format), "-x264-params", "8x8dct=1"});
  }
  args.insert(args.end(), {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                           "bt709", "-color_range", "tv"});
  if (format.codec == VideoCodec::kH264 && format.rate == kNativeRate) {
    args.insert(args.end(), {"-video_track_timescale", "125875"});
  }
  if (sound) {
    if (extras != nullptr && extras->gain) {
      args.insert(args.end(), {"-af", LoudnessFilter(*extras->gain)});
    }
    args.insert(args.end(), {"-c:a", format.codec == VideoCodec::kVp9 ? "libopus" : "aac", "-b:a",
                             "128k", "-ar", "48000"});
  }
  // The captions in the container's own text format, in English, shown only when asked for:
  // the words are on the picture already.
  if (extras != nullptr && !extras->captions.empty()) {
    args.insert(args.end(), {"-c:s", format.codec == VideoCodec::kVp9 ? "webvtt" : "mov_text",
                             "-metadata:s:s:0", "language=eng", "-disposition:s:0", "0"});
  }
  if (format.fastStart) args.insert(args.end(), {"-movflags", "+faststart"});
}

void AddOutput(const VideoFormat& format, const std::string& output,
               std::vector<std::string>& args) {
  args.insert(args.end(), {"-f", format.muxer, "-y", output});
}

const char* PipedPixelFormat(VideoPixels pixels) {
  switch (pixels) {
    case VideoPixels::kYuv444: return "yuv444p";
    case VideoPixels::kBgr0: return "bgr0";
    case VideoPixels::kYuv420: break;
  }
  return "yuv420p";
}

}  // namespace

std::vector<std::string> EncoderArguments(const VideoFormat& format, VideoScale scale,
                                          std::optional<int> soundRate, const std::string& output,
                                          const VideoExtras* extras) {
  // Raw inputs need no probing; ffmpeg would otherwise read seconds of one input before the
  // other, more than the show has made of it while the other waits: both would stand still.
  const VideoScale piped = PipedScale(format, scale);
  std::vector<std::string> args = {
      "-hide_banner",
      "-nostdin",
      "-nostats",
      "-loglevel",
      "error",
      "-probesize",
      "32",
      "-analyzeduration",
      "0",
      "-f",
      "rawvideo",
      "-pix_fmt",
      PipedPixelFormat(format.pixels),
      "-video_size",
      std::to_string(piped.Width()) + "x" + std::to_string(piped.Height()),
      "-framerate",
      format.rate == kNativeRate ? std::string(kFrameRate) : std::to_string(format.rate),
      "-i",
      "pipe:3"};
  if (soundRate) {
    args.insert(args.end(), {"-probesize", "32", "-analyzeduration", "0", "-f", "u8", "-ar",
                             std::to_string(*soundRate), "-ac", "1", "-i", "pipe:4"});
  }
  // A web or upload video's texts, after the sound: they wait whole in their pipes when ffmpeg
  // starts, and it reads them as it opens them.
  std::vector<std::string> maps;
  if (extras != nullptr && format.profile != VideoProfile::kArchive) {
    int next = soundRate ? 5 : 4;
    int input = soundRate ? 2 : 1;
    if (!extras->metadata.empty()) {
      args.insert(args.end(), {"-f", "ffmetadata", "-i", "pipe:" + std::to_string(next++)});
      maps.insert(maps.end(),
                  {"-map_metadata", std::to_string(input), "-map_chapters", std::to_string(input)});
      ++input;
    }
    if (!extras->captions.empty()) {
      args.insert(args.end(), {"-f", "webvtt", "-i", "pipe:" + std::to_string(next++)});
      maps.insert(maps.end(), {"-map", std::to_string(input) + ":s"});
    }
  }
  if (soundRate || !maps.empty()) {
    args.insert(args.end(), {"-map", "0:v"});
    if (soundRate) args.insert(args.end(), {"-map", "1:a"});
  }
  args.insert(args.end(), maps.begin(), maps.end());

  if (format.profile != VideoProfile::kArchive) {
    SharedEncoding(format, scale, soundRate.has_value(), extras, args);
    AddOutput(format, output, args);
    return args;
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
      args.insert(args.end(),
                  {"-preset", "superfast", "-crf", "8", "-tune", "animation", "-threads", "6",
                   "-rc-lookahead", "3", "-bf", "3", "-x264-params", "sync-lookahead=3"});
    } else {
      args.insert(args.end(), {"-preset", "fast", "-crf", "10", "-tune", "animation"});
    }
    args.insert(args.end(), {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                             "bt709", "-color_range", "tv", "-video_track_timescale", "125875"});
    if (soundRate) args.insert(args.end(), {"-c:a", "aac", "-b:a", "128k", "-ar", "48000"});
    if (format.fastStart) args.insert(args.end(), {"-movflags", "+faststart"});
  } else {
    args.insert(args.end(),
                {"-vf", filter, "-c:v", "ffv1", "-level", "3", "-slices", "16", "-slicecrc", "1"});
    if (soundRate) args.insert(args.end(), {"-c:a", "pcm_u8"});
  }
  AddOutput(format, output, args);
  return args;
}

}  // namespace host
