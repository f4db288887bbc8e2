/*
 * Turns the capture's command line into a CaptureOptions, or into a message that says what is
 * wrong with it. ParseCaptureOptions walks the arguments with getopt_long, hands values to small
 * parsers and stops at the first mistake; rules that join several options wait until the loop has
 * ended, so the order of options on the line does not matter to them. CheckVideoOptions is a
 * second step on the finished options, for the video's profile, scale, quality, rate and file
 * name. Nothing here runs the show or prints: the usage text and the errors go back as strings.
 */
#include "host/capture/options.h"

#include <getopt.h>

#include <cstdio>

#include "host/files/local_time.h"
#include "host/files/long_options.h"
#include "host/files/standard_streams.h"
#include "host/frame/key_table.h"
#include "host/player/chapters.h"

namespace host {

namespace {

// Frames count from 1, so "0" is refused although it is a whole number. Use the value in frame
// only when this gives true.
bool ParseFrame(std::string_view text, uint64_t& frame) {
  return ParseWholeNumber(text, frame) && frame >= 1;
}

// Splits at the first colon, so the path may hold more of them: "12:a:b.png" is frame 12 and path
// "a:b.png". An empty path is refused. The path is stored before the number is checked, so out may
// be half filled when this gives false.
bool ParseFrameFile(std::string_view text, FrameFile& out) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return false;
  out.path = std::string(text.substr(colon + 1));
  return ParseFrame(text.substr(0, colon), out.frame);
}

// A frame number, or a time as the window's --start takes it (1:00, 60s): the frame on screen
// then.
bool ParseFrameOrTime(std::string_view text, uint64_t& frame) {
  if (ParseFrame(text, frame)) return true;
  // Only text with a colon or a final "s" goes on to be read as a time. "60s" does; "0", which
  // ParseFrame has just refused, ends here instead of getting a second reading.
  if (text.find(':') == std::string_view::npos && !text.ends_with('s')) return false;
  const auto place = ParseShowPlace(text);
  if (place) frame = *place;
  return place.has_value();
}

// A-B, each a frame number, a time or a chapter's name (from its first frame, to its last), or
// the name of one chapter alone.
bool ParseFrameRange(std::string_view text, FrameRange& out) {
  // The whole text is tried as a name before any dash is looked for, so one chapter alone sets
  // both ends of the range.
  if (const auto chapter = ChapterNamed(text)) {
    out.first = kChapters[*chapter].first;
    out.last = ChapterLast(*chapter);
    return true;
  }
  // The first dash divides the range, and each side is read on its own, so the kinds mix:
  // "100-1:00" runs from a frame number to a time.
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) return false;
  const std::string_view from = text.substr(0, dash);
  const std::string_view to = text.substr(dash + 1);
  if (const auto chapter = ChapterNamed(from)) {
    out.first = kChapters[*chapter].first;
  } else if (!ParseFrameOrTime(from, out.first)) {
    return false;
  }
  if (const auto chapter = ChapterNamed(to)) {
    out.last = ChapterLast(*chapter);
  } else if (!ParseFrameOrTime(to, out.last)) {
    return false;
  }
  // Equal ends pass: "5-5" holds the single frame 5. With "9-5" this gives false, but out already
  // has both numbers, so the caller must drop it.
  return out.first <= out.last;
}

}  // namespace

// The defaults and limits in this text are set in code elsewhere, such as 10x6 for the vga look in
// ParseCaptureOptions and 60 for web and upload in VideoRate. A change there needs one here too.
std::string CaptureUsage() {
  return "Usage: korvid-capture [--trace FILE] [--png N:FILE]... [--dump N:FILE]...\n"
         "                      [--key N[:NAME]]... [--time-of-day HH:MM:SS.hh] [--wav FILE]\n"
         "                      [--video FILE] [--video-for P] [--video-rate R]\n"
         "                      [--video-scale XxY] [--video-quality Q] [--video-look L]\n"
         "                      [--captions FILE] [--flashes FILE] [--frames A-B] [--dir DIR]\n"
         "       korvid-capture --chapters | --help | --version\n"
         "Runs the show on a virtual clock. The show's folder holds korvid.exe and korvid.001:\n"
         "by default the folder of korvid-capture itself, or the installed show's folder.\n"
         "The sound questions are answered on standard input. Frames count from 1.\n"
         "  --trace FILE          one CSV line of display state per frame\n"
         "  --png N:FILE          the picture of frame N as an indexed PNG, 320 x 400\n"
         "  --dump N:FILE         video memory, DAC, registers and font of frame N\n"
         "  --key N[:NAME]        a key stroke in frame N's retrace: space (default), enter,\n"
         "                        escape, a to z, 0 to 9, up, down, left, right, f1 to f10\n"
         "                        (in any case; esc for escape)\n"
         "  --time-of-day T       the clock's time at the start, HH:MM:SS.hh\n"
         "  --wav FILE            the sound the chosen device plays, from the music's start to\n"
         "                        the end of the run: 8-bit mono WAV at the mixing rate\n"
         "  --video FILE          the run as a video made by ffmpeg: .mp4, .m4v, .mov (H.264)\n"
         "                        or .nut (FFV1, lossless); .webm (VP9) with --video-for web\n"
         "  --video-for P         archive (default): every frame at 70.086 a second, full\n"
         "                        colour, the show's own sound levels; web: 1600 x 1200 H.264\n"
         "                        High 4:2:0 (or VP9) that browsers and phones play; upload:\n"
         "                        3200 x 2400 H.264 High 4:2:0 for video sites; web and upload\n"
         "                        carry a title, the chapters and the captions, their sound at\n"
         "                        -14 LUFS, true peak under -1 dBTP (with --key: the tags alone)\n"
         "  --video-rate R        web and upload: 60 (default), the frames a 60 Hz monitor\n"
         "                        shows, or native, every frame at 70.086 a second\n"
         "  --video-scale XxY     archive: each pixel as X by Y (default 5x3: 1600 x 1200)\n"
         "  --video-quality Q     archive: H.264's effort, fast (default), or small for files\n"
         "                        half the size in twice the time\n"
         "  --video-look L        sharp (default), or vga: the fine scan lines of a VGA\n"
         "                        monitor, at 10x6 (3200 x 2400) unless --video-scale\n"
         "  --captions FILE       the texts on screen (titles, greetings, credits) as WebVTT,\n"
         "                        timed to the run without keys (not with --key)\n"
         "  --flashes FILE        the run's flashes by WCAG 2.3.1, a CSV line a second\n"
         "  --frames A-B          --wav, --video and --captions hold frames A to B; the run\n"
         "                        stops after B; A and B frame numbers, times (1:00, 60s)\n"
         "                        or chapters (from a chapter's first frame, to its last), or\n"
         "                        one chapter alone: --frames plasma\n"
         "  --chapters            lists the chapters: name, first frame, time; nothing runs\n"
         "  --dir DIR             the show's folder; output files stay relative to where you are\n"
         "  --help, --version     this text, or the version, and nothing else\n"
         "Every output is written whole under a temporary name and renamed when complete.\n"
         "Exit codes: 0 the show ended; 1 an output failed or a frame was not reached;\n"
         "2, 5, 100, 106 the show's run-time errors; 64 usage; 69 no ffmpeg for --video;\n"
         "73 an output cannot be created; 255 stopped by a signal.\n";
}

std::optional<CaptureOptions> ParseCaptureOptions(int argc, char** argv, std::string& error) {
  // The values start at 1000, above every character code, so a long option cannot be confused with
  // the '?' that getopt_long returns for a mistake. The distance from kTrace is also the option's
  // bit in given, so the list must stay without gaps and within 64 entries.
  enum {
    kTrace = 1000,
    kPng,
    kDump,
    kKey,
    kTimeOfDay,
    kVideo,
    kVideoScale,
    kWav,
    kDir,
    kFrames,
    kHelp,
    kVersion,
    kVideoQuality,
    kChapterList,
    kVideoFor,
    kVideoRate,
    kVideoLook,
    kCaptions,
    kFlashes
  };
  // The order here is free of the enum's: longIndex counts rows of this table, while the last
  // column is what getopt_long returns. The row of zeros ends the table and must stay last.
  static const option kLong[] = {{"trace", required_argument, nullptr, kTrace},
                                 {"png", required_argument, nullptr, kPng},
                                 {"dump", required_argument, nullptr, kDump},
                                 {"key", required_argument, nullptr, kKey},
                                 {"time-of-day", required_argument, nullptr, kTimeOfDay},
                                 {"video", required_argument, nullptr, kVideo},
                                 {"video-scale", required_argument, nullptr, kVideoScale},
                                 {"wav", required_argument, nullptr, kWav},
                                 {"dir", required_argument, nullptr, kDir},
                                 {"frames", required_argument, nullptr, kFrames},
                                 {"help", no_argument, nullptr, kHelp},
                                 {"version", no_argument, nullptr, kVersion},
                                 {"video-quality", required_argument, nullptr, kVideoQuality},
                                 {"chapters", no_argument, nullptr, kChapterList},
                                 {"video-for", required_argument, nullptr, kVideoFor},
                                 {"video-rate", required_argument, nullptr, kVideoRate},
                                 {"video-look", required_argument, nullptr, kVideoLook},
                                 {"captions", required_argument, nullptr, kCaptions},
                                 {"flashes", required_argument, nullptr, kFlashes},
                                 {nullptr, 0, nullptr, 0}};
  CaptureOptions options;
  optind = 0;  // GNU getopt starts afresh
  // Keeps getopt from printing messages of its own; the reason goes to the caller in error. Like
  // optind, this is a global of the C library, so two parses must not run at the same time.
  opterr = 0;
  // Looks over the arguments before any is taken. A mistake in an option that is known is left for
  // the loop below, which has the message for it.
  if (const auto mistake = FindOptionMistake(argc, argv, kLong); mistake && !mistake->known) {
    error = "unknown option '--" + ShownName(mistake->name) + "'";
    return std::nullopt;
  }
  int c;
  int longIndex = -1;
  uint64_t given = 0;  // a bit for each option seen, by its place after kTrace
  // getopt_long moves optind past the word it has read, so at keeps where that word began, for the
  // messages. With "--trace a.csv --png", at is 1 for the first call and 3 for the second. The "+"
  // stops the loop at the first word that is not an option.
  for (int at = optind == 0 ? 1 : optind;
       (c = getopt_long(argc, argv, "+", kLong, &longIndex)) != -1; at = optind) {
    const std::string_view arg = optarg != nullptr ? optarg : "";
    if (c == '?' || c == ':') {
      // optopt is the option's own value for a long option without its value, or the letter of
      // a short one: this program has none, so "-trace" is a mistake by its first letter.
      const std::string spelled = at < argc ? ShownName(argv[at]) : "";
      error = optopt >= kTrace ? "option '" + spelled + "' needs a value"
                               : "unknown option '" + spelled + "' (options begin with --)";
      return std::nullopt;
    }
    // Each option but those that name one of many may be given once.
    const uint64_t bit = uint64_t{1} << (c - kTrace);
    if (c != kPng && c != kDump && c != kKey && (given & bit) != 0) {
      error = "--" + std::string(kLong[longIndex].name) + " given twice; it takes one value";
      return std::nullopt;
    }
    given |= bit;
    // Catches "--wav=" and "--wav ''", so a path stored below is never empty. Options without a
    // value also have an empty arg, hence the test of has_arg.
    if (kLong[longIndex].has_arg == required_argument && arg.empty()) {
      error = "--" + std::string(kLong[longIndex].name) + " given an empty value";
      return std::nullopt;
    }
    switch (c) {
      case kTrace: options.tracePath = std::string(arg); break;
      case kPng:
      case kDump: {
        FrameFile file;
        if (!ParseFrameFile(arg, file)) {
          error = "expected N:FILE with a frame number from 1, got " + Quoted(arg);
          return std::nullopt;
        }
        (c == kPng ? options.pngs : options.dumps).push_back(file);
        break;
      }
      case kKey: {
        ScheduledKey key;
        // ParseScheduledKey is handed error, so no message is written here. The keys stay in the
        // order of the command line, not sorted by frame.
        if (!ParseScheduledKey(arg, key, error)) return std::nullopt;
        options.keys.push_back(key);
        break;
      }
      case kTimeOfDay: {
        pc::TimeOfDay time;
        if (!ParseTimeOption(arg, time, error)) return std::nullopt;
        options.timeOfDay = time;
        break;
      }
      case kVideo: options.videoPath = std::string(arg); break;
      case kVideoScale: {
        const auto scale = ParseVideoScale(arg);
        if (!scale) {
          error = "expected --video-scale XxY, each from 1 to 10, got " + Quoted(arg);
          return std::nullopt;
        }
        options.videoScale = *scale;
        // Remembers that the scale was asked for, even when it equals the default: the vga look
        // below and CheckVideoOptions both need to tell the two cases apart.
        options.videoScaleChosen = true;
        break;
      }
      case kWav: options.wavPath = std::string(arg); break;
      case kCaptions: options.captionsPath = std::string(arg); break;
      case kFlashes: options.flashesPath = std::string(arg); break;
      case kDir: options.showDir = std::string(arg); break;
      case kFrames:
        if (!ParseFrameRange(arg, options.frames)) {
          error =
              "expected --frames A-B with frame numbers from 1, times or chapters, A not "
              "after B, or a chapter, got " +
              Quoted(arg) + "; the chapters: " + ChapterNames();
          return std::nullopt;
        }
        break;
      // Only sets a flag. The rest of the line is still read, so a mistake after --help gives the
      // error and not the options.
      case kHelp: options.help = true; break;
      case kVersion: options.version = true; break;
      case kChapterList: options.chapters = true; break;
      case kVideoQuality: {
        const auto quality = ParseVideoQuality(arg);
        if (!quality) {
          error = "expected --video-quality fast or small, got " + Quoted(arg);
          return std::nullopt;
        }
        options.videoQuality = *quality;
        options.videoQualityChosen = true;
        break;
      }
      case kVideoFor: {
        const auto profile = ParseVideoProfile(arg);
        if (!profile) {
          error = "expected --video-for archive, web or upload, got " + Quoted(arg);
          return std::nullopt;
        }
        options.videoProfile = *profile;
        break;
      }
      case kVideoRate: {
        const auto rate = ParseVideoRate(arg);
        if (!rate) {
          error = "expected --video-rate 60 or native, got " + Quoted(arg);
          return std::nullopt;
        }
        // Without this option the rate stays unset, and VideoRate picks one by the profile, which
        // may come later on the line.
        options.videoRate = *rate;
        break;
      }
      case kVideoLook:
        if (arg == "sharp") {
          options.videoLook = Look::kSharp;
        } else if (arg == "vga") {
          options.videoLook = Look::kVga;
        } else {
          error = "expected --video-look sharp or vga, got " + Quoted(arg);
          return std::nullopt;
        }
        break;
      // Each row of kLong has its case above, so this is reached only if an option is added to the
      // table and not to the switch.
      default: error = "unknown option '" + ShownName(argv[at]) + "'"; return std::nullopt;
    }
  }
  // The look's lines want screen pixels: 3200 x 2400 shows them finely.
  if (options.videoLook == Look::kVga && options.videoProfile != VideoProfile::kArchive) {
    error = "--video-look vga goes with --video-for archive, whose frames keep their full colour";
    return std::nullopt;
  }
  // A scale the user chose stays as it is: "--video-scale 5x3 --video-look vga" keeps 5 x 3, in
  // either order.
  if (options.videoLook == Look::kVga && !options.videoScaleChosen) options.videoScale = {10, 6};
  if (options.captionsPath && !options.keys.empty()) {
    error = "--captions are timed to the run without keys; --key moves the texts";
    return std::nullopt;
  }
  // The loop stopped at the first word that is not an option, so options after it have not been
  // read. The message names that word.
  if (optind < argc) {
    error = "unexpected argument " + Quoted(argv[optind]);
    return std::nullopt;
  }
  return options;
}

// The rules are tried in turn and the first one broken gives the message. The first two hold even
// when no --video was given; only the last needs a path.
bool CheckVideoOptions(const CaptureOptions& options, std::string& error) {
  // Web and upload get their size from ProfileScale, so a chosen scale is refused instead of being
  // dropped without a word. With both options given, the message names --video-scale.
  if (options.videoProfile != VideoProfile::kArchive &&
      (options.videoScaleChosen || options.videoQualityChosen)) {
    error = std::string(options.videoScaleChosen ? "--video-scale" : "--video-quality") +
            " is for archives: --video-for " +
            (options.videoProfile == VideoProfile::kWeb ? "web is 1600 x 1200"
                                                        : "upload is 3200 x 2400") +
            " at a quality of its own";
    return false;
  }
  // An unset rate counts as native here, so an archive fails only when 60 was asked for outright.
  if (options.videoProfile == VideoProfile::kArchive &&
      options.videoRate.value_or(kNativeRate) != kNativeRate) {
    error =
        "--video-rate 60 is for --video-for web or upload: an archive keeps every frame at "
        "the adapter's 70.086 a second";
    return false;
  }
  // The format itself is thrown away; the call is made for its verdict and its error. It takes the
  // effective rate because the answer can depend on it: a web .webm passes at the default 60 and
  // is refused at native.
  if (options.videoPath &&
      !VideoFormatFor(*options.videoPath, error, options.videoProfile, options.VideoRate())) {
    return false;
  }
  return true;
}

// A rate given on the command line wins; otherwise an archive runs at kNativeRate and web or
// upload at 60. Callers should use this, not videoRate, which may be empty.
int CaptureOptions::VideoRate() const {
  return videoRate.value_or(videoProfile == VideoProfile::kArchive ? kNativeRate : 60);
}

}  // namespace host
