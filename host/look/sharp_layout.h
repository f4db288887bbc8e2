#pragma once

#include <cstdint>

namespace host {

// Where the picture goes in a window and how it is scaled there: the largest 4:3 rectangle of
// the output, centred, the rest black; the 320 x 400 picture is first enlarged by whole factors
// with nearest-neighbour sampling to at least that rectangle's size, then smoothed down to it, so
// every picture pixel comes out the same size and sharp, blended only along its edges.
struct SharpLayout {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int factorX = 1;  // the whole-number enlargement, per axis
  int factorY = 1;
};

// For an output of width x height pixels; `maxTexture` caps the enlarged picture's size.
SharpLayout LayoutSharp(int width, int height, int maxTexture = 16384);

// How the picture fills its output: `sharp` takes the largest 4:3 rectangle; `integer` only a
// whole multiple of 320 x 240 (so each pixel is a whole number of screen pixels wide, and the
// 4:3 shape exact), black all round, and the sharp layout where not even 320 x 240 fits.
enum class Scaling { kSharp, kInteger };

SharpLayout LayoutInteger(int width, int height, int maxTexture = 16384);
SharpLayout LayoutFor(Scaling scaling, int width, int height, int maxTexture = 16384);

// A window size in the 4:3 shape for a desktop of the given size: the largest whose height is
// at most 80% of the desktop's and whose width fits in 90% of its width.
void ComfortableWindowSize(int desktopWidth, int desktopHeight, int& width, int& height);

// A window asked for at width x height where the screen's usable area (without panels and
// docks) is usableWidth x usableHeight: one larger than the area in either direction becomes
// the largest 4:3 window inside both the area and the size asked for, and true is given. A
// usable area of no size leaves it as it is.
bool FitWindowSize(int usableWidth, int usableHeight, int& width, int& height);

// A 6-bit DAC value as an 8-bit intensity, rounded: v x 255 / 63.
constexpr uint8_t Dac8(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

// The 256 DAC colours as 0xAARRGGBB words, opaque.
void DacToArgb(const uint8_t dac[768], uint32_t argb[256]);

}  // namespace host
