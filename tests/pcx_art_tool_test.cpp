/*
 * Runs the korvid-art program on small picture sources and checks its exit code, its error text
 * and the PCX file it writes. Each test goes through Run, which writes the source into a fresh
 * folder, starts the tool there through the shell and leaves its error output in err. The glyph
 * sheet tests take the real source from the tree, spoil one place in it and expect a message that
 * names the glyph.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/capture_run.h"
#include "tests/support/case_name.h"
#include "vga/pcx.h"

namespace {

// korvid-art, the build's picture maker, run on sources the tests write.
class ArtTool : public ::testing::Test {
 protected:
  void SetUp() override { dir = test::MakeRunFolder(); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Gives the tool's exit code, or -1 if it did not end by itself; err then holds this run's
  // messages alone. The tool works in the run folder, so out.pcx lands there and goes with it in
  // TearDown.
  int Run(const std::string& what, const std::string& source) {
    std::ofstream(dir / "source.txt", std::ios::binary) << source;
    const auto tool = std::filesystem::path(KORVID_BIN_DIR).parent_path() / "tools/art/korvid-art";
    const std::string command = "cd '" + dir.string() + "' && '" + tool.string() + "' " + what +
                                " source.txt out.pcx > out.txt 2> err.txt";
    // std::system gives a wait status, not the exit code, so it is unpacked below.
    const int status = std::system(command.c_str());
    std::ifstream in(dir / "err.txt");
    std::stringstream text;
    text << in.rdbuf();
    err = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string GlyphSheetSource() {
    std::ifstream in(std::filesystem::path(KORVID_SOURCE_DIR) / "assets/art/glyph_sheet.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir;
  std::string err;
};

TEST_F(ArtTool, APictureThatDoesNotFitItsRegionFailsTheBuildSayingByHowMuch) {
  EXPECT_EQ(Run("logo",
                "canvas 320,200\nramp 1 100 0 0 0 63 63 63\n"
                "stars count=30000 seed=7 colours=1-100\n"),
            1);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(err, match,
                                std::regex("the logo is ([0-9]+) bytes over its region: its pixel "
                                           "rows take ([0-9]+) bytes, the region of 16156 bytes "
                                           "holds 15259")))
      << err;
  // 15259 is what the region leaves for pixel rows: 16156 less the 128-byte header, the marker and
  // the 768 palette bytes. The excess reported must agree with it.
  EXPECT_EQ(std::stoi(match[1]), std::stoi(match[2]) - 15259);
  // A picture that fails must leave no file that a later build step could pick up.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.pcx"));
}

TEST_F(ArtTool, AShortPictureIsPaddedToItsRegionAheadOfThePalette) {
  ASSERT_EQ(Run("logo", "canvas 320,200\ncolour 5 63 0 0\n"), 0) << err;
  const auto pcx = test::ReadFileBytes(dir / "out.pcx");
  ASSERT_EQ(pcx.size(), LogoBytes);
  EXPECT_EQ(pcx[0], 0x0A);
  // The marker stands right before the 768 palette bytes that end the region; colour 5 begins 5 *
  // 3 = 15 bytes into them.
  EXPECT_EQ(pcx[LogoBytes - 769], 0x0C);
  EXPECT_EQ(pcx[LogoBytes - 768 + 15], 0xFF) << "colour 5's red, 63 in 8 bits";
  // A black picture is six runs a row; the rest up to the marker is padding.
  for (size_t i = 128 + 200 * 12; i < LogoBytes - 769; ++i) ASSERT_EQ(pcx[i], 0) << i;
}

struct SheetFault {
  const char* what;
  std::string from;
  std::string to;  // what takes the place of `from`; with `cut`, of everything from there on
  bool cut;
  // Part of the expected error text, looked for anywhere in err.
  const char* message;
};

class ArtToolSheet : public ArtTool, public ::testing::WithParamInterface<SheetFault> {};

TEST_P(ArtToolSheet, AGlyphOutsideItsRoomFailsTheBuildNamingIt) {
  const SheetFault& f = GetParam();
  std::string source = GlyphSheetSource();
  const size_t at = source.find(f.from);
  // If the sheet's source changes so that the text is gone, the test stops here instead of running
  // an unspoiled sheet.
  ASSERT_NE(at, std::string::npos) << f.what;
  source.replace(at, f.cut ? std::string::npos : f.from.size(), f.to);
  EXPECT_EQ(Run("glyphs", source), 1) << f.what;
  EXPECT_NE(err.find(f.message), std::string::npos) << f.what << ": " << err;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ArtToolSheet,
    ::testing::Values(
        SheetFault{"A wider than 13 columns", "glyph A\n.###########.\n",
                   "glyph A\n.#############\n", false,
                   "glyph A has ink at column 13, row 0; its ink must stay within columns 0 to 12 "
                   "and rows 0 to 12"},
        SheetFault{"I wider than 5 columns", "glyph I\n####\n", "glyph I\n######\n", false,
                   "glyph I has ink at column 5, row 0"},
        SheetFault{"B reaching row 13", "\n\nglyph C\n", "\n#.\n#.\n\nglyph C\n", false,
                   "glyph B has ink at column 0, row 13"},
        SheetFault{"the hyphen left out", "glyph -\n", "", true, "glyph - is missing"},
        SheetFault{"a glyph of no cell", "glyph -\n", "glyph =\n", false, "no such glyph"}),
    test::NamedByWhat());

// The counterpart of the faults above: with nothing changed the sheet passes, so each failure
// there comes from its own change.
TEST_F(ArtTool, TheGlyphSheetSourceAsItStandsFits) {
  ASSERT_EQ(Run("glyphs", GlyphSheetSource()), 0) << err;
  EXPECT_EQ(test::ReadFileBytes(dir / "out.pcx").size(), GlyphSheetBytes);
}

}  // namespace
