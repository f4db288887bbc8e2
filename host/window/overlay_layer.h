#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace host {

// A part of the window's overlay (the player's bar, a message, the paused sign): a rectangle of
// the output at (x, y), its pixels 0xAARRGGBB, not premultiplied, alpha weighing each over what
// lies beneath. The overlay is drawn over the picture on screen only: never into the frame, so
// no screenshot ever holds it.
struct OverlayLayer {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  // A clear layer of that place and size.
  OverlayLayer(int atX, int atY, int w, int h);
  OverlayLayer() = default;

  // A rectangle of the layer's own coordinates in one colour, cut to the layer.
  void Fill(int x, int y, int width, int height, uint32_t argb);
  // Text in the machine's 8 x 8 font (characters 32 to 126; others are blanks), each font pixel
  // `scale` x `scale`, its top left at (x, y) of the layer, cut to the layer and to `clipRight`.
  void Text(int x, int y, int scale, std::string_view text, uint32_t argb, int clipRight = 1 << 30);
  // A triangle pointing right, filling the box (a play sign).
  void PlayTriangle(int x, int y, int width, int height, uint32_t argb);

  bool operator==(const OverlayLayer& other) const = default;
};

// The width of text in that font at that scale.
constexpr int TextWidth(std::string_view text, int scale) {
  return static_cast<int>(text.size()) * 8 * scale;
}

// A colour with its alpha multiplied by `opacity` of 255.
uint32_t Faded(uint32_t argb, int opacity);

// The layers over an output of ARGB pixels (rows `pitch` pixels apart, width x height), each
// where it lies, cut to the output. What lay beneath is not kept.
void BlendLayers(const std::vector<OverlayLayer>& layers, uint32_t* out, ptrdiff_t pitch, int width,
                 int height);

}  // namespace host
