// An output taken only where its name is free (F12's pictures): whatever stands at the name is
// left as it is, and a file that comes to the name while the output is written is not replaced.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "host/files/output_file.h"
#include "tests/support/capture_run.h"

namespace {

namespace fs = std::filesystem;

fs::path FreshFolder() {
  // mkdtemp writes the chosen name over the six X's, so this must be a writable array.
  char made[] = "/tmp/korvid-output-XXXXXX";
  EXPECT_NE(mkdtemp(made), nullptr);
  return made;
}

// Counts names without following links, so a link to nothing is one entry.
size_t EntryCount(const fs::path& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

TEST(OutputFileNew, WhateverHasTheNameIsLeftAsItIs) {
  struct Case {
    const char* what;
    // Puts something at the name under test; folder is there for a link's target.
    std::function<void(const fs::path& at, const fs::path& folder)> plant;
  };
  const Case cases[] = {
      {"a file", [](const fs::path& at, const fs::path&) { std::ofstream(at) << "mine"; }},
      {"a link to a file",
       [](const fs::path& at, const fs::path& folder) {
         std::ofstream(folder / "target") << "mine";
         fs::create_symlink(folder / "target", at);
       }},
      {"a link to nothing",
       [](const fs::path& at, const fs::path& folder) { fs::create_symlink(folder / "none", at); }},
      {"a FIFO",
       [](const fs::path& at, const fs::path&) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = FreshFolder();
    const fs::path at = folder / "out.png";
    c.plant(at, folder);
    // Taken after planting, so a temporary left by Create would be one entry more.
    const size_t before = EntryCount(folder);
    host::OutputFile file;
    std::string error;
    EXPECT_FALSE(file.Create(at.string(), error, -1, host::OutputFile::Name::kNew));
    EXPECT_EQ(error, at.string() + ": " + std::strerror(EEXIST));
    EXPECT_EQ(EntryCount(folder), before) << "a temporary made";
    // A file here would mean that Create had written through the dangling link.
    EXPECT_FALSE(fs::exists(folder / "none"));
    // Follows links, so it covers the plain file and the link to one, both holding the 4 bytes of
    // "mine". The FIFO is passed over, since opening it to read would wait for a writer.
    if (fs::is_regular_file(at)) {
      EXPECT_EQ(test::ReadFileBytes(at).size(), 4u) << "written through";
    }
    fs::remove_all(folder);
  }
}

TEST(OutputFileNew, AFileThatComesMeanwhileIsNotReplaced) {
  const fs::path folder = FreshFolder();
  const fs::path at = folder / "out.png";
  host::OutputFile file;
  std::string error;
  // The name is free at this point, so Create succeeds; the clash arises later and must be caught
  // by Commit.
  ASSERT_TRUE(file.Create(at.string(), error, -1, host::OutputFile::Name::kNew)) << error;
  ASSERT_EQ(std::fputs("ours", file.Stream()), 1);
  std::ofstream(at) << "theirs";
  EXPECT_FALSE(file.Commit(error));
  EXPECT_EQ(error, at.string() + ": " + std::strerror(EEXIST));
  EXPECT_EQ(test::ReadFileBytes(at), std::vector<uint8_t>({'t', 'h', 'e', 'i', 'r', 's'}));
  EXPECT_EQ(EntryCount(folder), 1u) << "the temporary left behind";

  // Free, it is named, made as any new file is.
  const fs::path free = folder / "free.png";
  // The same object is used again, so a failed Commit must leave it ready for another Create.
  ASSERT_TRUE(file.Create(free.string(), error, -1, host::OutputFile::Name::kNew)) << error;
  ASSERT_EQ(std::fputs("ours", file.Stream()), 1);
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(test::ReadFileBytes(free), std::vector<uint8_t>({'o', 'u', 'r', 's'}));
  // The mask can be read only by setting it, so it is put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat status {};
  ASSERT_EQ(stat(free.c_str(), &status), 0);
  // A mask of 022 gives 0644. The owner keeps read and write whatever the mask: 0777 would still
  // give 0600.
  EXPECT_EQ(status.st_mode & 0777, (0666 & ~mask) | 0600);
  EXPECT_EQ(EntryCount(folder), 2u);
  fs::remove_all(folder);
}

}  // namespace
