// The show's code points one way: the driver's order of events (driver/driver.h) calls the
// effects; the effects share the driver's routines (routines/routines.h) and stand on vga/ and
// data/, which know nothing of the driver.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer {
  const char* folder;
  std::vector<std::string> neverIncluded;
};

TEST(Layers, NoPartOfTheShowIncludesWhatStandsAboveIt) {
  const std::vector<std::string> driver = {"driver/driver.h", "driver/sound_setup.h"};
  const std::vector<std::string> anyOfTheDriver = {"driver/"};
  for (const Layer& layer :
       {Layer{"textfx", driver}, Layer{"plasma", driver}, Layer{"dots", driver},
        Layer{"vga", anyOfTheDriver}, Layer{"data", anyOfTheDriver}}) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(KORVID_SOURCE_DIR) / layer.folder)) {
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        if (line.rfind("#include \"", 0) != 0) continue;
        for (const std::string& above : layer.neverIncluded) {
          EXPECT_EQ(line.find("\"" + above), std::string::npos)
              << entry.path().string() << ":" << number << ": " << line;
        }
      }
      ++files;
    }
    EXPECT_GT(files, 0) << layer.folder << " holds no files";
  }
}

}  // namespace
