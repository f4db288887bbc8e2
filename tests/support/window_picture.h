#pragma once

// A window's picture: screenshots of a window or the screen, and how one compares with the
// frames of the capture program as a look draws them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/look/look.h"
#include "tests/support/indexed_png.h"
#include "tests/support/virtual_display.h"

namespace test {

// 8-bit RGB, row after row.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const {
    return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
  }
};

// Any PNG as RGB; nothing for a file that is none.
std::optional<RgbImage> ReadRgbPng(const std::filesystem::path& path);

// The window (an id, or "root" for the whole screen) as the X server has it now, kept in `path`.
std::optional<RgbImage> Screenshot(const VirtualDisplay& display, const std::string& window,
                                   const std::filesystem::path& path);

// The colour most of the picture has (as 0xRRGGBB), and how many pixels have another.
uint32_t MostCommonColour(const RgbImage& picture, int* others = nullptr);

// How well a screenshot shows a frame, over every other pixel of it.
struct Match {
  int samples = 0;  // inside the picture's place
  int agreeing = 0;
  int pictureSamples = 0;  // where the frame shows something other than its most common colour
  int pictureAgreeing = 0;
  bool barsBlack = true;  // outside the picture's place
  double Share() const { return samples == 0 ? 0.0 : static_cast<double>(agreeing) / samples; }
  double PictureShare() const {
    return pictureSamples == 0 ? 0.0 : static_cast<double>(pictureAgreeing) / pictureSamples;
  }
};

// Compares a screenshot with a 320 x 400 frame shown 4:3 and letterboxed by the sharp look. It
// makes every screen pixel from the one or two picture pixels (per axis) within half an enlarged
// pixel of its centre; its colour must lie within the range of theirs, up to the rounding of the
// two 6-bit to 8-bit conversions. So inside a picture pixel the colour is exact, and along its
// edges a blend of its neighbours. Outside the picture the window is black.
Match Compare(const RgbImage& shot, const RgbImage& frame);

// The frame as the look draws it in a window of width x height, black around: RGB, row after row.
std::vector<uint8_t> LookedScreen(const IndexedFrame& frame, host::Look look, int width,
                                  int height);

// The largest difference of two pictures' bytes (256 for pictures of other sizes), and the mean.
int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
double MeanOf(const std::vector<uint8_t>& rgb);

}  // namespace test
