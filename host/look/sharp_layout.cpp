/*
 * Computes where the picture sits in an output and what size a window should have, in integer
 * arithmetic, and expands the palette. LayoutInteger takes its factors from LayoutSharp, so the
 * texture cap is applied in one place, and falls back on it for small outputs. No state is kept
 * between calls.
 */
#include "host/look/sharp_layout.h"
#include "host/look/picture.h"

#include <algorithm>

namespace host {

namespace {

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

SharpLayout LayoutSharp(int width, int height, int maxTexture) {
  SharpLayout layout;
  if (width <= 0 || height <= 0) return layout;
  // Cross-multiplied in 64 bits, the shape test neither rounds nor overflows. For 1920 x 1080,
  // 5760 > 4320, so the height rules: 1440 x 1080 at x = 240, with factors 5 and 3.
  if (static_cast<int64_t>(width) * 3 > static_cast<int64_t>(height) * 4) {
    layout.height = height;
    layout.width = std::max(1, static_cast<int>((static_cast<int64_t>(height) * 4 + 1) / 3));
  } else {
    layout.width = width;
    layout.height = std::max(1, static_cast<int>((static_cast<int64_t>(width) * 3 + 2) / 4));
  }
  layout.width = std::min(layout.width, width);
  layout.height = std::min(layout.height, height);
  layout.x = (width - layout.width) / 2;
  layout.y = (height - layout.height) / 2;
  layout.factorX =
      std::clamp(CeilDiv(layout.width, kPictureWidth), 1, std::max(1, maxTexture / kPictureWidth));
  layout.factorY = std::clamp(CeilDiv(layout.height, kPictureHeight), 1,
                              std::max(1, maxTexture / kPictureHeight));
  return layout;
}

SharpLayout LayoutInteger(int width, int height, int maxTexture) {
  // Heights count in units of 240, not 400 scan lines: 1920 x 1080 gives min(6, 4) = 4, so 1280 x
  // 960.
  const int multiple = std::min(width / kPictureWidth, height / (kPictureWidth * 3 / 4));
  if (multiple < 1) return LayoutSharp(width, height, maxTexture);
  SharpLayout layout =
      LayoutSharp(kPictureWidth * multiple, kPictureWidth * 3 / 4 * multiple, maxTexture);
  // LayoutSharp centred the picture in its own exact size, at 0, 0; this centres it in the real
  // output.
  layout.x = (width - layout.width) / 2;
  layout.y = (height - layout.height) / 2;
  return layout;
}

SharpLayout LayoutFor(Scaling scaling, int width, int height, int maxTexture) {
  return scaling == Scaling::kInteger ? LayoutInteger(width, height, maxTexture)
                                      : LayoutSharp(width, height, maxTexture);
}

void ComfortableWindowSize(int desktopWidth, int desktopHeight, int& width, int& height) {
  if (desktopWidth <= 0 || desktopHeight <= 0) {
    width = 640;
    height = 480;
    return;
  }
  int h = desktopHeight * 8 / 10;
  h = std::min(h, desktopWidth * 9 / 10 * 3 / 4);
  h = std::max(h / 3 * 3, 3);  // a multiple of 3, so the width is exact
  height = h;
  width = h / 3 * 4;
}

bool FitWindowSize(int usableWidth, int usableHeight, int& width, int& height) {
  if (usableWidth <= 0 || usableHeight <= 0) return false;
  if (width <= usableWidth && height <= usableHeight) return false;
  // The width limit becomes a height, so one minimum covers both: 1000 x 900 in 1920 x 800 gives
  // min(900, 800, 750) = 750, hence 1000 x 750.
  int h = std::min({height, usableHeight, std::min(width, usableWidth) * 3 / 4});
  h = std::max(h / 3 * 3, 3);  // a multiple of 3, so the width is exact
  height = h;
  width = h / 3 * 4;
  return true;
}

void DacToArgb(const uint8_t dac[768], uint32_t argb[256]) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = dac + 3 * i;
    // Masking to 6 bits keeps Dac8's result within a byte: 63 gives 255.
    argb[i] = 0xFF000000u | static_cast<uint32_t>(Dac8(c[0] & 0x3F)) << 16 |
              static_cast<uint32_t>(Dac8(c[1] & 0x3F)) << 8 | Dac8(c[2] & 0x3F);
  }
}

}  // namespace host
