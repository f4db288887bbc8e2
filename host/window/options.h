#pragma once

#include <optional>
#include <string>

#include "host/look/look.h"
#include "host/look/sharp_layout.h"

namespace host {

// The answers to the show's two questions, given on the command line.
struct SoundChoice {
  int device = 0;  // as typed: 0 no sound, 1 PC speaker, 2 Sound Blaster
  int rate = 0;    // the mixing rate; 0 with no sound
};

struct WindowOptions {
  bool help = false;
  bool version = false;
  std::optional<SoundChoice> sound;
  bool fullScreen = false;
  int windowWidth = 0;  // 0: the comfortable size for the desktop
  int windowHeight = 0;
  std::string windowGiven;  // --window's value as the user wrote it
  Scaling scaling = Scaling::kSharp;
  Look look = Look::kAuto;
  std::optional<std::string> showDir;
  bool chapters = false;             // --chapters: the table, and nothing runs
  std::optional<std::string> start;  // --start CHAPTER|FRAME, as given
  bool loop = false;
};

// The mixing rate of `--sound speaker` and `--sound sb`.
inline constexpr int kDefaultMixingRate = 22050;

// Parses the command line (whole option names only); on a mistake gives nothing and puts the
// reason, one line, in error.
std::optional<WindowOptions> ParseWindowOptions(int argc, char** argv, std::string& error);

// The usage text, for --help and after a mistake; `program` is the name it was started as.
std::string WindowUsage(const std::string& program);

// What the user would have typed for the two questions: "2\n22050\n".
std::string TypedAnswers(const SoundChoice& sound);

}  // namespace host
