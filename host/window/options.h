#pragma once

#include <optional>
#include <string>

#include "host/look/look.h"
#include "host/player/sound_choice.h"
#include "host/look/sharp_layout.h"

namespace host {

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

// Parses the command line (whole option names only); on a mistake gives nothing and puts the
// reason, one line, in error.
std::optional<WindowOptions> ParseWindowOptions(int argc, char** argv, std::string& error);

// The usage text, for --help and after a mistake; `program` is the name it was started as.
std::string WindowUsage(const std::string& program);

}  // namespace host
