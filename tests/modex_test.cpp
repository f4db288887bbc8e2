/*
 * Calls the mode X functions for drawing and for setting registers, and checks what they leave in
 * an emulated VGA. The functions take no machine as an argument, yet act on the fixture's test
 * machine, which exists before SetUp switches it to mode X for each test. Results are read
 * straight from the planes and registers, not through the functions under test. Several tests also
 * pin down side effects, such as the plane mask left behind or the order of port writes.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "pc/dos.h"
#include "tests/support/test_machine.h"
#include "vga/modex.h"

namespace {

class ModeX : public ::testing::Test {
 protected:
  void SetUp() override { SetModeX(); }

  // Columns of memory row `row` holding colour, read straight from the planes.
  std::set<int> ColumnsOfColour(int row, uint8_t colour) {
    std::set<int> columns;
    for (int x = 0; x < 320; ++x) {
      // Four neighbouring pixels share an offset, one in each plane. Column 6 of row 7 is in plane
      // 2 at 7 * 80 + 1 = 561.
      if (m.Plane(x % 4, static_cast<uint16_t>(row * 80 + x / 4)) == colour) columns.insert(x);
    }
    return columns;
  }

  // Searches all four planes to their ends, so it also finds pixels drawn outside the row that
  // ColumnsOfColour looks at.
  size_t PixelsOfColour(uint8_t colour) {
    size_t count = 0;
    for (int p = 0; p < 4; ++p) {
      for (const uint8_t b : m.vga().PlaneData(p)) count += b == colour;
    }
    return count;
  }

  // The end is not included, and equal ends give the empty set, as for the row case from 5 to 5.
  static std::set<int> Range(int from, int to) {
    std::set<int> columns;
    for (int x = from; x < to; ++x) columns.insert(x);
    return columns;
  }

  test::TestMachine m;
};

TEST_F(ModeX, SetModeXLeavesUnchainedTwoHundredRowsAndNoSplit) {
  EXPECT_EQ(m.vga().Sequencer(0x04), 0x06);
  EXPECT_EQ(m.vga().Sequencer(0x02), 0x0F);
  EXPECT_EQ(m.vga().Crtc(0x14), 0x00);
  EXPECT_NE(m.vga().Crtc(0x17) & 0x40, 0);
  EXPECT_EQ(m.vga().Crtc(0x09), 0x01);
  // 0x1FF lies below the last of the 400 scan lines, so the screen is never split.
  EXPECT_EQ(m.vga().LineCompare(), 0x1FF);
  EXPECT_EQ(m.vga().StartAddress(), 0);
  EXPECT_EQ(RowBytes, 80);
  EXPECT_EQ(m.events, (std::vector<std::string>{"mode 13"}));
}

struct RowCase {
  int16_t xLeft;
  int16_t xEnd;
  int firstColumn;
  int endColumn;
  // The plane mask after the call. Wide spans leave the planes before xEnd in its last group of
  // four: 17 % 4 = 1 gives 0x01, 7 % 4 = 3 gives 0x07, and a multiple of 4 gives 0. From 5 to 8
  // ends with plane 3 alone, 0x08, and an empty span keeps SetModeX's 0x0F.
  uint8_t maskLeft;
};

class FillRow : public ModeX, public ::testing::WithParamInterface<RowCase> {};

TEST_P(FillRow, FillsExactlyTheColumnsFromLeftToEnd) {
  const RowCase c = GetParam();
  FillRowX(7, c.xLeft, c.xEnd, 9);
  EXPECT_EQ(ColumnsOfColour(7, 9), Range(c.firstColumn, c.endColumn));
  // Together with the check above this proves that nothing was drawn in other rows.
  EXPECT_EQ(PixelsOfColour(9), static_cast<size_t>(c.endColumn - c.firstColumn));
  EXPECT_EQ(m.vga().Sequencer(0x02), c.maskLeft);
}

// The mask left behind is the right-edge mask for wide spans, a single plane for short ones.
INSTANTIATE_TEST_SUITE_P(Cases, FillRow,
                         ::testing::Values(RowCase{5, 5, 0, 0, 0x0F}, RowCase{5, 8, 5, 8, 0x08},
                                           RowCase{0, 4, 0, 4, 0x00}, RowCase{1, 5, 1, 5, 0x01},
                                           RowCase{3, 7, 3, 7, 0x07}, RowCase{6, 17, 6, 17, 0x01},
                                           RowCase{0, 320, 0, 320, 0x00}),
                         [](const auto& p) {
                           return "From" + std::to_string(p.param.xLeft) + "To" +
                                  std::to_string(p.param.xEnd);
                         });

TEST_F(ModeX, FillRunWrapsOntoTheNextRowAndCountZeroDrawsNothing) {
  FillRunX(318, 20, 5, 0, 320, 4);
  EXPECT_EQ(ColumnsOfColour(20, 4), (std::set<int>{318, 319}));
  EXPECT_EQ(ColumnsOfColour(21, 4), (std::set<int>{0, 1, 2}));
  EXPECT_EQ(PixelsOfColour(4), 5u);
  FillRunX(100, 30, 0, 0, 320, 6);
  EXPECT_EQ(PixelsOfColour(6), 0u);
}

TEST_F(ModeX, PutPixelPastTheRowEndRunsIntoTheNextRow) {
  // Columns aren't clipped: 320 is plane 0 at offset 80, the first pixel of row 1.
  PutPixelX(320, 0, 3);
  EXPECT_EQ(m.Plane(0, 80), 3);
  EXPECT_EQ(PixelsOfColour(3), 1u);
  EXPECT_EQ(m.vga().Sequencer(0x02), 0x01);
}

TEST_F(ModeX, SplitLineSpreadsItsBitsOverThreeRegisters) {
  // 400 is 0x190: the low byte 0x90 goes to register 0x18, bit 8 to bit 4 of register 0x07, and
  // bit 9, here 0, to bit 6 of register 0x09.
  SetSplitLine(400);
  EXPECT_EQ(m.vga().Crtc(0x18), 0x90);
  EXPECT_NE(m.vga().Crtc(0x07) & 0x10, 0);
  EXPECT_EQ(m.vga().Crtc(0x09) & 0x40, 0);
  EXPECT_EQ(m.vga().LineCompare(), 400);
  SetSplitLine(0x3FF);
  EXPECT_EQ(m.vga().Crtc(0x18), 0xFF);
  EXPECT_NE(m.vga().Crtc(0x07) & 0x10, 0);
  EXPECT_NE(m.vga().Crtc(0x09) & 0x40, 0);
  EXPECT_EQ(m.vga().Crtc(0x09) & 0x1F, 1);  // the scan lines per row are kept
  SetSplitLine(0xFC00 | 0x0012);            // bits 10 to 15 are ignored
  EXPECT_EQ(m.vga().LineCompare(), 0x12);
}

TEST_F(ModeX, StartAddressGoesOutHighByteFirst) {
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  // Set after SetUp, so the port writes of SetModeX aren't in the list.
  m.machine.onPortWrite = [&](uint16_t port, uint8_t value) { writes.emplace_back(port, value); };
  SetStartAddress(0x3E80);
  const std::vector<std::pair<uint16_t, uint8_t>> expected = {
      {0x3D4, 0x0C}, {0x3D5, 0x3E}, {0x3D4, 0x0D}, {0x3D5, 0x80}};
  EXPECT_EQ(writes, expected);
  EXPECT_EQ(m.vga().StartAddress(), 0x3E80);
}

TEST_F(ModeX, MaxScanLineZeroAlsoClearsLineCompareBitNineAndDoubleScan) {
  SetSplitLine(0x3FF);
  // Sets the double-scan bit first, so that the next call has something to clear.
  SetMaxScanLine(0x80 | 0x01);
  SetMaxScanLine(0);
  EXPECT_EQ(m.vga().Crtc(0x09), 0x00);
  // Bit 9 of the line compare lives in the register just zeroed, so 0x3FF falls to 0x1FF.
  EXPECT_EQ(m.vga().LineCompare(), 0x1FF);
}

TEST_F(ModeX, ClearVideoMemoryLeavesTheLastByteOfEveryPlane) {
  for (int p = 0; p < 4; ++p) {
    m.vga().PlaneData(p).fill(0x11);
    // A different value in each plane, so a byte that ended up in the wrong plane would show.
    m.vga().PlaneData(p)[0xFFFF] = static_cast<uint8_t>(0xA0 + p);
  }
  ClearVideoMemory();
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(m.Plane(p, 0xFFFF), 0xA0 + p);
    EXPECT_EQ(m.Plane(p, 0xFFFE), 0);
    EXPECT_EQ(m.Plane(p, 0), 0);
  }
  EXPECT_EQ(PixelsOfColour(0x11), 0u);
}

TEST_F(ModeX, WaitRetraceCalledDuringARetraceWaitsForTheNextOne) {
  m.machine.EnterRetrace();
  WaitRetrace();
  EXPECT_EQ(m.machine.Frame(), 1u);
  // The count must go up by exactly one for each further wait.
  WaitRetrace();
  EXPECT_EQ(m.machine.Frame(), 2u);
}

TEST_F(ModeX, LatchCopyMovesFourPlanesPerByteAndEndRestoresWriteModeZero) {
  for (int p = 0; p < 4; ++p) m.vga().PlaneData(p)[123] = static_cast<uint8_t>(0x31 + p);
  // Leaves only plane 0 open, so the copy reaches all four planes only if BeginLatchCopy opens
  // them itself.
  SetPlaneMask(0x01);
  BeginLatchCopy();
  // The read fills the VGA's four latches and must come before the write, which stores the latches
  // and ignores its own value 0xEE.
  pc::VideoPeek(123);
  pc::VideoPoke(5000, 0xEE);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(m.Plane(p, 5000), 0x31 + p);
  EndLatchCopy();
  EXPECT_EQ(m.vga().Graphics(0x05) & 3, 0);
  EXPECT_EQ(m.vga().Graphics(0x08), 0xFF);
  // An ordinary write stores its own value again, and in all four planes, so the mask is still
  // fully open after EndLatchCopy.
  pc::VideoPoke(6000, 0x42);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(m.Plane(p, 6000), 0x42);
}

}  // namespace
