#include <gtest/gtest.h>

#include "pc/vga.h"

namespace {

class VgaModel : public ::testing::Test {
 protected:
  void SetUp() override { vga.LoadMode13h(); }
  void Seq(uint8_t index, uint8_t value) {
    vga.OutWord(0x3C4, static_cast<uint16_t>(index | value << 8));
  }
  void Gc(uint8_t index, uint8_t value) {
    vga.OutWord(0x3CE, static_cast<uint16_t>(index | value << 8));
  }
  void Crtc(uint8_t index, uint8_t value) {
    vga.OutWord(0x3D4, static_cast<uint16_t>(index | value << 8));
  }
  void Unchain() {
    Seq(0x04, 0x06);
    Crtc(0x14, 0x00);
    Crtc(0x17, 0xE3);
  }
  pc::Vga vga;
  pc::Vga::Picture picture{};
};

TEST_F(VgaModel, WordWriteToAnIndexPortIsIndexThenData) {
  vga.OutWord(0x3D4, 0x3E0C);
  EXPECT_EQ(vga.Crtc(0x0C), 0x3E);
  EXPECT_EQ(vga.In(0x3D4), 0x0C);
  EXPECT_EQ(vga.In(0x3D5), 0x3E);
}

TEST_F(VgaModel, ChainFourSpreadsBytesOverThePlanes) {
  for (uint16_t a = 0; a < 8; ++a) vga.WriteWindow(a, static_cast<uint8_t>(10 + a));
  EXPECT_EQ(vga.PlaneData(0)[0], 10);
  EXPECT_EQ(vga.PlaneData(1)[0], 11);
  EXPECT_EQ(vga.PlaneData(3)[0], 13);
  EXPECT_EQ(vga.PlaneData(0)[4], 14);
  EXPECT_EQ(vga.ReadWindow(6), 16);
  vga.ScanOut(picture);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(picture[static_cast<size_t>(x)], 10 + x) << x;
  // Mode 13h shows each of its 200 rows on two scan lines, 320 bytes a row.
  vga.WriteWindow(320 * 199 + 5, 77);
  vga.ScanOut(picture);
  EXPECT_EQ(picture[398 * 320 + 5], 77);
  EXPECT_EQ(picture[399 * 320 + 5], 77);
}

TEST_F(VgaModel, WriteModeZeroHonoursMapMaskAndBitMask) {
  Unchain();
  Seq(0x02, 0x05);  // planes 0 and 2
  vga.WriteWindow(100, 0xFF);
  EXPECT_EQ(vga.PlaneData(0)[100], 0xFF);
  EXPECT_EQ(vga.PlaneData(1)[100], 0x00);
  EXPECT_EQ(vga.PlaneData(2)[100], 0xFF);
  EXPECT_EQ(vga.PlaneData(3)[100], 0x00);
  // The bit mask keeps the latched bits where it is clear.
  vga.ReadWindow(100);
  Gc(0x08, 0x0F);
  Seq(0x02, 0x0F);
  vga.WriteWindow(100, 0x00);
  EXPECT_EQ(vga.PlaneData(0)[100], 0xF0);
  EXPECT_EQ(vga.PlaneData(1)[100], 0x00);
}

TEST_F(VgaModel, LatchCopyMovesAllFourPlanesPerByte) {
  Unchain();
  for (int p = 0; p < 4; ++p) vga.PlaneData(p)[10] = static_cast<uint8_t>(0xA0 + p);
  Seq(0x02, 0x0F);
  Gc(0x05, 0x41);  // write mode 1
  vga.ReadWindow(10);
  vga.WriteWindow(2000, 0x00);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(vga.PlaneData(p)[2000], 0xA0 + p);
}

TEST_F(VgaModel, DacAutoIncrementsAndWrapsFrom255ToZero) {
  vga.Out(0x3C8, 255);
  for (const int v : {1, 2, 3, 4, 5, 70}) vga.Out(0x3C9, static_cast<uint8_t>(v));
  EXPECT_EQ(vga.DacData()[765], 1);
  EXPECT_EQ(vga.DacData()[767], 3);
  EXPECT_EQ(vga.DacData()[0], 4);
  EXPECT_EQ(vga.DacData()[2], 70 & 0x3F);  // six bits
}

TEST_F(VgaModel, ScanOutFollowsStartAddressOffsetAndWrap) {
  Unchain();
  Crtc(0x09, 0x00);  // 400 single scan lines
  // Byte 0 of each plane at row 0, and the last bytes of memory.
  for (int p = 0; p < 4; ++p) {
    vga.PlaneData(p)[80] = static_cast<uint8_t>(1 + p);
    vga.PlaneData(p)[0xFFFF] = 9;
    vga.PlaneData(p)[0] = static_cast<uint8_t>(5 + p);
  }
  vga.ScanOut(picture);
  EXPECT_EQ(picture[320 + 0], 1);
  EXPECT_EQ(picture[320 + 3], 4);
  // Start at FFFFh: the display address wraps to 0 after one byte.
  Crtc(0x0C, 0xFF);
  Crtc(0x0D, 0xFF);
  vga.ScanOut(picture);
  EXPECT_EQ(picture[0], 9);
  EXPECT_EQ(picture[4], 5);
  EXPECT_EQ(picture[7], 8);
}

TEST_F(VgaModel, LineCompareRestartsTheDisplayAtOffsetZero) {
  Unchain();
  Crtc(0x09, 0x01);            // rows on two scan lines, line compare bit 9 clear
  vga.OutWord(0x3D4, 0x0711);  // lift the write protection of registers 0 to 7
  Crtc(0x07, 0x0F);            // line compare bit 8 clear
  Crtc(0x18, 99);
  Crtc(0x0C, 0x3E);
  Crtc(0x0D, 0x80);  // start at row 200
  for (int p = 0; p < 4; ++p) {
    vga.PlaneData(p)[0] = 42;
    vga.PlaneData(p)[16000] = 7;
  }
  EXPECT_EQ(vga.LineCompare(), 99);
  vga.ScanOut(picture);
  EXPECT_EQ(picture[0], 7);
  EXPECT_EQ(picture[99 * 320], 0);
  EXPECT_EQ(picture[100 * 320], 42);
  EXPECT_EQ(picture[101 * 320], 42);
  EXPECT_EQ(picture[102 * 320], 0);
}

TEST_F(VgaModel, RegisterWriteProtectionSparesTheLineCompareBit) {
  ASSERT_NE(vga.Crtc(0x11) & 0x80, 0);
  vga.OutWord(0x3D4, 0x0007);
  EXPECT_EQ(vga.Crtc(0x07), 0x0F);  // only bit 4 changed
  vga.OutWord(0x3D4, 0x0001);
  EXPECT_EQ(vga.Crtc(0x01), 0x4F);
}

TEST_F(VgaModel, DisplayGenerationMovesOnlyWithThePicture) {
  const auto before = vga.DisplayGeneration();
  Crtc(0x0C, 0x00);  // unchanged
  vga.Out(0x3C8, 0);
  vga.Out(0x3C9, 10);
  EXPECT_EQ(vga.DisplayGeneration(), before);
  Crtc(0x0D, 0x50);
  EXPECT_NE(vga.DisplayGeneration(), before);
}

TEST(DefaultPalette, HoldsTheBiosColours) {
  const auto& dac = pc::DefaultPalette();
  EXPECT_EQ(dac[3 * 1 + 2], 42);   // blue
  EXPECT_EQ(dac[3 * 15], 63);      // white
  EXPECT_EQ(dac[3 * 31], 63);      // end of the grey ramp
  EXPECT_EQ(dac[3 * 32 + 2], 63);  // first hue: blue
  EXPECT_EQ(dac[3 * 40], 63);      // red
  EXPECT_EQ(dac[3 * 255], 0);
}

}  // namespace

namespace {

// The scan-out as the adapter does it, one byte at a time, to hold the fast one against.
pc::Vga::Picture ScanOutByByte(const pc::Vga& vga) {
  pc::Vga::Picture out{};
  const int linesPerRow = ((vga.Crtc(0x09) & 0x1F) + 1) * ((vga.Crtc(0x09) & 0x80) ? 2 : 1);
  const int shift = (vga.Crtc(0x14) & 0x40) ? 2 : ((vga.Crtc(0x17) & 0x40) ? 0 : 1);
  uint16_t rowStart = vga.StartAddress();
  int lineInRow = 0;
  for (int line = 0; line < pc::Vga::kScanLines; ++line) {
    for (int x = 0; x < pc::Vga::kWidth; ++x) {
      const auto address = static_cast<uint16_t>(static_cast<uint16_t>(rowStart + x / 4) << shift);
      out[static_cast<size_t>(line * pc::Vga::kWidth + x)] = vga.PlaneData(x % 4)[address];
    }
    if (line == vga.LineCompare()) {
      rowStart = 0;
      lineInRow = 0;
    } else if (++lineInRow == linesPerRow) {
      lineInRow = 0;
      rowStart = static_cast<uint16_t>(rowStart + 2 * vga.Crtc(0x13));
    }
  }
  return out;
}

}  // namespace

TEST_F(VgaModel, ScanOutMatchesTheAdapterByteForByteInEveryAddressingMode) {
  uint32_t seed = 12345;
  for (int p = 0; p < 4; ++p) {
    for (auto& byte : vga.PlaneData(p)) {
      seed = seed * 1103515245u + 12345u;
      byte = static_cast<uint8_t>(seed >> 16);
    }
  }
  struct Case {
    uint8_t underline;  // 14h: bit 6 doubleword addressing
    uint8_t mode;       // 17h: bit 6 byte addressing
    uint8_t maxScan;    // 09h
    uint8_t offset;     // 13h
    uint16_t start;
    uint8_t lineCompare;  // 18h (bits 8 and 9 as the case's 07h and 09h leave them)
  };
  const Case cases[] = {
      {0x40, 0xA3, 0x41, 0x28, 0x0000, 0xFF},  // mode 13h
      {0x40, 0xA3, 0x41, 0x28, 0x3FF8, 0xFF},  // doubleword addresses wrapping within a row
      {0x40, 0xA3, 0x40, 0x28, 0xFFFD, 0xFF},  // the counter wrapping
      {0x00, 0xE3, 0x00, 0x28, 0x0000, 0xFF},  // mode X, 400 single lines
      {0x00, 0xE3, 0x01, 0x28, 0x3C00, 0xFF},  // page flipped, rows on two lines
      {0x00, 0xE3, 0x00, 0x28, 0xFFC0, 0xFF},  // byte addresses wrapping within a row
      {0x00, 0xE3, 0x00, 0x50, 0x1234, 0x20},  // wide rows, split at line 288
      {0x00, 0xA3, 0x03, 0x28, 0x8001, 0xFF},  // word addressing, four lines a row
      {0x00, 0xA3, 0x00, 0x28, 0x7FF0, 0xFF},  // word addresses wrapping
  };
  for (const Case& c : cases) {
    Crtc(0x14, c.underline);
    Crtc(0x17, c.mode);
    Crtc(0x09, c.maxScan);
    Crtc(0x13, c.offset);
    Crtc(0x0C, static_cast<uint8_t>(c.start >> 8));
    Crtc(0x0D, static_cast<uint8_t>(c.start));
    Crtc(0x18, c.lineCompare);
    vga.ScanOut(picture);
    const auto expected = ScanOutByByte(vga);
    EXPECT_TRUE(picture == expected) << "start " << c.start << " 14h " << int{c.underline}
                                     << " 17h " << int{c.mode} << " 09h " << int{c.maxScan};
  }
}
