/*
 * Encodes indexed or RGB pixels as PNG through libpng, to a caller's sink, an open stream or a
 * named file. Every public function ends in Encode, whose bytes leave through Write to the sink;
 * for files EncodeInto makes a sink around fwrite. An Encoding on the stack of Encode's caller
 * carries the sink in and the failure text out. Errors leave libpng by a long jump back into
 * Encode and become a false result.
 */
#include "host/files/png_file.h"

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

// What libpng's callbacks reach: the sink, and the reason of a failure. libpng's own handlers
// would print it on standard error, a second line beside the program's own.
struct Encoding {
  const PngSink* sink;
  std::string why;
};

// Keeps the first reason only. libpng requires that an error handler does not return, so this one
// jumps to the setjmp in Encode.
void Failed(png_structp png, png_const_charp message) {
  auto* encoding = static_cast<Encoding*>(png_get_error_ptr(png));
  if (encoding->why.empty() && message != nullptr) encoding->why = message;
  png_longjmp(png, 1);
}

void Warned(png_structp, png_const_charp) {}

void Write(png_structp png, png_bytep data, png_size_t size) {
  auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
  if (!(*encoding->sink)(data, size)) png_error(png, "Write Error");
}

// Passed to libpng although it does nothing: without a flush function libpng uses its own, which
// takes the io pointer for a FILE*.
void Flush(png_structp) {}

// One picture, in one of the two kinds. libpng reports errors by longjmp, so this part holds
// nothing that needs a destructor.
bool Encode(Encoding& encoding, const uint8_t* pixels, int width, int height,
            const uint8_t* palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, Failed, Warned);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // A missing info struct and any later error share this cleanup. The jump point has to be set
  // before the calls below, since each of them may fail by jumping here.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &encoding, Write, Flush);
  const int bytesPerPixel = palette != nullptr ? 1 : 3;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               palette != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette != nullptr) {
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
      colours[i].red = palette[3 * i];
      colours[i].green = palette[3 * i + 1];
      colours[i].blue = palette[3 * i + 2];
    }
    png_set_PLTE(png, info, colours, 256);
  } else {
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  }
  png_write_info(png, info);
  // Rows are packed without padding: at 320 RGB pixels a row is 960 bytes and row 2 starts at
  // 1,920. The size_t arithmetic keeps the offsets of big pictures from overflowing an int.
  const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
  for (int y = 0; y < height; ++y) {
    png_write_row(png, pixels + static_cast<size_t>(y) * rowBytes);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool EncodeInto(std::FILE* file, const uint8_t* pixels, int width, int height,
                const uint8_t* palette, std::string& why) {
  const PngSink sink = [file](const uint8_t* bytes, size_t size) {
    return std::fwrite(bytes, 1, size, file) == size;
  };
  Encoding encoding{&sink, {}};
  // Flushing here makes a write error that was still hidden by stdio's buffer count as a failure.
  const bool ok = Encode(encoding, pixels, width, height, palette) && std::fflush(file) == 0;
  why = encoding.why;
  return ok;
}

bool WriteFile(const std::string& path, const uint8_t* pixels, int width, int height,
               const uint8_t* palette, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // Cleared so that an errno left by earlier work is not taken for the reason below.
  errno = 0;
  std::string why;
  if (!EncodeInto(file.get(), pixels, width, height, palette, why)) {
    // errno comes first, as it says more: on a full disk libpng knows only Write's message, while
    // errno gives the system's reason.
    error = path + ": " +
            (errno != 0    ? std::strerror(errno)
             : why.empty() ? "cannot write PNG"
                           : why);
    return false;
  }
  return true;
}

}  // namespace

bool EncodeIndexedPng(const PngSink& sink, const uint8_t* pixels, int width, int height,
                      const uint8_t palette[768], std::string& why) {
  Encoding encoding{&sink, {}};
  const bool ok = Encode(encoding, pixels, width, height, palette);
  why = encoding.why;
  return ok;
}

bool EncodeRgbPng(const PngSink& sink, const uint8_t* pixels, int width, int height,
                  std::string& why) {
  Encoding encoding{&sink, {}};
  // The null palette is what makes Encode choose three-byte pixels and the sRGB mark.
  const bool ok = Encode(encoding, pixels, width, height, nullptr);
  why = encoding.why;
  return ok;
}

bool WriteIndexedPng(std::FILE* file, const uint8_t* pixels, int width, int height,
                     const uint8_t palette[768]) {
  std::string why;
  return EncodeInto(file, pixels, width, height, palette, why);
}

bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, int width, int height,
                     const uint8_t palette[768], std::string& error) {
  return WriteFile(path, pixels, width, height, palette, error);
}

bool WriteRgbPng(const std::string& path, const uint8_t* pixels, int width, int height,
                 std::string& error) {
  return WriteFile(path, pixels, width, height, nullptr, error);
}

}  // namespace host
