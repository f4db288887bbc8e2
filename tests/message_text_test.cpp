// Names and values in a message line: one line, nothing a terminal takes for a command, and a
// bounded part of a long name.

#include <gtest/gtest.h>

#include <string>

#include "host/files/standard_streams.h"

namespace {

TEST(MessageText, PrintableKeepsCharactersAndEscapesControlsAndStrayBytes) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"out/show.mp4", "out/show.mp4"},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {"\x1b]0;pwn\a", "\\x1b]0;pwn\\x07"},
      {std::string("\0\x7f", 2), "\\x00\\x7f"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5"},
      // C1 controls (CSI is U+009B, and 9B alone in an 8-bit terminal), stray and cut sequences,
      // overlong forms and surrogates.
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},
      {"\x9b"
       "2J",
       "\\x9b2J"},
      {"\xc3", "\\xc3"},
      {"\xe2\x82", "\\xe2\\x82"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::Printable(c.text), c.shown) << c.shown;
}

TEST(MessageText, AShownNameIsCutBetweenCharactersAfterItsLongestPart) {
  EXPECT_EQ(host::ShownName("short.csv"), "short.csv");
  EXPECT_EQ(host::ShownName(std::string(80, 'n')), std::string(80, 'n'));
  EXPECT_EQ(host::ShownName(std::string(100000, 'n')), std::string(80, 'n') + "...");
  EXPECT_EQ(host::ShownName("abc\xc3\xa9", 4), "abc...");
  EXPECT_EQ(host::ShownName("\x1b\x1b\x1b", 2), "\\x1b\\x1b...");
}

}  // namespace
