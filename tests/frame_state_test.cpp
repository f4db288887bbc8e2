/*
 * Checks the checksums that FrameState gives for the picture and the palette against zlib's. The
 * first test compares the bare Crc32 function; the second writes to video memory and the DAC and
 * expects the state to follow each change.
 */
#include "host/frame/frame_state.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace {

uint32_t ZlibCrc(const uint8_t* data, size_t size) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

TEST(FrameState, Crc32GivesZlibsValuesAtEveryLengthAndAlignment) {
  std::vector<uint8_t> bytes(130000);
  // The i / 977 term shifts the pattern as it goes on, so that it doesn't simply repeat every 256
  // bytes.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + i / 977);
  for (const size_t offset : {0, 1, 3, 7, 15}) {
    // The furthest read ends at 15 + 128000 = 128015, inside the 130000 bytes.
    for (const size_t size : {0, 1, 15, 16, 17, 63, 64, 65, 768, 4095, 128000}) {
      EXPECT_EQ(host::Crc32(bytes.data() + offset, size), ZlibCrc(bytes.data() + offset, size))
          << offset << " " << size;
    }
  }
}

TEST(FrameState, PictureAndCrcFollowWhatTheMemoryShows) {
  pc::Vga vga;
  vga.LoadMode13h();
  host::FrameState state(vga);
  // Computed anew from the current picture at each call, so it can expose a stale PictureCrc().
  const auto crc = [&] { return ZlibCrc(state.Picture().data(), state.Picture().size()); };
  EXPECT_EQ(state.PictureCrc(), crc());
  const uint32_t black = state.PictureCrc();
  vga.WriteWindow(1000, 0);  // the same value again: a new generation, the same picture
  EXPECT_EQ(state.PictureCrc(), black);
  vga.WriteWindow(1000, 9);
  EXPECT_NE(state.PictureCrc(), black);
  // Each memory row fills two picture lines of 320: offset 1000 is row 3, column 40, so its first
  // copy is at 3 * 640 + 40 = 1960.
  EXPECT_EQ(state.Picture()[1000 / 320 * 640 + 1000 % 320], 9);
  EXPECT_EQ(state.PictureCrc(), crc());
  vga.WriteWindow(1000, 0);  // back as it was
  EXPECT_EQ(state.PictureCrc(), black);
  EXPECT_EQ(state.Picture()[1000 / 320 * 640 + 1000 % 320], 0);
  const uint32_t dac = state.DacCrc();
  EXPECT_EQ(dac, ZlibCrc(vga.DacData().data(), vga.DacData().size()));
  vga.SetDacEntry(5, 1, 2, 3);
  EXPECT_EQ(state.DacCrc(), ZlibCrc(vga.DacData().data(), vga.DacData().size()));
  EXPECT_NE(state.DacCrc(), dac);
}

}  // namespace
