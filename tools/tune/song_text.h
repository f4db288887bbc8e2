#pragma once

#include <istream>
#include <optional>
#include <string>

#include "tools/tune/song.h"

namespace tune {

// Reads a song text (assets/tune/korvid.song describes the notation) and makes its samples.
// Nothing, with "line N: reason", when the text is wrong.
std::optional<Song> ReadSongText(std::istream& in, std::string& error);

}  // namespace tune
