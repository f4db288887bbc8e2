#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/console.h"

namespace {

struct Typed {
  const char* name;
  std::string input;
  std::vector<std::string> lines;  // what ReadLine gives until it reports the end
};

void PrintTo(const Typed& typed, std::ostream* os) { *os << typed.name; }

class ConsoleLines : public ::testing::TestWithParam<Typed> {};

TEST_P(ConsoleLines, EndAtReturnLineFeedBothTheEndOfTheInputOrTheLineLength) {
  std::istringstream in(GetParam().input);
  std::ostringstream out;
  pc::Console console(in, out);
  std::vector<std::string> lines;
  std::string line;
  while (console.ReadLine(line)) {
    lines.push_back(line);
    ASSERT_LT(lines.size(), 100u);
  }
  EXPECT_EQ(lines, GetParam().lines);
}

// A run made again (a jump of the player) reads what the first read, and gets the same lines.
TEST_P(ConsoleLines, WhatWasReadGivesTheSameLinesAgain) {
  std::istringstream in(GetParam().input);
  std::ostringstream out;
  pc::Console console(in, out);
  std::string line;
  for (size_t i = 0; i < GetParam().lines.size(); ++i) ASSERT_TRUE(console.ReadLine(line));
  std::istringstream again(console.Consumed());
  pc::Console replay(again, out);
  std::vector<std::string> lines;
  while (replay.ReadLine(line)) {
    lines.push_back(line);
    ASSERT_LT(lines.size(), 100u);
  }
  EXPECT_EQ(lines, GetParam().lines);
}

const std::string k255(255, 'a');

INSTANTIATE_TEST_SUITE_P(
    Input, ConsoleLines,
    ::testing::Values(Typed{"LineFeeds", "a\nb\n", {"a", "b"}},
                      Typed{"Returns", "a\rb\r", {"a", "b"}},
                      Typed{"ReturnLineFeedIsOneEnd", "a\r\nb\r\n", {"a", "b"}},
                      Typed{"LineFeedReturnIsTwo", "a\n\rb", {"a", "", "b"}},
                      Typed{"EmptyLines", "\r\r\n\n", {"", "", ""}},
                      Typed{"LastLineWithoutEnd", "a\nbc", {"a", "bc"}}, Typed{"Nothing", "", {}},
                      Typed{"LongLineGoesOnAsTheNext", k255 + "bb\n", {k255, "bb"}},
                      Typed{"EndlessLineInBoundedPieces",
                            std::string(600, 'a'),
                            {k255, k255, std::string(90, 'a')}},
                      Typed{
                          "NulsAreCharacters", std::string("a\0b\n", 4), {std::string("a\0b", 3)}}),
    [](const ::testing::TestParamInfo<Typed>& param) { return param.param.name; });

TEST(Console, AReturnAtTheEndOfWhatHasArrivedGivesItsLineAtOnce) {
  // Nothing is read past the return until the next line is asked for: an answer typed with
  // Enter is taken before the next key.
  std::stringstream in("2\r");
  std::ostringstream out;
  pc::Console console(in, out);
  std::string line;
  ASSERT_TRUE(console.ReadLine(line));
  EXPECT_EQ(line, "2");
  EXPECT_FALSE(in.eof());
}

}  // namespace
