#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/web/page_options.h"
#include "host/web/text_screen.h"
#include "pc/rom_font.h"

namespace {

using Lines = std::vector<std::string>;

// ?sound= answers the two questions as the desktop program's answers would.
TEST(WebPageOptions, SoundAnswersTheQuestions) {
  struct Case {
    const char* value;
    Lines answers;  // empty: refused
  };
  const Case cases[] = {
      {"none", {"0"}},          {"speaker", {"1", "22050"}}, {"sb", {"2", "22050"}},
      {"sb:16000", {"2", "16000"}}, {"speaker:4000", {"1", "4000"}}, {"sb:25000", {"2", "25000"}},
      {"sb:3999", {}},          {"sb:25001", {}},            {"sb:", {}},
      {"sb:16k", {}},           {"none:8000", {}},           {"adlib", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto answers = host::SoundAnswers(c.value, error);
    if (c.answers.empty()) {
      EXPECT_FALSE(answers) << c.value;
      EXPECT_FALSE(error.empty()) << c.value;
    } else {
      ASSERT_TRUE(answers) << c.value << ": " << error;
      EXPECT_EQ(*answers, c.answers) << c.value;
    }
  }
}

TEST(WebPageOptions, TheVirtualRunTakesTheCaptureProgramsKeysAndTime) {
  std::string error;
  const auto options =
      host::ParsePageOptions("capture=virtual&key=12&key=30%3Aup&time=12:00:00.00&x=1", error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->virtualCapture);
  EXPECT_EQ(options->keys, (Lines{"12", "30:up"}));
  EXPECT_EQ(options->time, "12:00:00.00");
  EXPECT_FALSE(options->answers);

  for (const char* wrong : {"capture=real", "key=12", "time=12:00:00.00", "sound=sb:100"}) {
    EXPECT_FALSE(host::ParsePageOptions(wrong, error)) << wrong;
  }
}

// The text screen keeps 25 rows of 80, wraps long lines, scrolls, and rubs out with Backspace.
TEST(WebTextScreen, WritesWrapsScrollsAndRubsOut) {
  host::TextScreen screen;
  screen.Write("Sound Device?\n12\b3\n");
  EXPECT_EQ(screen.Row(0), "Sound Device?");
  EXPECT_EQ(screen.Row(1), "13");
  screen.Write(std::string(85, 'x'));
  EXPECT_EQ(screen.Row(2), std::string(80, 'x'));
  EXPECT_EQ(screen.Row(3), "xxxxx");
  for (int i = 0; i < 22; ++i) screen.Write("\nline " + std::to_string(i));
  EXPECT_EQ(screen.Row(0), "13");  // two rows scrolled away
  EXPECT_EQ(screen.Row(24), "line 21");
  screen.Clear();
  for (int r = 0; r < host::TextScreen::kRows; ++r) EXPECT_EQ(screen.Row(r), "") << r;
}

TEST(WebTextScreen, DrawsTheRomFontTwiceAsTallInGrey) {
  host::TextScreen screen;
  screen.Write("A");
  std::vector<uint8_t> rgba(host::TextScreen::kWidth * host::TextScreen::kHeight * 4);
  screen.Render(rgba.data(), true);
  for (int y = 0; y < 16; ++y) {
    const uint8_t bits = pc::kRomFont['A' * 8 + y / 2];
    for (int x = 0; x < 8; ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * host::TextScreen::kWidth + x) * 4];
      const uint8_t level = (bits & (0x80 >> x)) != 0 ? 0xAA : 0;
      EXPECT_EQ(p[0], level) << x << "," << y;
      EXPECT_EQ(p[2], level) << x << "," << y;
      EXPECT_EQ(p[3], 0xFF);
    }
  }
}

}  // namespace
