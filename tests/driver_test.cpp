/*
 * Runs the driver's small routines one at a time and reads their effect back from an emulated
 * machine: its frame count, its keyboard, the RomFont words or its list of events. The routines
 * take no machine argument, so each test sets up its TestMachine before the call.
 */
#include <gtest/gtest.h>

#include "driver/driver.h"
#include "pc/dos.h"
#include "pc/rom_font.h"
#include "routines/routines.h"
#include "tests/support/test_machine.h"

namespace {

TEST(WaitFrames, WaitsOneRetraceMoreThanItsCount) {
  for (const int count : {0, 1, 100, 200}) {
    // A fresh machine for each count starts at frame 0, so Frame() is the wait alone: count 0
    // still gives 1.
    test::TestMachine m;
    WaitFrames(static_cast<uint16_t>(count));
    EXPECT_EQ(m.machine.Frame(), static_cast<uint64_t>(count) + 1) << count;
  }
}

TEST(FlushKeys, ReturnsAtOnceOnAnEmptyBuffer) {
  test::TestMachine m;
  FlushKeys();
  EXPECT_FALSE(pc::KeyPressed());
  EXPECT_EQ(m.machine.Frame(), 0u);
}

TEST(FlushKeys, RemovesBothCodesOfAnExtendedKey) {
  test::TestMachine m;
  m.machine.keyboard.Push({0x48, 0});  // up
  m.machine.keyboard.Push({0x39, ' '});
  FlushKeys();
  EXPECT_FALSE(pc::KeyPressed());
  EXPECT_FALSE(pc::BiosKeystroke());
}

TEST(FlushKeys, RemovesTheSecondCodeOfAKeyHalfRead) {
  test::TestMachine m;
  m.machine.keyboard.Push({0x3B, 0});  // F1
  // The first read gives only the 0; the scan code 0x3B is still waiting, and the flush must drop
  // it too.
  EXPECT_EQ(pc::ReadKey(), 0);
  FlushKeys();
  EXPECT_FALSE(pc::KeyPressed());
}

TEST(GetRomFont, StoresSegmentThenOffsetOfTheBiosFont) {
  test::TestMachine m;
  GetRomFont();
  EXPECT_EQ(RomFont[0], 0xF000);
  EXPECT_EQ(RomFont[1], 0xFA6E);
  for (int r = 0; r < 8; ++r) {
    // Glyphs take 8 bytes each, so 'A' (65) starts 520 bytes in, at F000:FC76.
    EXPECT_EQ(pc::PeekByte(RomFont[0], static_cast<uint16_t>(RomFont[1] + 8 * 'A' + r)),
              pc::kRomFont[static_cast<size_t>(8 * 'A' + r)]);
  }
}

TEST(EndOfShow, SetsModeThirteenStopsTheMusicOnlyWithSoundThenTextMode) {
  {
    test::TestMachine m;
    SoundOn = true;
    EndOfShow();
    EXPECT_EQ(m.events, (std::vector<std::string>{"mode 13", "music stop", "mode 3"}));
  }
  {
    test::TestMachine m;
    SoundOn = false;
    EndOfShow();
    EXPECT_EQ(m.events, (std::vector<std::string>{"mode 13", "mode 3"}));
  }
}

}  // namespace
