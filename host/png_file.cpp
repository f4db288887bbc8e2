/*
 * Writes 8-bit palette pixels to a PNG file through libpng. The file and the libpng structures are
 * held by owners that release them on every return, the failing ones included.
 */
#include "host/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace host {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct PngWriteDeleter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // libpng accepts null pointers here, so this also holds when creation failed halfway.
  ~PngWriteDeleter() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

// Expects width * height bytes in pixels, rows packed without padding, and 256 red, green, blue
// triples in palette.
bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, int width, int height,
                     const uint8_t palette[768], std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  PngWriteDeleter writer;
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (writer.png == nullptr) {
    error = "out of memory";
    return false;
  }
  writer.info = png_create_info_struct(writer.png);
  // libpng reports an error by jumping back to this setjmp, which then returns nonzero, so it must
  // come before the calls that write.
  if (writer.info == nullptr || setjmp(png_jmpbuf(writer.png))) {
    error = path + ": cannot write PNG";
    return false;
  }
  png_init_io(writer.png, file.get());
  png_set_IHDR(writer.png, writer.info, static_cast<png_uint_32>(width),
               static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i].red = palette[3 * i];
    colours[i].green = palette[3 * i + 1];
    colours[i].blue = palette[3 * i + 2];
  }
  png_set_PLTE(writer.png, writer.info, colours, 256);
  png_write_info(writer.png, writer.info);
  for (int y = 0; y < height; ++y) {
    png_write_row(writer.png, pixels + static_cast<size_t>(y) * static_cast<size_t>(width));
  }
  png_write_end(writer.png, writer.info);
  // Flushed here because the closer ignores the result of fclose, and a late write error would go
  // unreported.
  if (std::fflush(file.get()) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace host
