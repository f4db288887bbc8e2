#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

// The program's icon, made from the show's own logo: a square cut of it around the planet and
// its orbit, as it looks on a 4:3 screen, averaged down to the icon's size.
struct IconImage {
  int size = 0;
  std::vector<uint8_t> rgba;  // size x size pixels, row after row, 4 bytes each
};

// The logo's PCX region stored at the end of a korvid.exe; nothing where the file holds none.
std::optional<std::vector<uint8_t>> LogoRegionOf(const std::string& path);

// The icon of `size` x `size` pixels from the logo's PCX region; nothing when it is not one.
std::optional<IconImage> IconFromLogo(const std::vector<uint8_t>& pcx, int size);

}  // namespace host
