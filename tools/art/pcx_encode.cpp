/*
 * Encodes an indexed picture as a 256-colour PCX file padded to an exact size. EncodePcxRegion
 * first has EncodePcxRows pack the pixels, refuses rows too long for the region, then lays header,
 * rows, padding, marker and palette one after another. The row encoder knows nothing of the
 * region, so main.cpp can call it alone to measure a picture.
 */
#include "tools/art/pcx_encode.h"

#include <array>

namespace art {

namespace {

constexpr size_t kHeaderBytes = 128;
constexpr size_t kPaletteBytes = 768;
constexpr int kLongestRun = 63;

// PCX words are little-endian: 320 becomes 40h 01h.
void PutWord(std::array<uint8_t, kHeaderBytes>& header, size_t at, int value) {
  header[at] = static_cast<uint8_t>(value & 0xFF);
  header[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

std::vector<uint8_t> EncodePcxRows(const Image& image) {
  std::vector<uint8_t> out;
  for (int y = 0; y < image.height; ++y) {
    int x = 0;
    while (x < image.width) {
      const uint8_t colour = image.At(x, y);
      // A run ends at the row's edge, at another colour or at 63, the largest count six bits hold:
      // 64 pixels of colour 5 become FF 05 and then a plain 05.
      int run = 1;
      while (x + run < image.width && run < kLongestRun && image.At(x + run, y) == colour) ++run;
      // A lone C5h would read as a run of five, so it is stored as C1 C5.
      if (run == 1 && colour < 0xC0) {
        out.push_back(colour);
      } else {
        out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(colour);
      }
      x += run;
    }
  }
  return out;
}

std::vector<uint8_t> EncodePcxRegion(const Image& image, uint32_t regionBytes,
                                     const std::string& name) {
  const std::vector<uint8_t> rows = EncodePcxRows(image);
  const size_t room = regionBytes - kHeaderBytes - 1 - kPaletteBytes;
  if (rows.size() > room) {
    throw ArtError("the " + name + " is " + std::to_string(rows.size() - room) +
                   " bytes over its region: its pixel rows take " + std::to_string(rows.size()) +
                   " bytes, the region of " + std::to_string(regionBytes) + " bytes holds " +
                   std::to_string(room));
  }

  std::array<uint8_t, kHeaderBytes> header{};
  header[0] = 0x0A;  // ZSoft
  header[1] = 5;     // version 5, with the 256-colour palette at the end
  header[2] = 1;     // run-length encoded
  header[3] = 8;     // bits per pixel
  PutWord(header, 8, image.width - 1);
  PutWord(header, 10, image.height - 1);
  PutWord(header, 12, 320);
  PutWord(header, 14, 200);
  header[65] = 1;  // one colour plane
  PutWord(header, 66, image.width);

  std::vector<uint8_t> out;
  out.reserve(regionBytes);
  for (const uint8_t b : header) out.push_back(b);
  for (const uint8_t b : rows) out.push_back(b);
  // Between the rows' end and the marker lies padding that no decoder reaches.
  out.resize(regionBytes - kPaletteBytes - 1, 0);
  out.push_back(0x0C);
  // Widens 6-bit values by repeating their top bits below: 63 gives 255 and 32 gives 130, so full
  // brightness stays full.
  for (const uint8_t v : image.palette) out.push_back(static_cast<uint8_t>((v << 2) | (v >> 4)));
  return out;
}

}  // namespace art
