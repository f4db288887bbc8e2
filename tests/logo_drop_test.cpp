#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/machine.h"
#include "pc/program_exit.h"
#include "routines/routines.h"
#include "tests/pcx_fixture.h"
#include "tests/support/capture_run.h"
#include "textfx/logo_drop.h"
#include "vga/modex.h"
#include "vga/palette.h"
#include "vga/pcx.h"

namespace {

// The start address of each of the 21 steps of the drop.
constexpr std::array<uint16_t, 21> kDropStarts = {15520, 14480, 13360, 12320, 11280, 10320, 9280,
                                                  8320,  7360,  6480,  5600,  4800,  4080,  3360,
                                                  2640,  2080,  1520,  1040,  640,   240,   0};

struct FrameRecord {
  uint16_t start;
  pc::Vga::Dac dac;
};

// Keeps what each frame shows, and lets a key arrive during one of them.
class RecordingHost : public pc::NullHost {
 public:
  void Retrace(pc::Machine& machine) override {
    frames.push_back({machine.vga.StartAddress(), machine.vga.DacData()});
    if (frames.size() == keyFrame) machine.keyboard.Push(pc::KeyStroke{0x39, ' '});
  }
  std::vector<FrameRecord> frames;
  size_t keyFrame = 0;
};

class LogoDrop : public ::testing::Test {
 protected:
  LogoDrop() : machine(host, in, out) {
    pc::InstallMachine(&machine);
    dir = test::MakeRunFolder();
    std::filesystem::remove(dir / "korvid.exe");
    machine.files.SetDirectory(dir);
  }
  ~LogoDrop() override {
    pc::InstallMachine(nullptr);
    std::filesystem::remove_all(dir);
  }

  // A program file with a stand-in glyph sheet and a logo whose row y has colour y mod 50 + 1.
  void WriteProgram() {
    std::vector<uint8_t> data;
    for (int y = 0; y < 200; ++y) {
      const auto row = test::PcxRuns(320, static_cast<uint8_t>(y % 50 + 1));
      data.insert(data.end(), row.begin(), row.end());
    }
    std::array<uint8_t, 768> palette{};
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 37 + 5);
    std::vector<uint8_t> file(70000, 0x90);
    file.resize(file.size() + GlyphSheetBytes, 0xC0);
    const auto logo = test::PcxFile(data, 200, palette, LogoBytes);
    file.insert(file.end(), logo.begin(), logo.end());
    std::ofstream(dir / "korvid.exe", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
  }

  int Run() {
    try {
      SetModeX();
      LogoDropPart();
    } catch (const pc::ProgramExit& exit) {
      return exit.code;
    }
    return 0;
  }

  static pc::Vga::Dac Level(bool fromWhite, int level) {
    pc::Vga::Dac dac{};
    for (size_t i = 0; i < dac.size(); ++i) {
      const int v = PaletteBuffer[i];
      dac[i] = static_cast<uint8_t>(fromWhite ? 63 - ((63 - v) * level >> 6) : v * level >> 6);
    }
    return dac;
  }

  RecordingHost host;
  std::istringstream in;
  std::ostringstream out;
  pc::Machine machine;
  std::filesystem::path dir;
};

TEST_F(LogoDrop, DropsInTwentyOneStepsHoldsThreeHundredOneFramesAndFadesToWhiteInOneTwentyEight) {
  WriteProgram();
  ASSERT_EQ(Run(), 0) << out.str();
  ASSERT_EQ(host.frames.size(), 450u);
  // Frame n shows what the part set in its frame n - 1: the blank page first.
  EXPECT_EQ(host.frames[0].start, 16000);
  for (size_t j = 0; j < kDropStarts.size(); ++j) {
    EXPECT_EQ(host.frames[j + 1].start, kDropStarts[j]) << "step " << j;
  }
  for (size_t n = 21; n < 450; ++n) ASSERT_EQ(host.frames[n].start, 0) << "frame " << n;
  EXPECT_EQ(LoopCounter, 200) << "the last step shows all 200 rows";

  // The picture's palette at full strength through the drop and the hold, then the fade from
  // level 63, two frames a level; its last upload is seen by the frame after the part.
  const auto full = Level(false, 64);
  for (size_t n = 0; n <= 322; ++n) ASSERT_EQ(host.frames[n].dac, full) << "frame " << n;
  for (size_t j = 0; j < 127; ++j) {
    ASSERT_EQ(host.frames[323 + j].dac, Level(true, 63 - static_cast<int>(j) / 2)) << "fade " << j;
  }
  pc::Vga::Dac white{};
  white.fill(63);
  EXPECT_EQ(machine.vga.DacData(), white);
  EXPECT_EQ(host.frames[447].dac, white);
  EXPECT_NE(host.frames[446].dac, white);
}

TEST_F(LogoDrop, DecodesIntoPageZeroWhileTheBlankPageOneIsShown) {
  WriteProgram();
  std::vector<uint16_t> startsWhileDrawing;
  machine.onPortWrite = [&](uint16_t port, uint8_t) {
    if (port == 0x3C5 && host.frames.empty() && machine.VideoMode() == 0x13) {
      startsWhileDrawing.push_back(machine.vga.StartAddress());
    }
  };
  ASSERT_EQ(Run(), 0);
  machine.onPortWrite = nullptr;
  ASSERT_FALSE(startsWhileDrawing.empty());
  // SetModeX's own plane mask write comes before the part's first start address.
  startsWhileDrawing.erase(startsWhileDrawing.begin(),
                           std::find(startsWhileDrawing.begin(), startsWhileDrawing.end(), 16000));
  for (const uint16_t start : startsWhileDrawing) ASSERT_EQ(start, 16000);
  for (int plane = 0; plane < 4; ++plane) {
    const auto& data = machine.vga.PlaneData(plane);
    for (int offset = 0; offset < 32000; ++offset) {
      const int row = offset / 80;
      ASSERT_EQ(data[offset], row < 200 ? row % 50 + 1 : 0) << "plane " << plane << " row " << row;
    }
  }
}

TEST_F(LogoDrop, KeysPressedBeforeAndDuringThePartAreLeftWaiting) {
  WriteProgram();
  machine.keyboard.Push(pc::KeyStroke{0x1C, '\r'});
  host.keyFrame = 100;
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(host.frames.size(), 450u);
  ASSERT_TRUE(machine.keyboard.Pop().has_value());
  ASSERT_TRUE(machine.keyboard.Pop().has_value());
  EXPECT_FALSE(machine.keyboard.KeyPressed());
}

TEST_F(LogoDrop, WithoutItsProgramFileTheShowStopsWithErrorTwo) {
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(out.str().rfind("Runtime error 002 at ", 0), 0u) << out.str();
  EXPECT_TRUE(host.frames.empty());
}

}  // namespace
