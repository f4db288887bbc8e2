// The icon made from the logo stored in korvid.exe.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "host/frame/logo_icon.h"

namespace {

// Goes from the built executable to finished pixels, and skips where the build directory has no
// executable.
TEST(LogoIcon, IsMadeFromTheLogoStoredInKorvidExe) {
  const std::filesystem::path exe = std::filesystem::path(KORVID_BIN_DIR) / "korvid.exe";
  if (!std::filesystem::exists(exe)) GTEST_SKIP() << "korvid.exe is not built";
  const auto logo = host::LogoRegionOf(exe.string());
  ASSERT_TRUE(logo);
  for (const int size : {16, 48, 256}) {
    const auto icon = host::IconFromLogo(*logo, size);
    ASSERT_TRUE(icon) << size;
    ASSERT_EQ(icon->rgba.size(), static_cast<size_t>(size * size * 4));
    // Packs red, green and blue into 24 bits, so alpha plays no part in the count of distinct
    // colours.
    std::set<uint32_t> colours;
    for (size_t i = 0; i < icon->rgba.size(); i += 4) {
      EXPECT_EQ(icon->rgba[i + 3], 255);
      colours.insert(
          static_cast<uint32_t>(icon->rgba[i] << 16 | icon->rgba[i + 1] << 8 | icon->rgba[i + 2]));
    }
    EXPECT_GT(colours.size(), 20u) << "a picture, not a blank square, at " << size;
  }
}

TEST(LogoIcon, AnythingElseGivesNoIcon) {
  std::vector<uint8_t> region(16156, 0);
  EXPECT_FALSE(host::IconFromLogo(region, 32));  // no PCX header
  region[0] = 0x0A;
  region[2] = 1;
  region[3] = 8;
  region[65] = 1;
  region[8] = 63;  // 64 x 1: not the logo's size
  // The marker PCX puts before a 768-byte palette, at 16156 - 769 = 15387, so that a missing
  // palette is not the reason for refusal.
  region[region.size() - 769] = 0x0C;
  EXPECT_FALSE(host::IconFromLogo(region, 32));
  // An unreadable path must give an empty result, not an exception.
  EXPECT_FALSE(host::LogoRegionOf("/nonexistent/korvid.exe"));
}

}  // namespace
