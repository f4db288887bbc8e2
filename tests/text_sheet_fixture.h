#pragma once

// A stand-in korvid.exe for the text parts' unit tests: some program bytes, then a glyph sheet
// region of GlyphSheetBytes and a logo region of LogoBytes. Cell c of the sheet is ink of
// colour 16 + c mod 6 in its rows 0 to 13 and background in rows 14 and 15, as in the real
// sheet; the sheet's palette gives colour i the 8-bit values (4i, 4i + 1, 4i + 2) mod 256.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "pc/machine.h"
#include "vga/pcx.h"

namespace test {

inline uint8_t FixtureInk(int cell) { return static_cast<uint8_t>(16 + cell % 6); }

inline uint8_t FixturePaletteByte(int index) { return static_cast<uint8_t>(index * 4 + index % 3); }

inline std::vector<uint8_t> FixtureSheetRegion() {
  std::vector<uint8_t> region(128, 0);
  region[0] = 0x0A;
  region[1] = 5;
  region[2] = 1;
  region[3] = 8;
  for (int y = 0; y < 32; ++y) {
    for (int c = 0; c < 20; ++c) {
      region.push_back(0xC0 | 16);
      region.push_back((y % 16) < 14 ? FixtureInk((y / 16) * 20 + c) : 0);
    }
  }
  region.resize(GlyphSheetBytes - 769, 0);
  region.push_back(0x0C);
  for (int i = 0; i < 768; ++i) region.push_back(FixturePaletteByte(i));
  return region;
}

// A folder holding the stand-in korvid.exe, removed with the fixture.
class TextSheetFolder {
 public:
  TextSheetFolder() {
    static int count = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("korvid-text-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    std::filesystem::create_directories(dir_);
    std::vector<uint8_t> file(3000, 0x90);
    const auto sheet = FixtureSheetRegion();
    file.insert(file.end(), sheet.begin(), sheet.end());
    file.resize(file.size() + LogoBytes, 0x55);
    std::ofstream out(dir_ / "korvid.exe", std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
  }
  ~TextSheetFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TextSheetFolder(const TextSheetFolder&) = delete;
  TextSheetFolder& operator=(const TextSheetFolder&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// A machine whose host puts a space into the keyboard buffer during one frame's retrace.
class KeyAtFrameHost : public pc::Host {
 public:
  uint64_t keyFrame = 0;  // 0: no key
  void Retrace(pc::Machine& machine) override {
    if (machine.Frame() == keyFrame) machine.keyboard.Push({0x39, ' '});
  }
  pc::TimeOfDay Now(const pc::Machine& /*machine*/) override { return {}; }
};

struct TextPartMachine {
  TextPartMachine() : machine(host, in, out) {
    machine.files.SetDirectory(folder.Dir());
    pc::InstallMachine(&machine);
  }
  ~TextPartMachine() { pc::InstallMachine(nullptr); }

  uint8_t Plane(int plane, int offset) {
    return machine.vga.PlaneData(plane)[static_cast<size_t>(offset)];
  }

  TextSheetFolder folder;
  KeyAtFrameHost host;
  std::istringstream in;
  std::ostringstream out;
  pc::Machine machine;
};

}  // namespace test

namespace test {

// The glyph sheet's palette in 6-bit form, as the loader takes it from the sheet region of the
// korvid.exe at `exe`: the region's last 768 bytes, shifted right by 2.
inline std::vector<uint8_t> SheetPaletteOf(const std::vector<uint8_t>& exe) {
  const size_t regionEnd = exe.size() - LogoBytes;
  std::vector<uint8_t> palette(exe.begin() + static_cast<std::ptrdiff_t>(regionEnd - 768),
                               exe.begin() + static_cast<std::ptrdiff_t>(regionEnd));
  for (uint8_t& v : palette) v = static_cast<uint8_t>(v >> 2);
  return palette;
}

// A dump's plane p at offset.
inline uint8_t DumpPlane(const std::vector<uint8_t>& dump, int plane, int offset) {
  return dump[static_cast<size_t>(plane * 65536 + offset)];
}

}  // namespace test
