/*
 * Loads small PCX files with LoadPcx into the test machine's Mode X memory and checks the pixels,
 * the palette buffer, the DAC and the exit code. The fixture fills the four planes with a marker
 * byte, so a pixel drawn where none belongs shows up. Program code goes through Run, which turns a
 * program exit into its code. PcxReader and PaletteBuffer are globals shared with the loader, and
 * some tests read or set them directly to see how far it read and what it kept.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "pc/dos.h"
#include "pc/program_exit.h"
#include "tests/pcx_fixture.h"
#include "tests/support/capture_run.h"
#include "tests/support/case_name.h"
#include "tests/support/test_machine.h"
#include "vga/modex.h"
#include "vga/palette.h"
#include "vga/pcx.h"

namespace {

// Differs from the colours the tests look for, so a byte that still holds it was not drawn.
constexpr uint8_t kUntouched = 0xEE;
constexpr uint8_t kFiller = 7;

class PcxLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::MakeRunFolder();
    m.machine.files.SetDirectory(dir);
    SetModeX();
    // Filled after the mode is set, so what SetModeX itself leaves in memory does not matter.
    for (int plane = 0; plane < 4; ++plane) m.vga().PlaneData(plane).fill(kUntouched);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // Runs a piece of program and gives the exit code it ended with (0 if it returned).
  static int Run(const std::function<void()>& program) {
    // A run-time error leaves the program as a ProgramExit exception. An exit with code 0 looks
    // the same here as a plain return.
    try {
      program();
    } catch (const pc::ProgramExit& exit) {
      return exit.code;
    }
    return 0;
  }

  // Mode X spreads neighbouring pixels over the four planes, with 80 bytes a row in each: (318, 0)
  // is plane 2, offset 79, and (3, 1) is plane 3, offset 80.
  uint8_t Pixel(int x, int y) { return m.Plane(x % 4, static_cast<uint16_t>(80 * y + x / 4)); }

  // Loads a whole-file picture of `rows` rows whose data begins with `start` and is completed
  // with filler pixels.
  void LoadStartingWith(const std::vector<uint8_t>& start, uint16_t rows) {
    std::vector<uint8_t> data = start;
    // Enough for the whole picture by itself, so the data cannot run out whatever start draws; the
    // surplus lies behind the last pixel.
    const auto filler = test::PcxRuns(320 * rows, kFiller);
    data.insert(data.end(), filler.begin(), filler.end());
    Write("pic.pcx", test::PcxFile(data, rows));
    ASSERT_EQ(Run([rows] { LoadPcx("pic.pcx", 0, 0, rows, 0, 0); }), 0) << m.out.str();
  }

  std::filesystem::path dir;
  test::TestMachine m;
};

struct CodeCase {
  const char* what;
  std::vector<uint8_t> start;
  // Ends with a filler pixel, which shows that the code under test drew no more than it should.
  std::vector<uint8_t> firstPixels;  // what columns 0, 1, ... of row 0 then hold
};

class PcxCodes : public PcxLoader, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(PcxCodes, DrawWhatTheByteSays) {
  const CodeCase& c = GetParam();
  LoadStartingWith(c.start, 1);
  for (size_t x = 0; x < c.firstPixels.size(); ++x) {
    EXPECT_EQ(Pixel(static_cast<int>(x), 0), c.firstPixels[x]) << c.what << ", column " << x;
  }
}

// A byte with both top bits set is a run whose low six bits are the count: C3h is three pixels.
// 3Fh and 80h lack one of those bits or both and stand for themselves, while colour 200, C8h, has
// both and can be written only as a run.
INSTANTIATE_TEST_SUITE_P(
    Bytes, PcxCodes,
    ::testing::Values(
        CodeCase{"C1h 05h is one pixel of colour 5", {0xC1, 0x05}, {5, kFiller}},
        CodeCase{"C0h and its byte draw nothing", {0xC0, 0x33, 0x21}, {0x21, kFiller}},
        CodeCase{"3Fh is a single pixel", {0x3F}, {0x3F, kFiller}},
        CodeCase{"80h is a single pixel", {0x80}, {0x80, kFiller}},
        CodeCase{"a run of colour 200", {0xC3, 200}, {200, 200, 200, kFiller}},
        CodeCase{"a run of 63 then a pixel",
                 {0xFF, 9, 0x0B},
                 std::vector<uint8_t>{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,    9,      9, 9, 9,
                                      9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,    9,      9, 9, 9,
                                      9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,    9,      9, 9, 9,
                                      9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0x0B, kFiller}}),
    test::NamedByWhat());

TEST_F(PcxLoader, ARunFromColumn318GoesOnAtColumn0OfTheNextRow) {
  std::vector<uint8_t> start = test::PcxRuns(318, 1);
  // C5h is a run of five: two pixels fill columns 318 and 319, and three go to the next row.
  start.push_back(0xC5);
  start.push_back(9);
  LoadStartingWith(start, 2);
  EXPECT_EQ(Pixel(317, 0), 1);
  EXPECT_EQ(Pixel(318, 0), 9);
  EXPECT_EQ(Pixel(319, 0), 9);
  EXPECT_EQ(Pixel(0, 1), 9);
  EXPECT_EQ(Pixel(1, 1), 9);
  EXPECT_EQ(Pixel(2, 1), 9);
  EXPECT_EQ(Pixel(3, 1), kFiller);
}

TEST_F(PcxLoader, StopsRightAfterTheLastPixelOfTheLastRow) {
  // Two rows, then bytes that would draw if the decoder went on.
  std::vector<uint8_t> data = test::PcxRuns(640, 3);
  // The 640 pixels before these take eleven runs, 22 bytes, so the reader must stand at 22 after
  // the load, with these bytes unread.
  for (int i = 0; i < 100; ++i) data.push_back(0x2A);
  Write("pic.pcx", test::PcxFile(data, 2));
  ASSERT_EQ(Run([] { LoadPcx("pic.pcx", 0, 5, 2, 0, 0); }), 0);
  for (int x = 0; x < 320; ++x) {
    ASSERT_EQ(Pixel(x, 5), 3);
    ASSERT_EQ(Pixel(x, 6), 3);
    ASSERT_EQ(Pixel(x, 7), kUntouched);
    ASSERT_EQ(Pixel(x, 4), kUntouched);
  }
  for (int plane = 0; plane < 4; ++plane) {
    // From row 7, offset 560, to the end of each plane, so a stray write far from the picture is
    // found too.
    const auto& data0 = m.vga().PlaneData(plane);
    for (int offset = 80 * 7; offset < 65536; ++offset) ASSERT_EQ(data0[offset], kUntouched);
  }
  // The reader handed out exactly the picture's data: 640 pixels as runs of 63 and one of 10.
  EXPECT_EQ(PcxReader.position, test::PcxRuns(640, 3).size());
}

TEST_F(PcxLoader, ThePaletteBecomesSixBitAndTheDacIsBlackBeforeAnyPixel) {
  std::array<uint8_t, 768> palette{};
  palette.fill(0xFF);
  palette[0] = 0xFF;
  // The top six of eight bits are kept: 80h becomes 32, FFh 63 and 03h 0.
  palette[1] = 0x80;
  palette[2] = 0x03;
  Write("pic.pcx", test::PcxFile(test::PcxRuns(320, 4), 1, palette));
  // Gives the DAC something other than black to start from; otherwise the check for zeros at the
  // end would prove nothing.
  for (auto& v : PaletteBuffer) v = 40;
  UploadPalette(64);

  // Each write to the DAC is checked against the first pixel: still untouched.
  bool pixelBeforeBlack = false;
  int dacWrites = 0;
  // Set after the upload above, so only the loader's own writes are counted.
  m.machine.onPortWrite = [&](uint16_t port, uint8_t) {
    if (port == 0x3C9) {
      ++dacWrites;
      if (Pixel(0, 0) != kUntouched) pixelBeforeBlack = true;
    }
  };
  ASSERT_EQ(Run([] { LoadPcx("pic.pcx", 0, 0, 1, 0, 0); }), 0);
  // 256 colours of three values: the DAC is written through exactly once.
  EXPECT_EQ(dacWrites, 768);
  EXPECT_FALSE(pixelBeforeBlack);
  EXPECT_EQ(PaletteBuffer[0], 63);
  EXPECT_EQ(PaletteBuffer[1], 32);
  EXPECT_EQ(PaletteBuffer[2], 0);
  EXPECT_EQ(PaletteBuffer[767], 63);
  // The loaded colours stay in PaletteBuffer; showing them is left to a later upload.
  for (const uint8_t v : m.vga().DacData()) ASSERT_EQ(v, 0);
  EXPECT_EQ(Pixel(0, 0), 4);
}

TEST_F(PcxLoader, ARegionInsideAFileTakesItsPaletteFromItsOwnEnd) {
  std::array<uint8_t, 768> palette{};
  palette.fill(0x40);  // 16 after the shift
  const auto region = test::PcxFile(test::PcxRuns(320, 6), 1, palette);
  // With the 500 bytes behind the region, this tells a wrong offset or length apart: decoding from
  // here draws colour FFh, and a palette taken from the file's end is black instead of 16.
  std::vector<uint8_t> file(1000, 0xFF);  // runs of 63 of colour FFh if it were decoded
  file.insert(file.end(), region.begin(), region.end());
  file.insert(file.end(), 500, 0x00);  // a black palette if it were taken from here
  Write("big.bin", file);
  const auto length = static_cast<uint32_t>(region.size());
  ASSERT_EQ(Run([length] { LoadPcx("big.bin", 0, 0, 1, 1000, length); }), 0);
  for (const uint8_t v : PaletteBuffer) ASSERT_EQ(v, 16);
  for (int x = 0; x < 320; ++x) ASSERT_EQ(Pixel(x, 0), 6);
}

TEST_F(PcxLoader, AFileOfSeventyThousandBytesIsSizedAndReadInFull) {
  std::array<uint8_t, 768> palette{};
  palette.fill(0x80);
  const auto region = test::PcxFile(test::PcxRuns(320 * 3, 12), 3, palette);
  // The region then starts at 70000 - 929 = 69071. Size and offset both exceed 65535, so either
  // one cut to 16 bits would give a wrong result: 70000 would become 4464.
  std::vector<uint8_t> file(70000 - region.size(), 0x11);
  file.insert(file.end(), region.begin(), region.end());
  Write("big.exe", file);
  uint32_t size = 0;
  ASSERT_EQ(Run([&size] { size = FileSizeOf("big.exe"); }), 0);
  EXPECT_EQ(size, 70000u);
  const auto length = static_cast<uint32_t>(region.size());
  ASSERT_EQ(Run([size, length] { LoadPcx("big.exe", 0, 0, 3, size - length, length); }), 0);
  for (const uint8_t v : PaletteBuffer) ASSERT_EQ(v, 32);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 320; ++x) ASSERT_EQ(Pixel(x, y), 12);
  }
}

struct FailureCase {
  const char* what;
  size_t fileBytes;  // 0: no file at all
  // The exit code, which is also the number in the error message.
  int code;
};

class PcxFailures : public PcxLoader, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PcxFailures, StopWithTheRunTimeError) {
  const FailureCase& c = GetParam();
  if (c.fileBytes != 0) Write("pic.pcx", std::vector<uint8_t>(c.fileBytes, 0));
  EXPECT_EQ(Run([] { LoadPcx("pic.pcx", 0, 0, 200, 0, 0); }), c.code) << c.what;
  char expected[64];
  // A pattern, not plain text: the code is printed with three digits, as in 002, and any address
  // in hexadecimal is accepted.
  std::snprintf(expected, sizeof expected, "Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\\.\n",
                c.code);
  EXPECT_TRUE(std::regex_match(m.out.str(), std::regex(expected))) << m.out.str();
  // 200 rows of 80 bytes, the whole picture in plane 0: the error must come before any drawing.
  for (int offset = 0; offset < 16000; ++offset)
    ASSERT_EQ(m.Plane(0, static_cast<uint16_t>(offset)), kUntouched);
}

// 2 is the run-time error for a file not found and 100 the one for a read past the end; 500 bytes
// cannot hold the 768 of a palette.
INSTANTIATE_TEST_SUITE_P(Files, PcxFailures,
                         ::testing::Values(FailureCase{"a missing file", 0, 2},
                                           FailureCase{"a file shorter than a palette", 500, 100}),
                         test::NamedByWhat());

TEST_F(PcxLoader, AMissingFileHasNoSize) {
  EXPECT_EQ(Run([] { FileSizeOf("missing.exe"); }), 2);
}

// Damaged pictures decode on from whatever the reader holds, and end: nothing is written past
// the row after the last, and never outside video memory.
struct DamagedCase {
  const char* what;
  std::vector<uint8_t> file;
};

std::vector<uint8_t> Truncated() {
  auto file = test::PcxFile(test::PcxRuns(320 * 200, 5), 200);
  // The 40 data bytes kept are 20 runs of 63, 1260 pixels, which is not quite four rows of the
  // 200.
  file.resize(128 + 40);
  // Stands where the palette is read from, and is also what the decoder meets next, as single
  // pixels of colour 10h.
  file.insert(file.end(), 768, 0x10);
  return file;
}

std::vector<uint8_t> Garbage() {
  std::vector<uint8_t> file(9000);
  uint32_t state = 12345;
  for (auto& b : file) {
    // Unsigned arithmetic wraps, so the sequence is the same everywhere. The top byte is taken
    // because the low bits of such a generator repeat after a few steps.
    state = state * 1103515245u + 12345u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return file;
}

class PcxDamaged : public PcxLoader, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(PcxDamaged, DecodeToTheEndWithoutHarm) {
  const DamagedCase& c = GetParam();
  Write("pic.pcx", c.file);
  ASSERT_EQ(Run([] { LoadPcx("pic.pcx", 0, 0, 100, 0, 0); }), 0) << c.what << ": " << m.out.str();
  for (int plane = 0; plane < 4; ++plane) {
    const auto& data = m.vga().PlaneData(plane);
    // Row 100, just below the picture, is allowed: a run of 63 that begins at column 319 of the
    // last row puts 62 pixels there. Everything from row 101, offset 8080, must be untouched.
    for (int offset = 80 * 101; offset < 65536; ++offset) {
      ASSERT_EQ(data[offset], kUntouched) << c.what << ", plane " << plane << " offset " << offset;
    }
  }
  for (const uint8_t v : m.vga().DacData()) ASSERT_EQ(v, 0);
}

// Pairs of C0h draw nothing and never move the column on, so that case shows that loading ends
// even when the file yields no pixels.
INSTANTIATE_TEST_SUITE_P(
    Files, PcxDamaged,
    ::testing::Values(DamagedCase{"pixel data cut short", Truncated()},
                      DamagedCase{"random bytes", Garbage()},
                      DamagedCase{"nothing but empty runs", std::vector<uint8_t>(6000, 0xC0)},
                      DamagedCase{"a palette and no more", std::vector<uint8_t>(768, 0x00)}),
    test::NamedByWhat());

TEST_F(PcxLoader, AShortBlockKeepsThePreviousBlocksBytesBehindIt) {
  std::vector<uint8_t> file(4096 + 3);
  // The values repeat every 256 bytes, but the five looked for at the end, 22, 29, 36, 43 and 50,
  // all differ from one another and from zero, so a cleared or shifted buffer is noticed.
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7 + 1);
  Write("bytes.bin", file);
  std::vector<uint8_t> got;
  ASSERT_EQ(Run([&got] {
              pc::FileOpen(PcxReader.file, "bytes.bin");
              // Marks the 4096-byte buffer as used up, so the first ReadPcxByte fetches a block
              // instead of handing out what an earlier load left there.
              PcxReader.position = 4096;
              // 4096 bytes come from the first block and 3 from the second; the last 5 reads go
              // past the end of the file.
              for (int i = 0; i < 4096 + 8; ++i) {
                ReadPcxByte();
                got.push_back(PcxReader.currentByte);
              }
              pc::FileClose(PcxReader.file);
            }),
            0);
  for (size_t i = 0; i < 4096 + 3; ++i) ASSERT_EQ(got[i], file[i]) << i;
  // Behind the three new bytes the first block's bytes 3 to 7 are still in the buffer.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(got[4096 + 3 + i], file[3 + i]) << i;
}

}  // namespace
