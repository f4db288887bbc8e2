/*
 * Paints small ARGB layers in memory and blends them onto an output in software. Text and
 * PlayTriangle draw through Fill, which does the cutting to the layer, so they may pass rectangles
 * that reach outside it. Fill overwrites, alpha included; mixing with what lies beneath happens
 * only in BlendLayers.
 */
#include "host/window/overlay_layer.h"

#include <algorithm>

#include "pc/rom_font.h"

namespace host {

// The pixel count uses the members, already raised to 0, not the arguments; this relies on width
// and height being declared before pixels.
OverlayLayer::OverlayLayer(int atX, int atY, int w, int h)
    : x(atX), y(atY), width(std::max(w, 0)), height(std::max(h, 0)),
      pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0) {}

void OverlayLayer::Fill(int fx, int fy, int fw, int fh, uint32_t argb) {
  const int left = std::max(fx, 0);
  const int right = std::min(fx + fw, width);
  const int top = std::max(fy, 0);
  const int bottom = std::min(fy + fh, height);
  for (int row = top; row < bottom; ++row) {
    uint32_t* line = pixels.data() + static_cast<ptrdiff_t>(row) * width;
    // A rectangle wholly outside, or of negative width, has right below left; the max makes that
    // an empty range.
    std::fill(line + left, line + std::max(left, right), argb);
  }
}

void OverlayLayer::Text(int tx, int ty, int scale, std::string_view text, uint32_t argb,
                        int clipRight) {
  const int right = std::min(clipRight, width);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A skipped character still takes up its cell, as the place comes from the index.
    if (c < 33 || c > 126) continue;
    const int left = tx + static_cast<int>(i) * 8 * scale;
    if (left >= right) break;
    for (int row = 0; row < 8; ++row) {
      const uint8_t bits = pc::kRomFont[static_cast<size_t>(c) * 8 + static_cast<size_t>(row)];
      for (int col = 0; col < 8; ++col) {
        if ((bits & (0x80 >> col)) == 0) continue;
        const int px = left + col * scale;
        // Cuts the last font pixel at the right limit; past it the width is negative and Fill
        // draws nothing.
        Fill(px, ty + row * scale, std::min(scale, right - px), scale, argb);
      }
    }
  }
}

void OverlayLayer::PlayTriangle(int tx, int ty, int tw, int th, uint32_t argb) {
  // Each row as wide as the triangle is there: full at the middle, nothing at the corners.
  for (int row = 0; row < th; ++row) {
    // Counted in half rows to stay in whole numbers: a box 7 wide and 8 high gets rows of 0, 2, 4,
    // 6, 6, 4, 2, 0.
    const int fromMiddle = std::abs(2 * row + 1 - th);
    const int across = tw * (th - fromMiddle) / std::max(th, 1);
    Fill(tx, ty + row, across, 1, argb);
  }
}

uint32_t Faded(uint32_t argb, int opacity) {
  // Only alpha changes, as the colours aren't premultiplied: 0xC0 (192) at opacity 128 gives 96.
  const uint32_t alpha = (argb >> 24) * static_cast<uint32_t>(std::clamp(opacity, 0, 255)) / 255;
  return (alpha << 24) | (argb & 0xFFFFFFu);
}

void BlendLayers(const std::vector<OverlayLayer>& layers, uint32_t* out, ptrdiff_t pitch, int width,
                 int height) {
  for (const OverlayLayer& layer : layers) {
    const int left = std::max(layer.x, 0);
    const int right = std::min(layer.x + layer.width, width);
    const int top = std::max(layer.y, 0);
    const int bottom = std::min(layer.y + layer.height, height);
    for (int y = top; y < bottom; ++y) {
      // Skips what the output's edge cuts off: with layer.x at -5, reading starts at the layer's
      // column 5.
      const uint32_t* from = layer.pixels.data() +
                             static_cast<ptrdiff_t>(y - layer.y) * layer.width + (left - layer.x);
      uint32_t* to = out + static_cast<ptrdiff_t>(y) * pitch + left;
      for (int x = left; x < right; ++x, ++from, ++to) {
        const uint32_t a = *from >> 24;
        if (a == 0) continue;
        if (a == 255) {
          *to = *from | 0xFF000000u;
          continue;
        }
        const uint32_t s = *from;
        const uint32_t d = *to;
        uint32_t mixed = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
          const uint32_t sc = (s >> shift) & 0xFF;
          const uint32_t dc = (d >> shift) & 0xFF;
          // Adding 127 rounds to the nearest: 200 over 100 at alpha 130 gives 151, where plain
          // division gives 150.
          mixed |= ((sc * a + dc * (255 - a) + 127) / 255) << shift;
        }
        *to = mixed;
      }
    }
  }
}

}  // namespace host
