// The integer layout: whole multiples of 320 x 240, centred, black all round.

#include <gtest/gtest.h>

#include "host/look/sharp_layout.h"

namespace {

// The multiple is the smaller of width / 320 and height / 240, rounded down: 1920 x 1080 gives 4,
// so 1280 x 960 at x = (1920 - 1280) / 2 = 320.
TEST(IntegerLayout, TheLargestWholeMultipleCentred) {
  struct Case {
    int width, height;
    int x, y, w, h;
  };
  // 959 is one pixel short of multiple 3, and its odd margin of 319 rounds down to x = 159.
  for (const Case c : {Case{640, 480, 0, 0, 640, 480}, Case{1920, 1080, 320, 60, 1280, 960},
                       Case{1024, 768, 32, 24, 960, 720}, Case{959, 1000, 159, 260, 640, 480},
                       Case{960, 720, 0, 0, 960, 720}, Case{3840, 2160, 480, 0, 2880, 2160}}) {
    const host::SharpLayout l = host::LayoutInteger(c.width, c.height);
    EXPECT_EQ(l.x, c.x) << c.width << "x" << c.height;
    EXPECT_EQ(l.y, c.y) << c.width << "x" << c.height;
    EXPECT_EQ(l.width, c.w) << c.width << "x" << c.height;
    EXPECT_EQ(l.height, c.h) << c.width << "x" << c.height;
    EXPECT_EQ(l.width % 320, 0);
    EXPECT_EQ(l.width * 3, l.height * 4);
    // Each picture column a whole number of pixels wide, the rows enlarged to at least the size.
    EXPECT_EQ(l.factorX, l.width / 320);
    // A height of 960 needs a factor of at least 3, as 2 * 400 falls short.
    EXPECT_GE(l.factorY * 400, l.height);
  }
}

TEST(IntegerLayout, BelowTheSmallestMultipleItIsTheSharpLayout) {
  // Each size is under 320 wide or 240 high, so not even multiple 1 fits.
  for (const auto& [w, h] : {std::pair{300, 400}, std::pair{640, 200}, std::pair{160, 120}}) {
    const host::SharpLayout a = host::LayoutInteger(w, h);
    const host::SharpLayout b = host::LayoutSharp(w, h);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
  }
  // Sharp fills the height, 1080 * 4 / 3 = 1440.
  EXPECT_EQ(host::LayoutFor(host::Scaling::kSharp, 1920, 1080).width, 1440);
  EXPECT_EQ(host::LayoutFor(host::Scaling::kInteger, 1920, 1080).width, 1280);
}

}  // namespace
