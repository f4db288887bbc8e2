#pragma once

#include <cstdint>

#include "pc/vga.h"

namespace host {

// The picture every look draws: the 400 scan lines of 320 pixels the adapter sends in a frame.
inline constexpr int kPictureWidth = pc::Vga::kWidth;
inline constexpr int kPictureHeight = pc::Vga::kScanLines;

// a and b mixed channel by channel, b weighing w of 256; a's top byte kept.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = 256 - w;
  const uint32_t redBlue = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  const uint32_t green = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
  return (a & 0xFF000000u) | redBlue | green;
}

// A rectangle of an output, in its pixels.
struct OutputArea {
  int x;
  int y;
  int width;
  int height;
};

}  // namespace host
