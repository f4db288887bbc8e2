#pragma once

#include <cstdint>
#include <string>

// The two pictures of the show are PCX files (version 5, 8 bits a pixel, run-length rows and a
// 256-colour palette at the end) stored one after the other behind the program's own image. Each
// is found as a region counted back from the end of the file.

// The regions' lengths in bytes; the glyph sheet lies first, the logo last.
inline constexpr uint32_t GlyphSheetBytes = 4366;
inline constexpr uint32_t LogoBytes = 16156;

// The length of the named file in bytes; a failing file operation stops with the run-time error.
uint32_t FileSizeOf(const std::string& fileName);

// Decodes the PCX region that starts `offset` bytes into the file (the whole file when `length`
// is 0) into the mode X page at (x0, y0), `rows` rows of 320 pixels. Its palette goes to
// PaletteBuffer and the DAC is set black before the first pixel.
void LoadPcx(const std::string& fileName, uint16_t x0, uint16_t y0, uint16_t rows,
             uint32_t offset, uint32_t length);
