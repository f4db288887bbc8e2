#include "vga/pcx.h"

#include "pc/dos.h"
#include "vga/modex.h"
#include "vga/palette.h"

namespace {

constexpr uint16_t kBufferSize = sizeof PcxReader.buffer;
constexpr uint32_t kHeaderBytes = 128;
constexpr uint32_t kPaletteBytes = 768;
constexpr uint16_t kWidth = 320;

// Garbage that holds nothing but empty runs would never reach the last row: once the reads
// come back empty the buffer repeats, and three buffers in a row without a pixel mean it
// always will.
constexpr uint32_t kBytesWithoutProgress = 3 * kBufferSize;

}  // namespace

PcxReadState PcxReader;

uint32_t FileSizeOf(const std::string& fileName) {
  pc::DosFile file;
  pc::FileOpen(file, fileName);
  const uint32_t size = pc::FileSize(file);
  pc::FileClose(file);
  return size;
}

void ReadPcxByte() {
  if (PcxReader.position == kBufferSize) {
    // The count is not looked at: past the end of the file the old bytes stay in the buffer.
    uint32_t read = 0;
    pc::BlockRead(PcxReader.file, PcxReader.buffer, kBufferSize, read);
    PcxReader.position = 0;
  }
  PcxReader.currentByte = PcxReader.buffer[PcxReader.position];
  ++PcxReader.position;
}

void LoadPcx(const std::string& fileName, uint16_t x0, uint16_t y0, uint16_t rows, uint32_t offset,
             uint32_t length) {
  pc::FileOpen(PcxReader.file, fileName);
  if (length == 0) length = pc::FileSize(PcxReader.file);
  pc::FileSeek(PcxReader.file, offset + length - kPaletteBytes);
  pc::BlockRead(PcxReader.file, PaletteBuffer, kPaletteBytes);
  for (uint8_t& value : PaletteBuffer) value = static_cast<uint8_t>(value >> 2);
  pc::FileSeek(PcxReader.file, offset + kHeaderBytes);
  PcxReader.position = kBufferSize;
  UploadPalette(0);

  const auto right = static_cast<uint16_t>(x0 + kWidth - 1);
  const auto end = static_cast<uint16_t>(y0 + rows);
  uint16_t x = x0;
  uint16_t y = y0;
  uint32_t idle = 0;
  do {
    ReadPcxByte();
    const uint8_t b = PcxReader.currentByte;
    if ((b & 0xC0) == 0xC0) {
      PcxReader.runLength = b & 0x3F;
      ReadPcxByte();
      FillRunX(x, y, PcxReader.runLength, x0, static_cast<uint16_t>(x0 + kWidth),
               PcxReader.currentByte);
      for (uint16_t i = 0; i < PcxReader.runLength; ++i) {
        if (++x > right) {
          x = x0;
          ++y;
        }
      }
      idle = PcxReader.runLength == 0 ? idle + 2 : 0;
    } else {
      PutPixelX(x, y, b);
      if (++x > right) {
        x = x0;
        ++y;
      }
      idle = 0;
    }
  } while (y != end && idle < kBytesWithoutProgress);
  pc::FileClose(PcxReader.file);
}
