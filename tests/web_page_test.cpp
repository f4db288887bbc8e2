#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/player/chapters.h"
#include "host/player/sound_choice.h"
#include "host/web/dialogue_choice.h"
#include "host/web/page_options.h"
#include "host/web/preview_pictures.h"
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
      {"none", {"0"}},
      {"speaker", {"1", "22050"}},
      {"sb", {"2", "22050"}},
      {"sb:16000", {"2", "16000"}},
      {"speaker:4000", {"1", "4000"}},
      {"sb:25000", {"2", "25000"}},
      {"sb:3999", {}},
      {"sb:25001", {}},
      {"sb:", {}},
      {"sb:16k", {}},
      {"none:8000", {}},
      {"adlib", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto sound = host::ParseSoundChoice(c.value, error, "sound=");
    if (c.answers.empty()) {
      EXPECT_FALSE(sound) << c.value;
      EXPECT_EQ(error.rfind("sound=\"", 0), 0u) << c.value << ": " << error;
    } else {
      ASSERT_TRUE(sound) << c.value << ": " << error;
      EXPECT_EQ(host::AnswerLines(*sound), c.answers) << c.value;
    }
  }
}

TEST(WebPageOptions, TheVirtualRunTakesTheCaptureProgramsKeysAndTime) {
  std::string error;
  const auto options = host::ParsePageOptions(
      "capture=virtual&key=12&key=30%3AUp&key=31:ESC&time=12:00:00.00&kiosk", error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->virtualCapture);
  ASSERT_EQ(options->keys.size(), 3u);
  EXPECT_EQ(options->keys[0].frame, 12u);
  EXPECT_EQ(options->keys[0].key.scan, 0x39);
  EXPECT_EQ(options->keys[1].frame, 30u);
  EXPECT_EQ(options->keys[1].key.scan, 0x48);
  EXPECT_EQ(options->keys[2].key.scan, 0x01);
  ASSERT_TRUE(options->time);
  EXPECT_EQ(options->time->hour, 12);
  EXPECT_FALSE(options->answers);

  for (const char* wrong : {"capture=real", "key=12", "time=12:00:00.00", "sound=sb:100"}) {
    EXPECT_FALSE(host::ParsePageOptions(wrong, error)) << wrong;
  }
}

// A mistake in the address is told in the address's own words, quoting at most part of a line
// of a long value, and names the parameters to leave out for an address that plays.
TEST(WebPageOptions, MistakesNameTheParametersAsGiven) {
  const std::string huge(100000, '7');
  struct Case {
    std::string query;
    std::string line;
    Lines wrong;
    std::string fragment = {};
  };
  const Case cases[] = {
      {"capture=virtual&key=-5",
       "expected key=N[:NAME] with a frame number from 1, got \"-5\"",
       {"key=-5"}},
      {"capture=virtual&time=garbage",
       "expected time=HH:MM:SS.hh, got \"garbage\"",
       {"time=garbage"}},
      {"capture=virtual&key=12%3Anokey",
       "key=\"12:nokey\": unknown key name \"nokey\"; the names are space, enter, escape (esc),"
       " a to z, 0 to 9, up, down, left, right, f1 to f10, in any case",
       {"key=12%3Anokey"}},
      {"capture=virtual&key=" + huge,
       "expected key=N[:NAME] with a frame number from 1, got \"" + huge.substr(0, 80) + "...\"",
       {"key=" + huge}},
      {"sound=sb:" + huge,
       "sound=\"sb:" + huge.substr(0, 77) + "...\": the mixing rate must be from 4000 to 25000",
       {"sound=sb:" + huge}},
      {"sound=sb:3000&x=1",
       "sound=\"sb:3000\": the mixing rate must be from 4000 to 25000",
       {"sound=sb:3000"}},
      {"key=12&sound=none&time=12:00:00.00",
       "key= and time= go with capture=virtual",
       {"key=12", "time=12:00:00.00"}},
      {"capture=real", "capture=\"real\": the only capture is virtual", {"capture=real"}},
      {"sound=none&look=crt", "look=\"crt\": expected auto, sharp or vga", {"look=crt"}},
      // A parameter the page does not know is named, in the query or the fragment alike.
      {"x=1", "?x=1: not a parameter of this page", {"x=1"}},
      {"sound=none", "#x=1: not a parameter of this page", {"#x=1"}, "t=2000&x=1"},
      {"sound=none", "#nothing: not a parameter of this page", {"#nothing"}, "nothing"},
      {"fbclid=a%0Ab", "?fbclid=a%0Ab: not a parameter of this page", {"fbclid=a%0Ab"}},
      {"x=" + huge,
       "?\"x=" + huge.substr(0, 38) + "...\": not a parameter of this page",
       {"x=" + huge}},
      {"x=\"1", "?\"x=\\\"1\": not a parameter of this page", {"x=\"1"}},
      {"loop=maybe",
       "loop=\"maybe\": expected nothing, 1, yes or true to loop, or 0, no or false not to",
       {"loop=maybe"}},
      {"sound=none", "#keys=\"5,\": a comma ends the list", {"#keys=5,"}, "t=9&keys=5,"},
  };
  for (const Case& c : cases) {
    std::string error;
    Lines wrong;
    EXPECT_FALSE(host::ParsePageOptions(c.query, error, c.fragment, &wrong))
        << c.query.substr(0, 40);
    EXPECT_EQ(error, c.line);
    EXPECT_LE(error.size(), 160u);
    EXPECT_EQ(wrong, c.wrong) << c.query.substr(0, 40);
  }
  // A wrong place: the page without it is the address without that parameter, or without its
  // fragment.
  std::string error;
  Lines wrong;
  EXPECT_FALSE(host::ParsePageOptions("sound=none&start=nowhere", error, {}, &wrong));
  EXPECT_EQ(wrong, Lines{"start=nowhere"});
  EXPECT_FALSE(host::ParsePageOptions("sound=none", error, "t=nowhere", &wrong));
  EXPECT_EQ(wrong, Lines{"#t=nowhere"});
}

// A place that is not one is quoted escaped, and at most about 80 characters of it, whether it
// comes in the query or the fragment: the text screen shows one line of it.
TEST(WebPageOptions, AWrongPlaceIsQuotedEscapedAndCut) {
  const std::string huge(100000, '7');
  struct Case {
    std::string query;
    std::string fragment;
    std::string value;  // as quoted
  };
  const Case cases[] = {
      {"start=%0A%0A", "", "start=\"\\x0a\\x0a\""},
      {"start=%00", "", "start=\"\\x00\""},
      {"start=%1B%5B2J", "", "start=\"\\x1b[2J\""},
      {"", "t=plasma%0Aevil", "#t=\"plasma\\x0aevil\""},
      {"", "t=" + huge, "#t=\"" + huge.substr(0, 80) + "...\""},
      {"start=" + huge, "", "start=\"" + huge.substr(0, 80) + "...\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(host::ParsePageOptions(c.query, error, c.fragment)) << c.value;
    EXPECT_EQ(error, c.value + ": " + host::ShowPlaceExpected());
  }
}

// A tap answers the question being asked with the number of the choice tapped, and nothing else
// on the screen answers.
TEST(WebDialogue, AChoiceOfTheQuestionAskedAnswersIt) {
  host::TextScreen screen;
  screen.Write("Sound Device?\n0=No Sound\n1=PC Speaker\n2=Soundblaster at 220H\n");
  struct Case {
    int row;
    std::optional<std::string> answer;
  };
  for (const Case& c : {Case{0, std::nullopt}, Case{1, "0"}, Case{2, "1"}, Case{3, "2"},
                        Case{4, std::nullopt}, Case{24, std::nullopt}, Case{-1, std::nullopt}}) {
    EXPECT_EQ(host::ChoiceAtRow(screen, c.row), c.answer) << c.row;
  }
  screen.Write("2\nMixing Rate?\n8000=286,386SX\n10000=slow 386\n16000=fast 386\n20000=faster\n");
  for (const Case& c :
       {Case{1, std::nullopt}, Case{3, std::nullopt}, Case{4, std::nullopt}, Case{5, std::nullopt},
        Case{6, "8000"}, Case{8, "16000"}, Case{9, "20000"}, Case{10, std::nullopt}}) {
    EXPECT_EQ(host::ChoiceAtRow(screen, c.row), c.answer) << c.row;
  }
  // Once answered, the choices are history.
  screen.Write("16000\nSome text?\n");
  EXPECT_EQ(host::ChoiceAtRow(screen, 8), std::nullopt);
  EXPECT_EQ(host::ChoiceAtRow(screen, 11), std::nullopt);
}

// The query and the fragment take the same parameters: ?t=2000 is #t=2000, #sound=none
// answers the questions; ?loop=0, no or false plays once.
TEST(WebPageOptions, TheQueryAndTheFragmentTakeTheSameParameters) {
  struct Case {
    std::string query, fragment;
    uint64_t start;
    bool loop;
    bool answered;
  };
  const Case cases[] = {
      {"t=2000", "", 2000, false, false},
      {"", "t=2000", 2000, false, false},
      {"", "sound=none&t=1:00", 4206, false, true},
      {"loop", "", 0, true, false},
      {"loop=0", "", 0, false, false},
      {"loop=no", "", 0, false, false},
      {"loop=False", "", 0, false, false},
      {"", "loop=yes", 0, true, false},
      {"kiosk&sound=sb", "", 0, false, true},
      {"autoplay&captions", "", 0, false, false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto options = host::ParsePageOptions(c.query, error, c.fragment);
    ASSERT_TRUE(options) << c.query << " #" << c.fragment << ": " << error;
    EXPECT_EQ(options->start, c.start) << c.query << " #" << c.fragment;
    EXPECT_EQ(options->loop, c.loop) << c.query << " #" << c.fragment;
    EXPECT_EQ(options->answers.has_value(), c.answered) << c.query << " #" << c.fragment;
  }
}

TEST(WebPageOptions, LookChoosesTheLookAsTheWindowsOption) {
  std::string error;
  // An empty query is valid and gives the same look as look=auto.
  EXPECT_EQ(host::ParsePageOptions("", error)->look, host::Look::kAuto);
  EXPECT_EQ(host::ParsePageOptions("sound=none&look=vga", error)->look, host::Look::kVga);
  EXPECT_EQ(host::ParsePageOptions("look=sharp", error)->look, host::Look::kSharp);
  EXPECT_EQ(host::ParsePageOptions("look=auto", error)->look, host::Look::kAuto);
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

// The page's own lines break between words; a word longer than a row, where the row ends.
TEST(WebTextScreen, ThePagesLinesBreakBetweenWords) {
  host::TextScreen screen;
  const std::string line =
      "korvid: #t=\"nowhere\": expected a frame from 1 to 6739, a time from 0:00 to 1:36.15 "
      "(M:SS.ss, or seconds as 60s) or a chapter: titles, logo, plasma, grid, scroller, cloud, "
      "credits";
  screen.WriteWords(line + "\n");
  Lines rows;
  for (int r = 0; !screen.Row(r).empty(); ++r) rows.push_back(screen.Row(r));
  ASSERT_GE(rows.size(), 2u);
  std::string joined;
  for (size_t r = 0; r < rows.size(); ++r) {
    joined += (r == 0 ? "" : " ") + rows[r];
    // Each row as full as its words let it be: the next one's first word would not fit.
    if (r + 1 < rows.size()) {
      EXPECT_GT(rows[r].size() + 1 + rows[r + 1].find(' '), 80u) << rows[r];
    }
  }
  EXPECT_EQ(joined, line);
  // A row filled to its end by a word: the space after it is the break.
  screen.Clear();
  screen.WriteWords(std::string(80, 'a') + " b " + std::string(100, 'c'));
  EXPECT_EQ(screen.Row(0), std::string(80, 'a'));
  // A word longer than a row goes on where it is, and breaks where the row ends.
  EXPECT_EQ(screen.Row(1), "b " + std::string(78, 'c'));
  EXPECT_EQ(screen.Row(2), std::string(22, 'c'));
}

TEST(WebTextScreen, DrawsTheRomFontTwiceAsTallInGrey) {
  host::TextScreen screen;
  screen.Write("A");
  std::vector<uint8_t> rgba(host::TextScreen::kWidth * host::TextScreen::kHeight * 4);
  screen.Render(rgba.data(), true);
  for (int y = 0; y < 16; ++y) {
    // Each character has 8 bytes in the font, one per line, and y / 2 uses each byte for two
    // screen lines: y = 4 and y = 5 both read byte 2 of the letter.
    const uint8_t bits = pc::kRomFont['A' * 8 + y / 2];
    for (int x = 0; x < 8; ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * host::TextScreen::kWidth + x) * 4];
      // The highest bit is the leftmost pixel. Unlit pixels are black but still opaque, hence the
      // alpha check for both levels.
      const uint8_t level = (bits & (0x80 >> x)) != 0 ? 0xAA : 0;
      EXPECT_EQ(p[0], level) << x << "," << y;
      EXPECT_EQ(p[2], level) << x << "," << y;
      EXPECT_EQ(p[3], 0xFF);
    }
  }
}

// A drag's pictures: the first frame and every 64th, the nearest within reach (the earlier of two
// as near), one round's clock at a time.
TEST(WebPreviewPictures, GiveTheNearestKeptFrameOfTheRound) {
  host::PreviewPictures previews;
  previews.SetClock(100);
  pc::Vga::Picture picture{};
  uint8_t dac[768] = {};
  for (uint64_t frame : {64u, 128u, 256u}) {
    EXPECT_TRUE(previews.Wants(frame));
    picture[0] = static_cast<uint8_t>(frame / 64);
    dac[3 * picture[0]] = static_cast<uint8_t>(frame);
    previews.Keep(frame, picture, dac);
    EXPECT_FALSE(previews.Wants(frame));
  }
  EXPECT_FALSE(previews.Wants(65));
  EXPECT_FALSE(previews.Wants(0));
  EXPECT_TRUE(previews.Wants(1));  // the first frame, for the first 32
  struct Case {
    uint64_t frame;
    std::optional<uint64_t> nearest;
  };
  for (const Case& c :
       {Case{1, std::nullopt}, Case{32, 64}, Case{96, 64}, Case{97, 128}, Case{160, 128},
        Case{161, std::nullopt}, Case{224, 256}, Case{300, std::nullopt}, Case{288, 256}}) {
    EXPECT_EQ(previews.Nearest(c.frame, 32), c.nearest) << c.frame;
  }
  // The picture in its own palette, as the canvas takes it: bytes R, G, B, A.
  std::vector<uint32_t> rgba(pc::Vga::kPictureSize);
  previews.Rgba(128, rgba.data());
  EXPECT_EQ(rgba[0], 0xFF000000u | 128u);
  EXPECT_EQ(rgba[1], 0xFF000000u);
  previews.SetClock(100);
  EXPECT_EQ(previews.Nearest(128, 0), 128u);
  previews.SetClock(101);  // another round: another dot cloud
  EXPECT_EQ(previews.Nearest(128, 32), std::nullopt);
}

}  // namespace
