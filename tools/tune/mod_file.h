#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tune/song.h"

namespace tune {

// The song as a four-channel ProTracker "M.K." module. False with a reason when the song
// breaks one of the format's rules.
bool WriteModule(const Song& song, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace tune
