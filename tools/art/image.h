#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace art {

// A picture of palette indices with its palette in the DAC's 6-bit form.
struct Image {
  Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w * h), 0) {}

  uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; }
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

  int width;
  int height;
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> palette{};  // colour i at 3i: red, green, blue, 0 to 63
};

// A fault in an art source or in what it makes; the message says where and what.
class ArtError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace art
