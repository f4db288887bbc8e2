#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Each pixel of the 320 x 400 picture becomes a block of x by y pixels. 5 x 3 gives 1600 x 1200:
// exactly 4:3 with square pixels, every pixel the same block, nothing resampled.
struct VideoScale {
  int x = 5;
  int y = 3;
  int Width() const;
  int Height() const;
};

// "XxY", each from 1 to 10.
std::optional<VideoScale> ParseVideoScale(std::string_view text);

enum class VideoCodec {
  kH264,  // visually lossless, plays anywhere; the sound as AAC
  kFfv1,  // lossless RGB for archives; the sound as the mixer's own 8-bit samples
  kVp9,   // for web pages, in WebM; the sound as Opus
};

// How the frames travel to the encoder.
enum class VideoPixels {
  kYuv444,  // planes of Y, Cb and Cr, BT.709 in the range of video, at full resolution
  kBgr0,    // B, G, R, 0: a word a pixel, which FFV1 codes as it comes
  kYuv420,  // BT.709 in the range of video, Cb and Cr at half resolution both ways
};

// How hard the H.264 encoder works. Both are visually lossless; kFast is quicker, needs under
// half a gigabyte and makes files about twice as large, kSmall works harder for smaller files
// and needs three times the memory.
enum class VideoQuality { kFast, kSmall };

// "fast" or "small".
std::optional<VideoQuality> ParseVideoQuality(std::string_view text);

// Whom the video is for. kArchive keeps every frame at the adapter's rate in full colour (or
// lossless); kWeb plays in every browser and phone (H.264 High at level 4.2, or VP9 in WebM),
// 1600 x 1200 at a size a page can carry; kUpload is a master for video sites' 4K tier, each
// pixel a 10 x 6 block (3200 x 2400), whose even blocks keep their colours whole in 4:2:0.
enum class VideoProfile { kArchive, kWeb, kUpload };

// "archive", "web" or "upload".
std::optional<VideoProfile> ParseVideoProfile(std::string_view text);

// The blocks of a profile: kArchive's are the chosen ones.
VideoScale ProfileScale(VideoProfile profile, VideoScale chosen);

// Pictures a second of a web or upload video: 60, as a 60 Hz monitor shows the show, or the
// adapter's own 70.086 ("native"), which archives always keep.
inline constexpr int kNativeRate = 0;
// "60" gives 60, "native" kNativeRate.
std::optional<int> ParseVideoRate(std::string_view text);

struct VideoFormat {
  std::string muxer;
  VideoProfile profile = VideoProfile::kArchive;
  int rate = kNativeRate;  // pictures a second, or the adapter's own
  VideoCodec codec = VideoCodec::kH264;
  VideoPixels pixels = VideoPixels::kYuv444;
  bool fastStart = false;  // the index moved to the front, for playing while downloading
  VideoQuality quality = VideoQuality::kFast;
  bool looked = false;  // in the vga look: the frames come made at their whole size
};

// The size of the frames that go through the pipe. Full-resolution YUV goes as the 320 x 400
// picture and ffmpeg makes the blocks (its nearest-neighbour scaling of planes repeats each
// sample exactly), which spares the pipe and both programs' copies fifteen times the bytes;
// BGR0 goes as blocks made here, since ffmpeg's scaling of packed RGB is not exact; 4:2:0 goes
// at the video's size, its picture drawn here, where each chroma sample is made from the four
// pixels it stands for.
VideoScale PipedScale(VideoPixels pixels, VideoScale scale);
// The same for a format, whose frames in the vga look always come at their whole size.
VideoScale PipedScale(const VideoFormat& format, VideoScale scale);

// The container and codec that FILE's extension asks for: .mp4, .m4v, .mov (H.264), .nut (FFV1,
// archives only) or .webm (VP9, web videos at 60 frames a second only). Anything that is not a
// regular file to be (such as /dev/null) gets MP4. Nothing, with the reason, for other names and
// for Matroska at the adapter's rate, whose millisecond timestamps would make its frames uneven.
std::optional<VideoFormat> VideoFormatFor(const std::string& path, std::string& error,
                                          VideoProfile profile = VideoProfile::kArchive,
                                          int rate = kNativeRate);

// The rate of the picture, exactly: 25.175 MHz over 800 x 449 clocks a frame.
inline constexpr std::string_view kFrameRate = "125875/1796";

// The H.264 level of a web or upload video: the least whose macroblocks a second (and frame
// size) take its pictures at its rate, as "4.2"; empty for archives, which name none.
std::string H264Level(const VideoFormat& format);

struct VideoExtras;

// ffmpeg's arguments: the frames, as PipedScale gives them, at the format's rate on descriptor 3
// and, when soundRate is given, unsigned 8-bit mono samples at that rate on descriptor 4; a web
// or upload video's extras (host/capture/video_extras.h), when given, on the next descriptors:
// the metadata file, then the captions. Into `output`, ffmpeg's name for the file:
// "file:PATH", so that ffmpeg reads neither an option ("-x.mp4") nor a protocol ("pipe:1.mp4")
// into the name, or "pipe:N".
std::vector<std::string> EncoderArguments(const VideoFormat& format, VideoScale scale,
                                          std::optional<int> soundRate, const std::string& output,
                                          const VideoExtras* extras = nullptr);

}  // namespace host
