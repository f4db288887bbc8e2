#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "host/window/sharp_layout.h"
#include "host/window/sharp_scaler.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 400;

std::vector<uint8_t> RandomPicture(bool doubledLines) {
  std::mt19937 random(12345);
  std::vector<uint8_t> picture(kWidth * kHeight);
  for (auto& p : picture) p = static_cast<uint8_t>(random());
  if (doubledLines) {  // each memory row on two scan lines, as in the 200-row modes
    for (int y = 1; y < kHeight; y += 2) {
      std::copy_n(&picture[(y - 1) * kWidth], kWidth, &picture[y * kWidth]);
    }
  }
  return picture;
}

std::vector<uint32_t> Colours() {
  std::vector<uint32_t> colours(256);
  std::mt19937 random(99);
  for (auto& c : colours) c = 0xFF000000u | (random() & 0xFFFFFFu);
  return colours;
}

// One output pixel the long way: the picture enlarged by whole factors (nearest), sampled
// linearly at the pixel's centre.
double Sample(const std::vector<uint8_t>& picture, const std::vector<uint32_t>& colours,
              const host::SharpLayout& layout, int x, int y, int shift) {
  const auto axis = [](int i, int outputs, int size, int factor, int& a, int& b, double& t) {
    const int enlarged = size * factor;
    const double at =
        std::clamp((i + 0.5) * enlarged / outputs - 0.5, 0.0, static_cast<double>(enlarged - 1));
    const int left = static_cast<int>(std::floor(at));
    a = left / factor;
    b = std::min(left + 1, enlarged - 1) / factor;
    t = at - left;
  };
  int x0, x1, y0, y1;
  double tx, ty;
  axis(x, layout.width, kWidth, layout.factorX, x0, x1, tx);
  axis(y, layout.height, kHeight, layout.factorY, y0, y1, ty);
  const auto channel = [&](int px, int py) {
    const uint32_t colour = colours[picture[static_cast<size_t>(py * kWidth + px)]];
    return static_cast<double>((colour >> shift) & 0xFF);
  };
  const double top = channel(x0, y0) * (1 - tx) + channel(x1, y0) * tx;
  const double bottom = channel(x0, y1) * (1 - tx) + channel(x1, y1) * tx;
  return top * (1 - ty) + bottom * ty;
}

TEST(SharpScaler, WholeFactorsGiveEveryPicturePixelTheSameBlock) {
  const auto picture = RandomPicture(false);
  const auto colours = Colours();
  const host::SharpLayout layout = host::LayoutSharp(1600, 1200);
  ASSERT_EQ(layout.factorX, 5);
  ASSERT_EQ(layout.factorY, 3);
  host::SharpScaler scaler;
  scaler.Configure(layout);
  std::vector<uint32_t> out(1600 * 1200);
  scaler.Draw(picture.data(), colours.data(), out.data(), 1600);
  for (int y = 0; y < 1200; ++y) {
    for (int x = 0; x < 1600; ++x) {
      ASSERT_EQ(out[static_cast<size_t>(y * 1600 + x)],
                colours[picture[static_cast<size_t>(y / 3 * kWidth + x / 5)]])
          << x << "," << y;
    }
  }
}

TEST(SharpScaler, OtherSizesBlendOnlyAlongPixelEdges) {
  const auto colours = Colours();
  struct Case {
    int width, height;
    bool doubledLines;
  };
  for (const Case c : {Case{1152, 864, false}, Case{1152, 864, true}, Case{900, 675, true},
                       Case{641, 481, false}, Case{320, 240, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                 (c.doubledLines ? " doubled lines" : ""));
    const auto picture = RandomPicture(c.doubledLines);
    const host::SharpLayout layout = host::LayoutSharp(c.width, c.height);
    host::SharpScaler scaler;
    scaler.Configure(layout);
    ASSERT_EQ(scaler.Width(), layout.width);
    ASSERT_EQ(scaler.Height(), layout.height);
    // Drawn with a wider pitch: what lies beyond the picture's width is not touched.
    const int pitch = layout.width + 7;
    std::vector<uint32_t> out(static_cast<size_t>(pitch * layout.height), 0x12345678u);
    scaler.Draw(picture.data(), colours.data(), out.data(), pitch);
    int exact = 0;
    for (int y = 0; y < layout.height; ++y) {
      for (int x = 0; x < pitch; ++x) {
        const uint32_t got = out[static_cast<size_t>(y * pitch + x)];
        if (x >= layout.width) {
          ASSERT_EQ(got, 0x12345678u);
          continue;
        }
        ASSERT_EQ(got >> 24, 0xFFu);
        // Within the rounding of the weights to 1/256 and of one blend across and one along.
        for (int shift : {0, 8, 16}) {
          const double want = Sample(picture, colours, layout, x, y, shift);
          ASSERT_NEAR(static_cast<double>((got >> shift) & 0xFF), want, 3.0)
              << x << "," << y << " shift " << shift;
        }
        const uint32_t nearest = colours[picture[static_cast<size_t>(
            (y * kHeight / layout.height) * kWidth + x * kWidth / layout.width)]];
        if (got == nearest) ++exact;
      }
    }
    // Sharp: at twice the picture's size or more, at least two pixels in five are a picture
    // pixel's own colour even in a picture of all different pixels (below that size, shrinking
    // the enlarged picture blends most of them).
    if (layout.width >= 2 * kWidth && layout.height >= 2 * kHeight) {
      EXPECT_GT(exact * 5, layout.width * layout.height * 2);
    }
  }
}

TEST(SharpScaler, RedrawsOnlyTheRowsThatChanged) {
  const auto colours = Colours();
  const host::SharpLayout layout = host::LayoutSharp(1152, 864);
  const size_t size = static_cast<size_t>(layout.width * layout.height);
  host::SharpScaler scaler;
  scaler.Configure(layout);
  std::vector<uint32_t> kept(size);
  auto picture = RandomPicture(true);
  scaler.Draw(picture.data(), colours.data(), kept.data(), layout.width);
  ASSERT_EQ(scaler.Changed().size(), 1u);
  EXPECT_EQ(scaler.Changed()[0].begin, 0);
  EXPECT_EQ(scaler.Changed()[0].end, layout.height);

  // The same again: nothing to do.
  scaler.Draw(picture.data(), colours.data(), kept.data(), layout.width);
  EXPECT_TRUE(scaler.Changed().empty());

  // Two picture rows change: only the output rows made from them are written, and the result is
  // what a whole drawing gives.
  picture[100 * kWidth + 7] ^= 0x55;
  picture[399 * kWidth + 300] ^= 0x55;
  scaler.Draw(picture.data(), colours.data(), kept.data(), layout.width);
  int rows = 0;
  for (const auto& r : scaler.Changed()) {
    EXPECT_LT(r.begin, r.end);
    rows += r.end - r.begin;
    const int firstPictureRow = r.begin * kHeight / layout.height;
    EXPECT_TRUE((firstPictureRow >= 98 && firstPictureRow <= 100) || firstPictureRow >= 397)
        << firstPictureRow;
  }
  EXPECT_GT(rows, 0);
  EXPECT_LE(rows, 8);
  host::SharpScaler fresh;
  fresh.Configure(layout);
  std::vector<uint32_t> whole(size);
  fresh.Draw(picture.data(), colours.data(), whole.data(), layout.width);
  EXPECT_EQ(kept, whole);

  // A new palette changes every row.
  auto darker = colours;
  darker[picture[0]] ^= 0x00010101u;
  scaler.Draw(picture.data(), darker.data(), kept.data(), layout.width);
  ASSERT_EQ(scaler.Changed().size(), 1u);
  EXPECT_EQ(scaler.Changed()[0].end - scaler.Changed()[0].begin, layout.height);

  // And so does a target whose content is no longer the scaler's.
  scaler.Invalidate();
  std::fill(kept.begin(), kept.end(), 0u);
  scaler.Draw(picture.data(), colours.data(), kept.data(), layout.width);
  EXPECT_EQ(kept, whole);
}

}  // namespace
