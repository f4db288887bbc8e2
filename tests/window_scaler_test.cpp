#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "host/look/sharp_layout.h"
#include "host/look/sharp_scaler.h"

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
  EXPECT_EQ(scaler.Changed()[0].x, 0);
  EXPECT_EQ(scaler.Changed()[0].y, 0);
  EXPECT_EQ(scaler.Changed()[0].width, layout.width);
  EXPECT_EQ(scaler.Changed()[0].height, layout.height);

  // The same again: nothing to do.
  scaler.Draw(picture.data(), colours.data(), kept.data(), layout.width);
  EXPECT_TRUE(scaler.Changed().empty());

  // Two picture pixels change: only the output pixels made from them are written, and the
  // result is what a whole drawing gives.
  picture[100 * kWidth + 7] ^= 0x55;
  picture[399 * kWidth + 300] ^= 0x55;
  scaler.Draw(picture.data(), colours.data(), kept.data(), layout.width);
  int pixels = 0;
  for (const auto& area : scaler.Changed()) {
    EXPECT_GT(area.width, 0);
    EXPECT_GT(area.height, 0);
    pixels += area.width * area.height;
    const int row = area.y * kHeight / layout.height;
    const int column = area.x * kWidth / layout.width;
    EXPECT_TRUE((row >= 98 && row <= 100 && column >= 5 && column <= 7) ||
                (row >= 397 && column >= 298 && column <= 300))
        << row << "," << column;
  }
  EXPECT_GT(pixels, 0);
  EXPECT_LE(pixels, 2 * 5 * 4);
  host::SharpScaler fresh;
  fresh.Configure(layout);
  std::vector<uint32_t> whole(size);
  fresh.Draw(picture.data(), colours.data(), whole.data(), layout.width);
  EXPECT_EQ(kept, whole);

  // A new colour redraws the pixels that show it, and they come out as a whole drawing does.
  auto darker = colours;
  darker[picture[0]] ^= 0x00010101u;
  scaler.Draw(picture.data(), darker.data(), kept.data(), layout.width);
  EXPECT_FALSE(scaler.Changed().empty());
  host::SharpScaler recoloured;
  recoloured.Configure(layout);
  std::vector<uint32_t> wholeDarker(size);
  recoloured.Draw(picture.data(), darker.data(), wholeDarker.data(), layout.width);
  EXPECT_EQ(kept, wholeDarker);

  // A fade, every colour new, changes every row.
  for (auto& c : darker) c ^= 0x00020202u;
  scaler.Draw(picture.data(), darker.data(), kept.data(), layout.width);
  ASSERT_EQ(scaler.Changed().size(), 1u);
  EXPECT_EQ(scaler.Changed()[0].height, layout.height);
  EXPECT_EQ(scaler.Changed()[0].width, layout.width);

  // And so does a target whose content is no longer the scaler's.
  scaler.Invalidate();
  std::fill(kept.begin(), kept.end(), 0u);
  scaler.Draw(picture.data(), colours.data(), kept.data(), layout.width);
  EXPECT_EQ(kept, whole);
}

// Frame after frame of scattered changes, as the dot effects make them: each drawing in place
// equals a whole drawing of the same picture.
TEST(SharpScaler, ChangesInPlaceAddUpToTheWholePicture) {
  auto colours = Colours();
  std::mt19937 random(7);
  for (const auto& [width, height] : {std::pair{1152, 864}, std::pair{900, 675}}) {
    const host::SharpLayout layout = host::LayoutSharp(width, height);
    const size_t size = static_cast<size_t>(layout.width * layout.height);
    host::SharpScaler scaler;
    scaler.Configure(layout);
    std::vector<uint32_t> kept(size);
    auto picture = RandomPicture(true);
    for (int frame = 0; frame < 30; ++frame) {
      const int changes = static_cast<int>(random() % 40);
      for (int i = 0; i < changes; ++i) {
        picture[random() % picture.size()] = static_cast<uint8_t>(random());
      }
      if (frame % 10 == 9) colours[random() % 256] ^= 0x00102030u;
      scaler.Draw(picture.data(), colours.data(), kept.data(), layout.width);
      host::SharpScaler fresh;
      fresh.Configure(layout);
      std::vector<uint32_t> whole(size);
      fresh.Draw(picture.data(), colours.data(), whole.data(), layout.width);
      ASSERT_EQ(kept, whole) << width << "x" << height << " frame " << frame;
    }
  }
}

}  // namespace
