#include "host/capture/options.h"

#include <getopt.h>

#include <charconv>
#include <cstdio>

namespace host {

namespace {

bool ParseNumber(std::string_view text, uint64_t& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseFrame(std::string_view text, uint64_t& frame) {
  return ParseNumber(text, frame) && frame >= 1;
}

bool ParseFrameFile(std::string_view text, FrameFile& out) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return false;
  out.path = std::string(text.substr(colon + 1));
  return ParseFrame(text.substr(0, colon), out.frame);
}

bool ParseKey(std::string_view text, ScheduledKey& out) {
  const auto colon = text.find(':');
  const std::string_view name = colon == std::string_view::npos ? "space" : text.substr(colon + 1);
  const auto key = pc::KeyByName(name);
  if (!key) return false;
  out.key = *key;
  return ParseFrame(text.substr(0, colon), out.frame);
}

bool ParseTimeOfDay(std::string_view text, pc::TimeOfDay& out) {
  // HH:MM:SS.hh
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return false;
  uint64_t h = 0, m = 0, s = 0, c = 0;
  if (!ParseNumber(text.substr(0, 2), h) || !ParseNumber(text.substr(3, 2), m) ||
      !ParseNumber(text.substr(6, 2), s) || !ParseNumber(text.substr(9, 2), c)) {
    return false;
  }
  if (h > 23 || m > 59 || s > 59) return false;
  out = pc::TimeOfDay{static_cast<uint8_t>(h), static_cast<uint8_t>(m), static_cast<uint8_t>(s),
                      static_cast<uint8_t>(c)};
  return true;
}

}  // namespace

std::string CaptureUsage() {
  return "usage: korvid-capture [--trace FILE] [--png N:FILE]... [--dump N:FILE]...\n"
         "                      [--key N[:NAME]]... [--time-of-day HH:MM:SS.hh] [--wav FILE]\n"
         "                      [--video FILE] [--video-scale XxY] [--video-quality Q]\n"
         "Runs the show on a virtual clock in the current directory, which holds korvid.exe.\n"
         "The sound questions are answered on standard input. Frames count from 1.\n"
         "  --trace FILE          one CSV line of display state per frame\n"
         "  --png N:FILE          the picture of frame N as an indexed PNG, 320 x 400\n"
         "  --dump N:FILE         video memory, DAC, registers and font of frame N\n"
         "  --key N[:NAME]        a key stroke in frame N's retrace: space (default), enter,\n"
         "                        escape, a to z, 0 to 9, up, down, left, right, f1 to f10\n"
         "  --time-of-day T       the clock's time at the start, HH:MM:SS.hh\n"
         "  --wav FILE            the sound the chosen device plays, from the music's start to\n"
         "                        the end of the run: 8-bit mono WAV at the mixing rate\n"
         "  --video FILE          the run as a video made by ffmpeg: .mp4, .m4v, .mov (H.264)\n"
         "                        or .nut (FFV1, lossless)\n"
         "  --video-scale XxY     each pixel as X by Y in the video (default 5x3: 1600 x 1200)\n"
         "  --video-quality Q     H.264's effort: fast (default), or small for files half\n"
         "                        the size in twice the time\n";
}

std::optional<CaptureOptions> ParseCaptureOptions(int argc, char** argv, std::string& error) {
  enum {
    kTrace = 1000, kPng, kDump, kKey, kTimeOfDay, kVideo, kVideoScale, kWav, kVideoQuality
  };
  static const option kLong[] = {{"trace", required_argument, nullptr, kTrace},
                                 {"png", required_argument, nullptr, kPng},
                                 {"dump", required_argument, nullptr, kDump},
                                 {"key", required_argument, nullptr, kKey},
                                 {"time-of-day", required_argument, nullptr, kTimeOfDay},
                                 {"video", required_argument, nullptr, kVideo},
                                 {"video-scale", required_argument, nullptr, kVideoScale},
                                 {"wav", required_argument, nullptr, kWav},
                                 {"video-quality", required_argument, nullptr, kVideoQuality},
                                 {nullptr, 0, nullptr, 0}};
  CaptureOptions options;
  optind = 1;
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, "", kLong, nullptr)) != -1) {
    const std::string_view arg = optarg != nullptr ? optarg : "";
    switch (c) {
      case kTrace:
        options.tracePath = std::string(arg);
        break;
      case kPng:
      case kDump: {
        FrameFile file;
        if (!ParseFrameFile(arg, file)) {
          error = "expected N:FILE with a frame number from 1, got '" + std::string(arg) + "'";
          return std::nullopt;
        }
        (c == kPng ? options.pngs : options.dumps).push_back(file);
        break;
      }
      case kKey: {
        ScheduledKey key;
        if (!ParseKey(arg, key)) {
          error = "expected --key N[:NAME] with a known key name, got '" + std::string(arg) + "'";
          return std::nullopt;
        }
        options.keys.push_back(key);
        break;
      }
      case kTimeOfDay: {
        pc::TimeOfDay time;
        if (!ParseTimeOfDay(arg, time)) {
          error = "expected --time-of-day HH:MM:SS.hh, got '" + std::string(arg) + "'";
          return std::nullopt;
        }
        options.timeOfDay = time;
        break;
      }
      case kVideo:
        if (!VideoFormatFor(std::string(arg), error)) return std::nullopt;
        options.videoPath = std::string(arg);
        break;
      case kVideoScale: {
        const auto scale = ParseVideoScale(arg);
        if (!scale) {
          error = "expected --video-scale XxY, each from 1 to 10, got '" + std::string(arg) + "'";
          return std::nullopt;
        }
        options.videoScale = *scale;
        break;
      }
      case kWav:
        options.wavPath = std::string(arg);
        break;
      case kVideoQuality: {
        const auto quality = ParseVideoQuality(arg);
        if (!quality) {
          error = "expected --video-quality fast or small, got '" + std::string(arg) + "'";
          return std::nullopt;
        }
        options.videoQuality = *quality;
        break;
      }
      default:
        error = "unknown option or missing argument: '" + std::string(argv[optind - 1]) + "'";
        return std::nullopt;
    }
  }
  if (optind < argc) {
    error = "unexpected argument '" + std::string(argv[optind]) + "'";
    return std::nullopt;
  }
  return options;
}

}  // namespace host
