#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/look/look.h"
#include "host/look/sharp_layout.h"
#include "host/player/moment.h"
#include "host/player/sound_choice.h"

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
  bool chapters = false;           // --chapters: the table, and nothing runs
  uint64_t start = 0;              // --start PLACE: its frame; 0 for the titles
  std::vector<ScheduledKey> keys;  // --key N[:NAME], in the order given
  bool loop = false;
};

// Parses the command line (whole option names only); on a mistake gives nothing and puts the
// reason, one line, in error.
std::optional<WindowOptions> ParseWindowOptions(int argc, char** argv, std::string& error);

// The usage text, for --help and after a mistake; `program` is the name it was started as.
std::string WindowUsage(const std::string& program);

}  // namespace host
