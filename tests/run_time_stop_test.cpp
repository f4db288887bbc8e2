// What the programs tell the user, beside the run-time's own line, when the run-time error stop
// ends the show: the file or the input, and what is wrong with it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "driver/driver.h"
#include "host/files/long_options.h"
#include "host/files/run_time_stop.h"
#include "host/window/failure_notice.h"
#include "tests/support/capture_run.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;

// One row of the table below: setUp fills an empty folder, typed becomes the program's whole
// input, and the run must then end with code and a line that begins with said.
struct Stop {
  const char* name;
  std::function<void(const fs::path&)> setUp;  // the show's folder
  std::string typed;
  int code;
  std::string said;  // what the line says after the folder
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// raw bytes.
void PrintTo(const Stop& s, std::ostream* os) { *os << s.name; }

class RunTimeStopLine : public ::testing::TestWithParam<Stop> {};

TEST_P(RunTimeStopLine, NamesTheFileOrTheAnswerAndWhatIsWrong) {
  const Stop& s = GetParam();
  const fs::path dir = test::MakeRunFolder() / "show";
  fs::create_directory(dir);
  s.setUp(dir);
  test::TestMachine m(s.typed);
  m.machine.files.SetDirectory(dir);
  EXPECT_EQ(pc::RunProgram(m.machine, KorvidMain), s.code) << m.out.str();
  // An assertion that ends the test here, since the lines below dereference runTimeStop.
  ASSERT_TRUE(m.machine.runTimeStop);
  EXPECT_EQ(m.machine.runTimeStop->code, s.code);
  const std::string line =
      host::DescribeRunTimeStop(*m.machine.runTimeStop, m.machine.console.LastLine());
  // A row about an answer stands as it is, for it has no path. Any other is joined to the folder
  // as if the whole sentence were a file name: "show" and "korvid.exe: a folder, not a file" give
  // "show/korvid.exe: a folder, not a file".
  const std::string expected =
      s.said.rfind("standard input", 0) == 0 ? s.said : (dir / s.said).string();
  // Only the beginning is compared, so a row may stop early, as the NUL row does at "is not".
  EXPECT_EQ(line.substr(0, expected.size()), expected) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

// The bad answers meet an empty folder yet expect 106, not 2: the answer is judged before the
// missing program is noticed. The NUL row gives its length, 3, because a string built from the
// bare literal would end at the first NUL and be empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunTimeStopLine,
    ::testing::Values(
        Stop{"NoProgramInTheFolder", [](const fs::path&) {}, "0\n", 2,
             "korvid.exe: no such file; the show's folder (--dir) must hold it"},
        Stop{"AnEmptyProgram", [](const fs::path& d) { std::ofstream(d / "korvid.exe"); }, "0\n",
             100, "korvid.exe: too short (0 bytes) to hold the show's pictures"},
        Stop{"AFolderInItsPlace", [](const fs::path& d) { fs::create_directory(d / "korvid.exe"); },
             "0\n", 5, "korvid.exe: a folder, not a file"},
        Stop{"AnAnswerThatIsNoNumber", [](const fs::path&) {}, "  two\n", 106,
             "standard input: the answer \"  two\" is not a whole number"},
        Stop{"NulsAreShownAsTheyAre", [](const fs::path&) {}, std::string("\0\0\x01", 3), 106,
             "standard input: the answer \"\\x00\\x00\\x01\" is not"}),
    [](const ::testing::TestParamInfo<Stop>& param) { return std::string(param.param.name); });

TEST(RunTimeStopLine, AStopOfAnotherKindStillSaysWhich) {
  EXPECT_EQ(host::DescribeRunTimeStop({4, pc::FileFailure{"/s/korvid.exe", EMFILE}}, ""),
            "/s/korvid.exe: cannot be read: Too many open files");
  EXPECT_EQ(host::DescribeRunTimeStop({42, std::nullopt}, ""),
            "the show stopped with run-time error 42");
}

// The limit counts the value's own characters: five of five stay whole, a longer value is cut to
// five and the dots come on top.
TEST(Quoted, GivesTheValueAsGivenInOneLineOfBoundedLength) {
  EXPECT_EQ(host::Quoted("sb:"), "\"sb:\"");
  EXPECT_EQ(host::Quoted(""), "\"\"");
  EXPECT_EQ(host::Quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(host::Quoted("line\nnext\t\xff"), "\"line\\x0anext\\x09\\xff\"");
  EXPECT_EQ(host::Quoted(std::string(100000, 'x'), 5), "\"xxxxx...\"");
  EXPECT_EQ(host::Quoted(std::string(5, 'x'), 5), "\"xxxxx\"");
}

TEST(FailureNotice, AMessageBoxOnlyWhereNoTerminalShowsTheLineAndADisplayCanShowTheBox) {
  struct Case {
    bool input, output, display, box;
  };
  // The first and last rows differ only in the display, so it alone decides there; one terminal at
  // either end is enough to rule the box out.
  for (const Case c : {Case{false, false, true, true},  // from the desktop's menu
                       Case{true, true, true, false},   // in a terminal
                       Case{false, true, true, false},  // answers piped in, seen in a terminal
                       Case{true, false, true, false},  // output to a file, typed in a terminal
                       Case{false, false, false, false}}) {  // no display for a box
    // A failure prints the three flags as digits, 011 for the piped answers.
    EXPECT_EQ(host::WantsMessageBox(c.input, c.output, c.display), c.box)
        << c.input << c.output << c.display;
  }
}

}  // namespace
