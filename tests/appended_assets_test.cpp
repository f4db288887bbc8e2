/*
 * Checks the glyph sheet and the logo, two PCX pictures that end korvid.exe, against the bytes of
 * the built program. Both are found by counting back from the end of the file, so the sheet has to
 * be followed directly by the logo. The parameterised tests take each region in turn, first its
 * header and run-length data, then the result of LoadPcx compared with a separate decoder in
 * planes and palette. The remaining tests cover the program file itself and the ink and colours of
 * the sheet.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "pc/program_exit.h"
#include "tests/pcx_fixture.h"
#include "tests/support/capture_run.h"
#include "tests/support/test_machine.h"
#include "vga/modex.h"
#include "vga/palette.h"
#include "vga/pcx.h"

namespace {

const std::vector<uint8_t>& Program() {
  static const std::vector<uint8_t> bytes =
      test::ReadFileBytes(std::filesystem::path(KORVID_BIN_DIR) / "korvid.exe");
  return bytes;
}

struct Region {
  const char* name;
  uint32_t fromEnd;  // where it starts, counted back from the end of the file
  uint32_t length;
  int height;
};

constexpr Region kSheet{"glyph sheet", GlyphSheetBytes + LogoBytes, GlyphSheetBytes, 32};
constexpr Region kLogo{"logo", LogoBytes, LogoBytes, 200};

// Little-endian: bytes 3Fh 01h give 63 + 256 = 319, the last column of a 320-pixel row.
int Word(const uint8_t* at) { return at[0] | at[1] << 8; }

class AppendedAssets : public ::testing::TestWithParam<Region> {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, where Start would point before the
    // buffer of a file that is too short.
    ASSERT_GT(Program().size(), GlyphSheetBytes + LogoBytes) << "korvid.exe is not built";
  }
  static const uint8_t* Start(const Region& r) {
    return Program().data() + Program().size() - r.fromEnd;
  }
};

TEST_P(AppendedAssets, EachRegionIsAVersionFivePcxWithTheLayoutTheLoaderAssumes) {
  const Region r = GetParam();
  const uint8_t* pcx = Start(r);
  EXPECT_EQ(pcx[0], 0x0A) << r.name;
  EXPECT_EQ(pcx[1], 5) << r.name;
  EXPECT_EQ(pcx[2], 1) << r.name;
  EXPECT_EQ(pcx[3], 8) << r.name;
  EXPECT_EQ(Word(pcx + 4), 0);
  EXPECT_EQ(Word(pcx + 6), 0);
  EXPECT_EQ(Word(pcx + 8), 319);
  EXPECT_EQ(Word(pcx + 10), r.height - 1) << r.name;
  EXPECT_EQ(Word(pcx + 12), 320);
  EXPECT_EQ(Word(pcx + 14), 200);
  EXPECT_EQ(pcx[64], 0);
  EXPECT_EQ(pcx[65], 1);
  EXPECT_EQ(Word(pcx + 66), 320);
  EXPECT_EQ(Word(pcx + 68), 0);
  EXPECT_EQ(Word(pcx + 70), 0);
  EXPECT_EQ(Word(pcx + 72), 0);
  for (int i = 74; i < 128; ++i) EXPECT_EQ(pcx[i], 0) << r.name << " filler byte " << i;
  // The last 769 bytes are the 0Ch marker and 256 colours of three bytes, so the pixel data has to
  // end before length - 769.
  EXPECT_EQ(pcx[r.length - 769], 0x0C) << r.name;

  const auto decoded = test::DecodePcx(pcx, r.length - 769, 320, r.height);
  ASSERT_TRUE(decoded.has_value()) << r.name << ": the pixel data runs into the 0Ch byte";
  EXPECT_TRUE(decoded->wellFormed) << r.name << ": runs of 1 to 63 within a row";
  EXPECT_EQ(decoded->pixels.size(), 320u * static_cast<unsigned>(r.height));
  // Colour 0 is black.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pcx[r.length - 768 + i], 0) << r.name;
}

TEST_P(AppendedAssets, TheLoaderDecodesEachRegionFromTheProgramFileAsThePlainDecoderDoes) {
  const Region r = GetParam();
  const auto dir = test::MakeRunFolder();
  test::TestMachine m;
  m.machine.files.SetDirectory(dir);
  const auto decoded = test::DecodePcx(Start(r), r.length, 320, r.height);
  ASSERT_TRUE(decoded.has_value());
  try {
    SetModeX();
    const uint32_t size = FileSizeOf("korvid.exe");
    // LoadPcx gets a position from the start of the file; with the logo's fromEnd equal to its
    // length, that is size - LogoBytes.
    LoadPcx("korvid.exe", 0, 0, static_cast<uint16_t>(r.height), size - r.fromEnd, r.length);
  } catch (const pc::ProgramExit& exit) {
    FAIL() << "run-time error " << exit.code;
  }
  std::filesystem::remove_all(dir);
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Unchained, four neighbouring pixels share an address, one per plane: x 5, y 2 lies in
      // plane 1 at 80 * 2 + 1 = 161.
      ASSERT_EQ(m.Plane(x % 4, static_cast<uint16_t>(80 * y + x / 4)), decoded->pixels[320 * y + x])
          << r.name << " at " << x << "," << y;
    }
  }
  // The reader stopped right after the picture's data.
  EXPECT_EQ(PcxReader.position, (decoded->dataBytes - 1) % 4096 + 1) << r.name;
  const uint8_t* palette = Start(r) + r.length - 768;
  // The file holds 8-bit components and the DAC takes 6 bits, so 255 becomes 63.
  for (int i = 0; i < 768; ++i) ASSERT_EQ(PaletteBuffer[i], palette[i] >> 2) << i;
}

INSTANTIATE_TEST_SUITE_P(Regions, AppendedAssets, ::testing::Values(kSheet, kLogo),
                         [](const auto& p) { return p.index == 0 ? "GlyphSheet" : "Logo"; });

TEST(AppendedAssetsFile, KorvidExeIsStillAProgram) {
  const auto& bytes = Program();
  ASSERT_GE(bytes.size(), 4u);
  // The literal is split because E is a hex digit and would otherwise be taken into the \x7f
  // escape.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4),
            "\x7f"
            "ELF");
  struct stat info {};
  ASSERT_EQ(::stat((std::string(KORVID_BIN_DIR) + "/korvid.exe").c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IXUSR, 0u);
}

// The text parts draw from cells of the sheet with fixed advances and rows: each glyph's ink
// has to stay in its room.
TEST(AppendedAssetsFile, TheGlyphSheetsInkStaysWithinEachGlyphsRoom) {
  const uint8_t* pcx = Program().data() + Program().size() - kSheet.fromEnd;
  const auto decoded = test::DecodePcx(pcx, kSheet.length, 320, 32);
  ASSERT_TRUE(decoded.has_value());
  // Sheet order, 20 cells of 16 x 16 a row: X is cell 23, so its corner is at x 48, y 16.
  const std::string names = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:.,-";
  for (int cell = 0; cell < 40; ++cell) {
    const char name = names[static_cast<size_t>(cell)];
    const int lastColumn = name == ','                                   ? 3
                           : (name == 'I' || name == ':' || name == '.') ? 4
                           : name == '-'                                 ? 15
                                                                         : 12;
    const int lastRow = name == 'Q' ? 13 : 12;
    int ink = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const uint8_t colour =
            decoded
                ->pixels[static_cast<size_t>(320 * (16 * (cell / 20) + y) + 16 * (cell % 20) + x)];
        if (colour == 0) continue;
        ++ink;
        EXPECT_TRUE(colour >= 16 && colour <= 21) << name << ": colour " << int{colour};
        EXPECT_TRUE(x <= lastColumn && y <= lastRow) << name << ": ink at " << x << "," << y;
      }
    }
    // A blank cell would pass the checks above, which look at inked pixels alone.
    EXPECT_GE(ink, 12) << name << " is drawn";
  }
  // The six blue-grey shades, darkest last; every other colour black.
  const uint8_t* palette = pcx + kSheet.length - 768;
  const uint8_t shades[6][3] = {{53, 53, 63}, {47, 47, 63}, {41, 41, 63},
                                {36, 36, 63}, {26, 26, 47}, {17, 17, 31}};
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      // Compared after the shift to 6 bits, so a stored 212 to 215 counts as 53.
      const int expected = i >= 16 && i <= 21 ? shades[i - 16][c] : 0;
      EXPECT_EQ(palette[3 * i + c] >> 2, expected) << "colour " << i;
    }
  }
}

}  // namespace
