/*
 * Reads a 320 x 400 palette PNG through libpng into one index byte per pixel and a palette cut
 * down to 6 bits per colour part. The result is empty when the file does not open, libpng reports
 * an error, the size differs or there is no palette.
 */
#include "tests/support/indexed_png.h"

#include <png.h>

#include <cstdio>

namespace test {

std::optional<IndexedFrame> ReadIndexedPng(const std::filesystem::path& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  IndexedFrame frame;
  bool ok = false;
  // A libpng error jumps back here with a nonzero value, so ok stays false and the clean-up below
  // still runs.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_image_width(png, info) == 320 && png_get_image_height(png, info) == 400 &&
        png_get_PLTE(png, info, &palette, &count) != 0) {
      for (int i = 0; i < count && i < 256; ++i) {
        // 8-bit 255 becomes 63; colours past the file's count stay 0.
        frame.dac[3 * i] = palette[i].red >> 2;
        frame.dac[3 * i + 1] = palette[i].green >> 2;
        frame.dac[3 * i + 2] = palette[i].blue >> 2;
      }
      frame.picture.resize(320 * 400);
      std::vector<png_bytep> rows(400);
      for (int y = 0; y < 400; ++y) rows[y] = &frame.picture[static_cast<size_t>(y) * 320];
      png_read_image(png, rows.data());
      ok = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  if (!ok) return std::nullopt;
  return frame;
}

}  // namespace test
