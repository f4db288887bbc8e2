/*
 * Turns the window program's command line into a WindowOptions, or into a one-line reason why it
 * can't be. ParseWindowOptions first has FindOptionMistake look over the arguments, then walks
 * them with getopt_long, handing values to their parsers, and last checks what only the whole line
 * can show. The first mistake ends the parse and the caller gets no options at all. The scan runs
 * on getopt's global variables, so two parses must not run at the same time.
 */
#include "host/window/options.h"

#include <getopt.h>

#include <string_view>

#include "host/files/long_options.h"
#include "host/files/standard_streams.h"
#include "host/player/chapters.h"

namespace host {

namespace {

// Starting at 1000 keeps these values clear of the characters getopt_long returns itself, ':' and
// '?', and of the one-byte range that the default case below tests optopt against.
enum {
  kHelp = 1000,
  kVersion,
  kSound,
  kFullScreen,
  kWindow,
  kScale,
  kLook,
  kDir,
  kChapterList,
  kStart,
  kKey,
  kLoop
};

// The all-zero last entry ends the table for getopt_long. A new option needs its entry here, a
// value above, a case in the switch and a line in the usage text.
const option kLong[] = {{"help", no_argument, nullptr, kHelp},
                        {"version", no_argument, nullptr, kVersion},
                        {"sound", required_argument, nullptr, kSound},
                        {"fullscreen", no_argument, nullptr, kFullScreen},
                        {"window", required_argument, nullptr, kWindow},
                        {"scale", required_argument, nullptr, kScale},
                        {"look", required_argument, nullptr, kLook},
                        {"dir", required_argument, nullptr, kDir},
                        {"chapters", no_argument, nullptr, kChapterList},
                        {"start", required_argument, nullptr, kStart},
                        {"key", required_argument, nullptr, kKey},
                        {"loop", no_argument, nullptr, kLoop},
                        {nullptr, 0, nullptr, 0}};

constexpr int kSmallestWindow = 160;  // the window's own minimum
constexpr int kLargestWindow = 16384;

// Splits at the first 'x' and writes to out only when both numbers pass, so a refused size changes
// nothing there. The shape is free: 16384x120 is accepted, while 160x119 is refused, the least
// height being 160 * 3 / 4 = 120.
bool ParseSize(std::string_view text, WindowOptions& out, std::string& error) {
  const auto x = text.find('x');
  int w = 0;
  int h = 0;
  // The test for a missing 'x' has to come first: npos + 1 wraps to 0, and the whole text would be
  // read as the height.
  if (x == std::string_view::npos || !ParseWholeNumber(text.substr(0, x), w) ||
      !ParseWholeNumber(text.substr(x + 1), h) || w < kSmallestWindow ||
      h < kSmallestWindow * 3 / 4 || w > kLargestWindow || h > kLargestWindow) {
    error = "--window " + Quoted(text) + ": not WIDTHxHEIGHT from " +
            std::to_string(kSmallestWindow) + "x" + std::to_string(kSmallestWindow * 3 / 4) +
            " to " + std::to_string(kLargestWindow) + "x" + std::to_string(kLargestWindow);
    return false;
  }
  out.windowWidth = w;
  out.windowHeight = h;
  out.windowGiven = std::string(text);
  return true;
}

}  // namespace

// Ranges, defaults and chapter names are written out in this text, not taken from the parsers or
// the chapter table, so a change there needs one here too. It ends with a newline, and main prints
// it as it is.
std::string WindowUsage(const std::string& program) {
  return "Usage: " + program +
         " [OPTION]...\n"
         "Plays the show in a window, with its music. Without --sound it asks for the sound\n"
         "device and the mixing rate on the terminal.\n"
         "\n"
         "  --sound none|speaker[:RATE]|sb[:RATE]\n"
         "                     answers the two questions: no sound, the PC speaker or the\n"
         "                     Sound Blaster, mixed at RATE Hz (4000 to 25000, default 22050)\n"
         "  --fullscreen       starts full screen (F11 or Alt+Enter toggles it)\n"
         "  --window WxH       the window's size in pixels (default: about 80% of the screen\n"
         "                     height, 4:3)\n"
         "  --scale sharp|integer\n"
         "                     sharp (the default) fills the largest 4:3 rectangle with even,\n"
         "                     sharp pixels; integer enlarges by whole multiples only\n"
         "  --look auto|sharp|vga\n"
         "                     vga draws the fine scan lines of a VGA monitor, where the\n"
         "                     screen has 3 or more pixels a scan line (a picture 1200 high);\n"
         "                     sharp never; auto (the default) wherever they show\n"
         "  --dir DIR          the show's folder, holding korvid.exe and korvid.001 (default:\n"
         "                     the program's own folder, or the installed one)\n"
         "  --start PLACE      starts the show at a chapter (titles, logo, plasma, grid,\n"
         "                     scroller, cloud, credits), a frame (1 to 6739) or a time\n"
         "                     (1:00, 1:00.50, 60s), exactly as the whole run shows and plays\n"
         "                     it there\n"
         "  --key N[:NAME]     a key the show takes at frame N, as korvid-capture --key takes\n"
         "                     it (repeatable): with --start, the moment that F12 names\n"
         "  --loop             at the show's end starts it again from the titles, until the\n"
         "                     window is closed\n"
         "  --chapters         lists the chapters: name, first frame, time; and exits\n"
         "  --help             shows this help and exits\n"
         "  --version          shows the version and exits\n"
         "\n"
         "In the window: F11, Alt+Enter or a double click toggles full screen, F10 cycles the\n"
         "look (auto, sharp, vga), F12 saves a screenshot, PageDown goes to the next\n"
         "chapter, PageUp to the start of this one (within its first 2 s the one before),\n"
         "Home to the start of the show, Pause or P holds the show; while paused Right or\n"
         "'.' steps a frame forward, Left or ',' a frame back, and any other key only ends\n"
         "the pause. M mutes, '-' and '+' set the volume. The mouse shows the player's bar.\n"
         "Other keys go to the show.\n";
}

// Help and version only set a flag, and the scan goes on: "--help --scale big" is still a mistake.
// When --window, --scale or --look is repeated, the last one counts; --key adds up, and a second
// --start is refused.
std::optional<WindowOptions> ParseWindowOptions(int argc, char** argv, std::string& error) {
  if (const auto mistake = FindOptionMistake(argc, argv, kLong)) {
    error = mistake->known ? "option --" + ShownName(mistake->name) + " takes no value"
                           : "unknown option " + ShownName(mistake->argument);
    return std::nullopt;
  }
  WindowOptions options;
  std::optional<std::string> startGiven;
  // Zero, unlike 1, makes the GNU getopt reset its internal state as well.
  optind = 0;  // a fresh scan, also when called again (tests)
  // getopt prints nothing itself; the caller gets the reason in error and decides where to show
  // it.
  opterr = 0;
  int c = 0;
  // The '+' stops the scan at the first argument that is no option, which the check after the loop
  // then reports. The ':' makes a missing value come back as ':' rather than as '?', so the two
  // mistakes get their own messages.
  while ((c = getopt_long(argc, argv, "+:", kLong, nullptr)) != -1) {
    const std::string_view arg = optarg != nullptr ? optarg : "";
    switch (c) {
      case kHelp: options.help = true; break;
      case kVersion: options.version = true; break;
      case kFullScreen: options.fullScreen = true; break;
      case kSound:
        // Stays empty when --sound isn't given, which main takes as the sign to let the show read
        // its answers from standard input.
        options.sound = ParseSoundChoice(arg, error);
        if (!options.sound) return std::nullopt;
        break;
      case kWindow:
        if (!ParseSize(arg, options, error)) return std::nullopt;
        break;
      case kScale:
        if (arg == "sharp") {
          options.scaling = Scaling::kSharp;
        } else if (arg == "integer") {
          options.scaling = Scaling::kInteger;
        } else {
          error = "--scale " + Quoted(arg) + ": not sharp or integer";
          return std::nullopt;
        }
        break;
      case kLook:
        if (const auto look = LookNamed(arg)) {
          options.look = *look;
        } else {
          error = "--look " + Quoted(arg) + ": not auto, sharp or vga";
          return std::nullopt;
        }
        break;
      case kDir: options.showDir = std::string(arg); break;
      case kChapterList: options.chapters = true; break;
      case kStart: {
        // The text of the first start is kept, not just its frame, so that the message can quote
        // both, and so that the check for --chapters knows a start was given whatever its frame.
        if (startGiven) {
          error = "--start " + Quoted(arg) + ": the show has one start, and --start " +
                  Quoted(*startGiven) + " came first";
          return std::nullopt;
        }
        startGiven = std::string(arg);
        const auto frame = ParseShowPlace(arg);
        if (!frame) {
          error = "--start " + Quoted(arg) + ": " + ShowPlaceExpected();
          return std::nullopt;
        }
        options.start = *frame;
        break;
      }
      case kKey: {
        ScheduledKey key;
        if (!ParseScheduledKey(arg, key, error)) return std::nullopt;
        options.keys.push_back(key);
        break;
      }
      case kLoop: options.loop = true; break;
      case ':':
        // A value can only be missing when the option is the last argument; getopt has already
        // stepped past it, so it lies at optind - 1.
        error = "option " + ShownName(argv[optind - 1]) + " needs a value";
        return std::nullopt;
      default:
        // For an unknown short option optopt holds its character, so "-q" is named as -q. For a
        // long option it is 0 or one of the values from 1000 up, and the whole argument is shown
        // instead.
        if (optopt > 0 && optopt < 256) {
          error = "unknown option -" + ShownName(std::string(1, static_cast<char>(optopt)));
        } else {
          error = "unknown option " + ShownName(argv[optind - 1]);
        }
        return std::nullopt;
    }
  }
  // Holds for a stray word and for whatever follows "--"; only the first such argument is named.
  if (optind < argc) {
    error = "unexpected argument " + Quoted(argv[optind]);
    return std::nullopt;
  }
  // The table runs nothing: a start or keys with it would be lost without a word.
  if (options.chapters && (startGiven || !options.keys.empty())) {
    // Tested after the loop, so the order of the options makes no difference. With both a start
    // and keys given, the message names --start.
    error = std::string("--chapters lists the chapters and plays nothing; it does not go with ") +
            (startGiven ? "--start" : "--key");
    return std::nullopt;
  }
  return options;
}

}  // namespace host
