/*
 * Exercises the DOS-style file calls against a real temporary folder, where a failed call prints a
 * run-time error and ends the program by throwing ProgramExit. Run turns that exception into an
 * exit code, so a test can check code and message together. SetUp must point the machine's file
 * system at the folder before any call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "pc/dos.h"
#include "pc/program_exit.h"
#include "tests/support/capture_run.h"
#include "tests/support/test_machine.h"

namespace {

class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::MakeRunFolder();
    m.machine.files.SetDirectory(dir);
    // The unnamed stream closes at the end of this statement, so the ten bytes are written out
    // before a test opens the file.
    std::ofstream(dir / "ten.bin", std::ios::binary) << "0123456789";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs a piece of program and gives the exit code it ended with (0 if it returned).
  int Run(void (*program)()) {
    try {
      program();
    } catch (const pc::ProgramExit& exit) {
      return exit.code;
    }
    return 0;
  }

  std::filesystem::path dir;
  test::TestMachine m;
};

// Global because Run takes a plain function pointer, and a lambda with captures does not convert
// to one.
pc::DosFile file;

TEST_F(DosFiles, OpenOfAMissingFileStopsWithErrorTwoAndTheRunTimeMessage) {
  EXPECT_EQ(Run([] { pc::FileOpen(file, "missing.exe"); }), 2);
  EXPECT_TRUE(std::regex_match(m.out.str(),
                               std::regex("Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
      << m.out.str();
}

TEST_F(DosFiles, TheSameFailureNamesTheSameLocation) {
  std::vector<std::string> messages;
  for (int i = 0; i < 2; ++i) {
    // Emptied first so that each entry holds one message, not the two joined.
    m.out.str("");
    Run([] { pc::FileOpen(file, "missing.exe"); });
    messages.push_back(m.out.str());
  }
  EXPECT_EQ(messages[0], messages[1]);
}

TEST_F(DosFiles, ADirectoryCannotBeOpenedAsAFile) {
  std::filesystem::create_directory(dir / "sub");
  EXPECT_EQ(Run([] { pc::FileOpen(file, "sub"); }), 5);
}

TEST_F(DosFiles, ReadsSizeSeekAndBlocks) {
  EXPECT_EQ(Run([] {
              pc::FileOpen(file, "ten.bin");
              EXPECT_EQ(pc::FileSize(file), 10u);
              pc::FileSeek(file, 6);
              char four[4];
              pc::BlockRead(file, four, 4);
              EXPECT_EQ(std::string(four, 4), "6789");
              // Reading past the end with a count is no error.
              char more[8];
              // 99 is there to be overwritten: the position is already 10, the end, so the count
              // must come back as 0.
              uint32_t read = 99;
              pc::BlockRead(file, more, 8, read);
              EXPECT_EQ(read, 0u);
              pc::FileClose(file);
            }),
            0);
  EXPECT_EQ(m.out.str(), "");
}

TEST_F(DosFiles, AShortReadWithoutCountStopsWithErrorOneHundred) {
  EXPECT_EQ(Run([] {
              pc::FileOpen(file, "ten.bin");
              // Six bytes remain after position 4, two fewer than the read asks for.
              pc::FileSeek(file, 4);
              char eight[8];
              pc::BlockRead(file, eight, 8);
            }),
            100);
  EXPECT_NE(m.out.str().find("Runtime error 100 at "), std::string::npos);
  // The exit left the lambda before any close, and the file object outlives the test.
  pc::FileClose(file);
}

TEST_F(DosFiles, FilesOfSixtyFourKilobytesAndMoreKeepTheirFullSize) {
  std::ofstream(dir / "big.bin", std::ios::binary) << std::string(70000, 'x');
  EXPECT_EQ(Run([] {
              pc::FileOpen(file, "big.bin");
              // Kept in 16 bits, 70000 would come out as 4464.
              EXPECT_EQ(pc::FileSize(file), 70000u);
              pc::FileClose(file);
            }),
            0);
}

}  // namespace
