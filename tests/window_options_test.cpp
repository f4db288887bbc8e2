// korvid's command line: what each option means, and every mistake refused before anything runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/files/show_folder.h"
#include "host/player/chapters.h"
#include "host/window/options.h"

namespace {

// Calls the parser the way main would. The strings are taken by value because argv needs writable
// characters, and this copy keeps them alive until the parser returns. An empty result means the
// line was refused, and error then holds the reason.
std::optional<host::WindowOptions> Parse(std::vector<std::string> args, std::string& error) {
  static char name[] = "korvid";
  std::vector<char*> argv{name};
  for (auto& a : args) argv.push_back(a.data());
  // argv ends in a null pointer that argc does not count: for {"--look=sharp"} the vector holds
  // three entries, argc is 2 and argv[2] is null.
  argv.push_back(nullptr);
  return host::ParseWindowOptions(static_cast<int>(argv.size() - 1), argv.data(), error);
}

TEST(WindowOptions, NoOptionsLeaveTheQuestionsToTheTerminal) {
  std::string error;
  const auto o = Parse({}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_FALSE(o->sound);
  EXPECT_FALSE(o->fullScreen);
  EXPECT_FALSE(o->help || o->version);
  // A width of 0 stands for no --window given.
  EXPECT_EQ(o->windowWidth, 0);
  EXPECT_EQ(o->scaling, host::Scaling::kSharp);
  EXPECT_FALSE(o->showDir);
}

TEST(WindowOptions, SoundAnswersTheQuestionsAsTheyWouldBeTyped) {
  struct Case {
    const char* value;
    const char* typed;
  };
  // The first typed line is the device, the second the mixing rate. "none" has no second line, a
  // device without a rate gets 22050, and 4000 and 25000 are the accepted ends of the range, whose
  // outer neighbours 3999 and 25001 are refused further down.
  for (const Case c : {Case{"none", "0\n"}, Case{"speaker", "1\n22050\n"}, Case{"sb", "2\n22050\n"},
                       Case{"sb:16000", "2\n16000\n"}, Case{"speaker:4000", "1\n4000\n"},
                       Case{"sb:25000", "2\n25000\n"}}) {
    std::string error;
    const auto o = Parse({"--sound", c.value}, error);
    // Stops here on a failure, since the next line dereferences both o and its sound.
    ASSERT_TRUE(o && o->sound) << c.value << ": " << error;
    EXPECT_EQ(host::TypedAnswers(*o->sound), c.typed) << c.value;
  }
}

TEST(WindowOptions, EveryOptionInAnyOrder) {
  std::string error;
  // Mixes the two spellings, "--name=value" and "--name value", so both must work side by side in
  // one line.
  const auto o = Parse({"--scale=integer", "--dir", "/tmp", "--window", "800x600", "--fullscreen",
                        "--sound=sb:11025", "--look", "vga"},
                       error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->scaling, host::Scaling::kInteger);
  EXPECT_EQ(o->look, host::Look::kVga);
  EXPECT_EQ(Parse({"--look=sharp"}, error)->look, host::Look::kSharp);
  EXPECT_EQ(Parse({}, error)->look, host::Look::kAuto);
  EXPECT_EQ(o->showDir, "/tmp");
  EXPECT_EQ(o->windowWidth, 800);
  EXPECT_EQ(o->windowHeight, 600);
  EXPECT_TRUE(o->fullScreen);
  EXPECT_EQ(host::TypedAnswers(*o->sound), "2\n11025\n");
  ASSERT_TRUE(Parse({"--help"}, error)->help);
  ASSERT_TRUE(Parse({"--version"}, error)->version);
}

TEST(WindowOptions, AStartIsAPlaceAndItsKeysAreTheCaptureProgramsKeys) {
  std::string error;
  // 1:00 is a time, not a frame: at 125875/1796 frames a second, 60 s come to 4205.18 frames, and
  // the start is the next whole one, 4206. The keys stand on both sides of --start to show that
  // they gather in one list.
  const auto o = Parse({"--key", "1391", "--start", "1:00", "--key=1460:up"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->start, 4206u);
  EXPECT_EQ(host::KeyList(o->keys), "1391,1460:up");
  EXPECT_EQ(Parse({"--start", "plasma"}, error)->start, 1339u);
  // 0 means that no start was asked. It cannot be mistaken for a given one, because "--start 0" is
  // refused.
  EXPECT_EQ(Parse({}, error)->start, 0u);
}

TEST(WindowOptions, MistakesAreRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  // Each text need only occur somewhere in the message. The cut counts the characters of the whole
  // argument quoted: 80 nines are kept of a value, but only 78 x's of an option's name, as its two
  // dashes count too. The --help, --version and --chapters rows show that these options do not end
  // the parsing early.
  const std::vector<Case> cases = {
      {{"--sound", "sb:3999"}, "4000 to 25000"},
      {{"--sound", "sb:25001"}, "4000 to 25000"},
      {{"--sound", "speaker:fast"}, "4000 to 25000"},
      {{"--sound", "sb:"}, "--sound \"sb:\": the mixing rate"},  // the value as given
      {{"--sound", "none:8000"}, "not none"},
      {{"--sound", "adlib"}, "not none"},
      {{"--sound"}, "needs a value"},
      {{"--window", "800"}, "--window \"800\": not WIDTHxHEIGHT"},
      {{"--window", "100x80"}, "WIDTHxHEIGHT"},
      {{"--window", "800x-600"}, "WIDTHxHEIGHT"},
      {{"--scale", "smooth"}, "--scale \"smooth\": not sharp or integer"},
      {{"--scale", ""}, "--scale \"\": not sharp or integer"},
      {{"--look", "crt"}, "--look \"crt\": not auto, sharp or vga"},
      {{"--full"}, "unknown option --full"},  // a beginning of a name is not the name
      {{"--sou", "none"}, "unknown option --sou"},
      {{"--fullscreen=yes"}, "takes no value"},
      {{"--help", "-x"}, "unknown option -x"},
      {{"show"}, "unexpected argument \"show\""},
      {{"--dir"}, "needs a value"},
      // A value that cannot be used is refused whatever else is asked.
      {{"--start", "bogus"}, "--start \"bogus\": " + host::ShowPlaceExpected()},
      {{"--start", "0"}, "--start \"0\": expected a frame"},
      {{"--help", "--start", "bogus"}, "--start \"bogus\""},
      {{"--chapters", "--start", "bogus"}, "--start \"bogus\""},
      {{"--version", "--sound", "bogus"}, "--sound \"bogus\""},
      // Values and names escaped, and cut after about 80 characters.
      {{"--start", "logo\n"}, "--start \"logo\\x0a\""},
      {{"--start", "\x1b]0;pwn\a"}, "--start \"\\x1b]0;pwn\\x07\""},
      {{"--start", std::string(100000, '9')}, "--start \"" + std::string(80, '9') + "...\": "},
      {{"--\x1b[2J"}, "unknown option --\\x1b[2J"},
      {{"--" + std::string(100000, 'x')}, "unknown option --" + std::string(78, 'x') + "..."},
      {{"-\x1b"}, "unknown option -\\x1b"},
      {{"--fullscreen=\x1b[2J"}, "option --fullscreen takes no value"},
      {{"show\x1b[2J"}, "unexpected argument \"show\\x1b[2J\""},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so a message left by the one before cannot satisfy the search.
    std::string error;
    // Only 20 characters label a failure, as some arguments are 100,000 long.
    EXPECT_FALSE(Parse(c.args, error)) << c.args[0].substr(0, 20);
    EXPECT_NE(error.find(c.said), std::string::npos) << c.args[0].substr(0, 20) << ": " << error;
    // One line, of printable characters, quoting at most part of a line of what was given.
    EXPECT_TRUE(std::all_of(error.begin(), error.end(), [](char ch) {
      // Newline (10) and escape (27) fail the lower bound; bytes above 126 fail whether char is
      // signed or not.
      return ch >= 32 && ch < 127;
    })) << error;
    EXPECT_LT(error.size(), 250u) << error.substr(0, 250);
  }
}

// The show's folder that is not there is named escaped and cut, as any value.
TEST(WindowOptions, AMissingShowFolderIsNamedEscapedAndCut) {
  struct Case {
    std::string dir;
    std::string said;
  };
  // The second case leaves the system's reason open, since a name this long may fail for its
  // length rather than for being missing. Its slash counts towards the 80 characters kept, hence
  // 79 d's.
  const Case cases[] = {
      {"/x\x1b[2J", "--dir \"/x\\x1b[2J\": No such file or directory"},
      {"/" + std::string(100000, 'd'), "--dir \"/" + std::string(79, 'd') + "...\": "},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(host::ChooseShowFolder(c.dir, error));
    // rfind from position 0 can match only at the beginning, so this asks that the message start
    // with the text.
    EXPECT_EQ(error.rfind(c.said, 0), 0u) << error.substr(0, 200);
    EXPECT_LT(error.size(), 200u);
  }
}

TEST(WindowOptions, TheUsageNamesEveryOptionAndTheProgramAsStarted) {
  const std::string usage = host::WindowUsage("korvid");
  EXPECT_EQ(usage.rfind("Usage: korvid [OPTION]...\n", 0), 0u);
  for (const char* option : {"--sound", "--fullscreen", "--window", "--scale", "--look", "--dir",
                             "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
