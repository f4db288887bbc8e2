/*
 * Makes a square icon from a 320 x 200 PCX picture stored in the last bytes of a file.
 * LogoRegionOf reads those bytes; IconFromLogo has Decode unpack them into palette indices, then
 * averages a cut of the picture down to the wanted size. Both give nothing when their input does
 * not fit.
 */
#include "host/frame/logo_icon.h"

#include <algorithm>
#include <fstream>

#include "vga/pcx.h"

namespace host {

namespace {

constexpr int kLogoWidth = 320;
constexpr int kLogoHeight = 200;
constexpr size_t kHeaderBytes = 128;
constexpr size_t kPaletteBytes = 768;

// The cut: the ringed planet and its moon. Logo pixels are 1.2 times as tall as wide on a 4:3
// screen, so a square on screen is 6 columns for every 5 rows.
constexpr int kCutTop = 20;
constexpr int kCutRows = 115;
// 115 rows give 138 columns, so the cut spans columns 162 to 299 and rows 20 to 134.
constexpr int kCutColumns = kCutRows * 6 / 5;
constexpr int kCutLeft = 162;
static_assert(kCutLeft + kCutColumns <= kLogoWidth && kCutTop + kCutRows <= kLogoHeight);

// Little-endian 16-bit value; the caller makes sure that at + 1 is inside b.
int Word(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }

// The 320 x 200 indices, or nothing when the region is not the logo's PCX picture.
std::optional<std::vector<uint8_t>> Decode(const std::vector<uint8_t>& pcx) {
  // The size test comes first, so that the header and the marker before the palette can be read.
  // The picture's bounds are inclusive, hence the + 1.
  if (pcx.size() < kHeaderBytes + kPaletteBytes + 1 || pcx[0] != 0x0A || pcx[2] != 1 ||
      pcx[3] != 8 || pcx[65] != 1 || pcx[pcx.size() - kPaletteBytes - 1] != 0x0C ||
      Word(pcx, 8) - Word(pcx, 4) + 1 != kLogoWidth ||
      Word(pcx, 10) - Word(pcx, 6) + 1 != kLogoHeight) {
    return std::nullopt;
  }
  const size_t stride = static_cast<size_t>(Word(pcx, 66));
  if (stride < kLogoWidth) return std::nullopt;
  std::vector<uint8_t> pixels(static_cast<size_t>(kLogoWidth) * kLogoHeight);
  const size_t end = pcx.size() - kPaletteBytes - 1;
  size_t at = kHeaderBytes;
  for (int y = 0; y < kLogoHeight; ++y) {
    size_t x = 0;
    while (x < stride) {
      if (at >= end) return std::nullopt;
      uint8_t value = pcx[at++];
      size_t run = 1;
      if (value >= 0xC0) {
        // The low six bits are a run length and the next byte is its value: C5h 07h gives five
        // pixels of index 7.
        run = value & 0x3F;
        if (at >= end) return std::nullopt;
        value = pcx[at++];
      }
      // A run ends with its row and the rest of it is dropped; bytes past column 319 are used up
      // but not stored.
      for (; run > 0 && x < stride; --run, ++x) {
        if (x < kLogoWidth) pixels[static_cast<size_t>(y) * kLogoWidth + x] = value;
      }
    }
  }
  return pixels;
}

}  // namespace

std::optional<std::vector<uint8_t>> LogoRegionOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < static_cast<std::streamoff>(LogoBytes)) return std::nullopt;
  std::vector<uint8_t> region(LogoBytes);
  in.seekg(size - static_cast<std::streamoff>(LogoBytes));
  if (!in.read(reinterpret_cast<char*>(region.data()), LogoBytes)) return std::nullopt;
  return region;
}

std::optional<IconImage> IconFromLogo(const std::vector<uint8_t>& pcx, int size) {
  if (size < 1 || size > 1024) return std::nullopt;
  const auto pixels = Decode(pcx);
  if (!pixels) return std::nullopt;
  const uint8_t* palette = pcx.data() + pcx.size() - kPaletteBytes;
  IconImage icon;
  icon.size = size;
  icon.rgba.resize(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  // Each icon pixel averages the logo pixels its square covers, weighted by the part covered.
  const double perX = static_cast<double>(kCutColumns) / size;
  const double perY = static_cast<double>(kCutRows) / size;
  for (int iy = 0; iy < size; ++iy) {
    const double y0 = iy * perY;
    const double y1 = y0 + perY;
    for (int ix = 0; ix < size; ++ix) {
      const double x0 = ix * perX;
      const double x1 = x0 + perX;
      double sum[3] = {0, 0, 0};
      double total = 0;
      for (int y = static_cast<int>(y0); y < y1 && y < kCutRows; ++y) {
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = static_cast<int>(x0); x < x1 && x < kCutColumns; ++x) {
          // At size 32 a pixel spans 4.3125 columns: pixel 1 runs from 4.3125 to 8.625, so column
          // 4 weighs 0.6875, columns 5 to 7 weigh 1 and column 8 weighs 0.625.
          const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
          const uint8_t index = (*pixels)[static_cast<size_t>(kCutTop + y) * kLogoWidth +
                                          static_cast<size_t>(kCutLeft + x)];
          for (int c = 0; c < 3; ++c) sum[c] += w * palette[3 * index + c];
          total += w;
        }
      }
      uint8_t* out = &icon.rgba[(static_cast<size_t>(iy) * static_cast<size_t>(size) +
                                 static_cast<size_t>(ix)) *
                                4];
      for (int c = 0; c < 3; ++c) {
        // Dividing by the weight really summed keeps the average right where the cut's border
        // trims a pixel; the 0.5 rounds to nearest.
        out[c] = static_cast<uint8_t>(std::clamp(sum[c] / total + 0.5, 0.0, 255.0));
      }
      out[3] = 255;
    }
  }
  return icon;
}

}  // namespace host
