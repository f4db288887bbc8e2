/*
 * Checks how the 768-byte PaletteBuffer reaches the emulated DAC at a given brightness level. Each
 * test fills the buffer, calls an upload, a fade or SetDacColor, and reads back what the DAC
 * holds. Uploads scale only what is sent, so the buffer must come out unchanged.
 */
#include <gtest/gtest.h>

#include "tests/support/test_machine.h"
#include "vga/modex.h"
#include "vga/palette.h"

namespace {

struct UploadCase {
  bool fromWhite;
  uint8_t level;
  uint8_t value;
  uint8_t sent;
};

class Upload : public ::testing::TestWithParam<UploadCase> {};

TEST_P(Upload, SendsTheScaledValueForEveryColour) {
  const UploadCase c = GetParam();
  test::TestMachine m;
  // All entries are alike, so a single expected value checks the whole DAC.
  for (auto& v : PaletteBuffer) v = c.value;
  (c.fromWhite ? UploadPaletteFromWhite : UploadPalette)(c.level);
  for (const uint8_t v : m.vga().DacData()) ASSERT_EQ(v, c.sent);
  for (const uint8_t v : PaletteBuffer) ASSERT_EQ(v, c.value);
}

// From black, the results fit value x level / 64 rounded down: 33 x 32 / 64 = 16.5 gives 16. From
// white, the distance to 63 is scaled instead: for value 0 at level 32 it is 31.5, cut to 31, and
// 63 - 31 = 32. The name is built from all three inputs, so each case must differ in one of them.
INSTANTIATE_TEST_SUITE_P(
    Levels, Upload,
    ::testing::Values(UploadCase{false, 64, 37, 37}, UploadCase{false, 0, 63, 0},
                      UploadCase{false, 32, 63, 31}, UploadCase{false, 32, 33, 16},
                      UploadCase{false, 63, 63, 62}, UploadCase{false, 63, 32, 31},
                      UploadCase{false, 63, 1, 0}, UploadCase{true, 0, 0, 63},
                      UploadCase{true, 0, 40, 63}, UploadCase{true, 64, 37, 37},
                      UploadCase{true, 32, 0, 32}, UploadCase{true, 32, 63, 63},
                      UploadCase{true, 1, 0, 63}),
    [](const auto& p) {
      return std::string(p.param.fromWhite ? "FromWhite" : "") + "Level" +
             std::to_string(p.param.level) + "Value" + std::to_string(p.param.value);
    });

TEST(Upload, WritesThePaletteInColourOrder) {
  test::TestMachine m;
  for (int i = 0; i < 768; ++i) PaletteBuffer[i] = static_cast<uint8_t>(i % 64);
  UploadPalette(64);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(m.vga().DacData()[static_cast<size_t>(i)], i % 64);
}

TEST(Fades, TakeSixtyFourFramesAndEndAtLevelSixtyThreeOrBlack) {
  test::TestMachine m;
  for (auto& v : PaletteBuffer) v = 63;
  FadeIn();
  EXPECT_EQ(m.machine.Frame(), 64u);
  // The last step is level 63, not 64, so 63 arrives as 63 x 63 / 64 = 62.
  EXPECT_EQ(m.vga().DacData()[0], 62);
  FadeOut();
  EXPECT_EQ(m.machine.Frame(), 128u);
  EXPECT_EQ(m.vga().DacData()[767], 0);
}

TEST(SetDacColor, ChangesOneDacColourAndLeavesTheBuffer) {
  test::TestMachine m;
  for (auto& v : PaletteBuffer) v = 5;
  UploadPalette(64);
  SetDacColor(0, 63, 63, 63);
  EXPECT_EQ(m.vga().DacData()[0], 63);
  EXPECT_EQ(m.vga().DacData()[2], 63);
  // Entry 3 is the red of colour 1, the first byte after the colour that was changed.
  EXPECT_EQ(m.vga().DacData()[3], 5);
  EXPECT_EQ(PaletteBuffer[0], 5);
}

}  // namespace
