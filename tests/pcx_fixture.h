#pragma once

// PCX files for the loader's tests, and a plain decoder that reads the built pictures the way
// the ZSoft format describes them, independently of the show's loader.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace test {

// count pixels of one colour as runs of at most 63.
inline std::vector<uint8_t> PcxRuns(int count, uint8_t colour) {
  std::vector<uint8_t> out;
  for (; count > 0; count -= 63) {
    out.push_back(static_cast<uint8_t>(0xC0 | (count < 63 ? count : 63)));
    out.push_back(colour);
  }
  return out;
}

// A 320-wide PCX file: the header, the given pixel data, 0Ch and the palette (8-bit values);
// with regionBytes, zeros between the data and 0Ch make it that long.
inline std::vector<uint8_t> PcxFile(const std::vector<uint8_t>& data, uint16_t height,
                                    const std::array<uint8_t, 768>& palette = {},
                                    size_t regionBytes = 0) {
  std::vector<uint8_t> file(128, 0);
  file[0] = 0x0A;
  file[1] = 5;
  file[2] = 1;
  file[3] = 8;
  file[8] = 319 & 0xFF;
  file[9] = 319 >> 8;
  file[10] = static_cast<uint8_t>((height - 1) & 0xFF);
  file[11] = static_cast<uint8_t>((height - 1) >> 8);
  file[65] = 1;
  file[66] = 320 & 0xFF;
  file[67] = 320 >> 8;
  file.insert(file.end(), data.begin(), data.end());
  if (regionBytes > file.size() + 769) file.resize(regionBytes - 769, 0);
  file.push_back(0x0C);
  file.insert(file.end(), palette.begin(), palette.end());
  return file;
}

struct DecodedPcx {
  std::vector<uint8_t> pixels;  // width x height, row after row
  size_t dataBytes = 0;         // the run-length data that made them
  bool wellFormed = true;       // runs of 1 to 63 within a row, C0h and above only as runs
};

// Decodes the pixel rows that follow the 128-byte header of a region; nullopt if the data runs
// out before the picture is complete.
inline std::optional<DecodedPcx> DecodePcx(const uint8_t* region, size_t length, int width,
                                           int height) {
  DecodedPcx out;
  size_t at = 128;
  for (int y = 0; y < height; ++y) {
    int x = 0;
    while (x < width) {
      if (at >= length) return std::nullopt;
      const uint8_t b = region[at++];
      int count = 1;
      uint8_t colour = b;
      if ((b & 0xC0) == 0xC0) {
        if (at >= length) return std::nullopt;
        count = b & 0x3F;
        colour = region[at++];
        if (count == 0 || x + count > width) out.wellFormed = false;
      }
      for (int i = 0; i < count && x < width; ++i, ++x) out.pixels.push_back(colour);
    }
  }
  out.dataBytes = at - 128;
  return out;
}

}  // namespace test
