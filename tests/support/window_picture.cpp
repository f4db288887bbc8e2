/*
 * Turns PNG files, screenshots and frames into plain RGB bytes and measures how well two of them
 * agree. A screenshot goes through a file that is read back, and Compare then works out where the
 * 4:3 picture lies in it and checks samples against the frame pixels near them. LookedScreen goes
 * the other way and draws a frame as a look would show it, for a comparison byte by byte.
 */
#include "tests/support/window_picture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "host/look/sharp_layout.h"

namespace test {

namespace {

uint32_t Rgb(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]); }

}  // namespace

std::optional<RgbImage> ReadRgbPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  // Set between the two read calls: libpng converts whatever the file holds to this format, and
  // PNG_IMAGE_SIZE below counts its three bytes a pixel.
  image.format = PNG_FORMAT_RGB;
  RgbImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return std::nullopt;
  return out;
}

std::optional<RgbImage> Screenshot(const VirtualDisplay& display, const std::string& window,
                                   const std::filesystem::path& path) {
  std::filesystem::remove(path);  // a screenshot that fails must not find an older one
  // The command's success is not asked for: a missing or unreadable file gives nothing below.
  display.Run("import -window " + window + " PNG24:" + path.string());
  return ReadRgbPng(path);
}

uint32_t MostCommonColour(const RgbImage& picture, int* others) {
  std::map<uint32_t, int> counts;
  for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3) ++counts[Rgb(&picture.rgb[i])];
  if (counts.empty()) {
    if (others != nullptr) *others = 0;
    return 0;
  }
  // Of colours with equal counts the lowest value wins: the map is in order of colour, and
  // max_element keeps the first.
  const auto most =
      std::max_element(counts.begin(), counts.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  if (others != nullptr) *others = picture.width * picture.height - most->second;
  return most->first;
}

Match Compare(const RgbImage& shot, const RgbImage& frame) {
  Match m;
  int w = shot.width;
  int h = shot.height;
  // The largest 4:3 area, rounded to the nearest pixel. A shot of 1000 x 600 is too wide (3000 >
  // 2400), so w becomes 2401 / 3 = 800 and x0 is 100.
  if (w * 3 > h * 4) {
    w = (h * 4 + 1) / 3;
  } else {
    h = (w * 3 + 2) / 4;
  }
  const int x0 = (shot.width - w) / 2;
  const int y0 = (shot.height - h) / 2;
  // The integer division rounds the enlargement up: 800 wide gives 1119 / 320 = 3, so the reach is
  // 0.5 / 3 + 0.05, about 0.217 of a frame pixel.
  const double reachX = 0.5 / ((w + 319) / 320) + 0.05;
  const double reachY = 0.5 / ((h + 399) / 400) + 0.05;
  const uint32_t background = MostCommonColour(frame);
  for (int y = 0; y < shot.height; y += 2) {
    for (int x = 0; x < shot.width; x += 2) {
      const uint8_t* s = shot.At(x, y);
      if (x < x0 || x >= x0 + w || y < y0 || y >= y0 + h) {
        if (Rgb(s) != 0) m.barsBlack = false;
        continue;
      }
      // The sample's centre in frame pixels. With w = 800 and x0 = 100, x = 102 gives 1.0, whose
      // reach touches columns 0 and 1, a blend; x = 100 gives 0.2, which stays in column 0.
      const double cx = (x - x0 + 0.5) * 320.0 / w;
      const double cy = (y - y0 + 0.5) * 400.0 / h;
      const int left = std::clamp(static_cast<int>(std::floor(cx - reachX)), 0, 319);
      const int right = std::clamp(static_cast<int>(std::floor(cx + reachX)), 0, 319);
      const int top = std::clamp(static_cast<int>(std::floor(cy - reachY)), 0, 399);
      const int bottom = std::clamp(static_cast<int>(std::floor(cy + reachY)), 0, 399);
      int low[3] = {255, 255, 255};
      int high[3] = {0, 0, 0};
      for (const int px : {left, right}) {
        for (const int py : {top, bottom}) {
          const uint8_t* f = frame.At(px, py);
          for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], int{f[c]});
            high[c] = std::max(high[c], int{f[c]});
          }
        }
      }
      bool agree = true;
      for (int c = 0; c < 3; ++c) agree = agree && s[c] >= low[c] - 4 && s[c] <= high[c] + 4;
      ++m.samples;
      if (agree) ++m.agreeing;
      // Counted apart, because a frame that is mostly background would agree well even with a shot
      // that lacks its title. Blended edges are left out.
      const bool single = left == right && top == bottom;
      if (single && Rgb(frame.At(left, top)) != background) {
        ++m.pictureSamples;
        if (agree) ++m.pictureAgreeing;
      }
    }
  }
  return m;
}

std::vector<uint8_t> LookedScreen(const IndexedFrame& frame, host::Look look, int width,
                                  int height) {
  const host::SharpLayout layout = host::LayoutSharp(width, height);
  const host::LookTables tables =
      host::LookTablesFor(look, layout.width, layout.height, layout.factorX, layout.factorY);
  uint32_t colours[256];
  host::DacToArgb(frame.dac, colours);
  std::vector<uint32_t> argb(static_cast<size_t>(width) * height, 0xFF000000u);
  // Starts at the layout's corner but steps by the whole window's width, so the rows land in place
  // and the black around them stays.
  host::DrawLook(tables, frame.picture.data(), colours,
                 argb.data() + static_cast<size_t>(layout.y) * width + layout.x, width);
  std::vector<uint8_t> rgb(argb.size() * 3);
  for (size_t i = 0; i < argb.size(); ++i) {
    // Shifts of 16, 8 and 0 take red, green and blue, and the cast drops the rest: 0xFF123456
    // gives 0x12, 0x34, 0x56.
    for (int c = 0; c < 3; ++c) rgb[3 * i + c] = static_cast<uint8_t>(argb[i] >> (16 - 8 * c));
  }
  return rgb;
}

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // One more than two bytes can differ by, so that a wrong size fails any limit up to 255.
  if (a.size() != b.size()) return 256;
  int largest = 0;
  for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

double MeanOf(const std::vector<uint8_t>& rgb) {
  double sum = 0;
  for (const uint8_t v : rgb) sum += v;
  return rgb.empty() ? 0.0 : sum / static_cast<double>(rgb.size());
}

}  // namespace test
