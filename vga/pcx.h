#pragma once

#include <cstdint>
#include <string>

#include "pc/files.h"

// The two pictures of the show are PCX files (version 5, 8 bits a pixel, run-length rows, 0Ch
// and a 256-colour palette at the end) stored one after the other behind the program's own
// image. Nothing points at them: each is a region counted back from the end of the file.

// The regions' lengths in bytes; the glyph sheet lies first, the logo last.
inline constexpr uint32_t GlyphSheetBytes = 4366;
inline constexpr uint32_t LogoBytes = 16156;

// The loader's read state: the file is read in blocks of 4,096 bytes and handed out a byte at a
// time. A block that comes short at the end of the file keeps the previous block's bytes behind
// the new ones.
struct PcxReadState {
  pc::DosFile file;
  uint8_t currentByte;
  uint8_t buffer[4096];
  uint16_t position;  // index of the next byte in buffer; 4,096 means empty
  uint16_t runLength;
};
extern PcxReadState PcxReader;

// The length of the named file in bytes; a failing file operation stops with the run-time error.
uint32_t FileSizeOf(const std::string& fileName);

// Delivers the next byte of the file into PcxReader.currentByte.
void ReadPcxByte();

// Decodes the PCX region that starts `offset` bytes into the file (the whole file when `length`
// is 0) into mode X video rows y0 to y0 + rows - 1 from column x0 (always 0). Its palette goes
// to PaletteBuffer in 6-bit form, and the DAC is black before the first pixel is drawn, so the
// caller shows the picture when it uploads the palette.
void LoadPcx(const std::string& fileName, uint16_t x0, uint16_t y0, uint16_t rows, uint32_t offset,
             uint32_t length);
