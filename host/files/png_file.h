#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace host {

// Where an encoder's bytes go, piece after piece; false stops the encoding (the bytes could not
// be written, or the writer was asked to stop).
using PngSink = std::function<bool(const uint8_t* bytes, size_t size)>;

// Encodes an 8-bit indexed PNG with a 256-colour palette of 8-bit RGB triples through `sink`.
// False when the sink stopped it or libpng failed, with libpng's reason in `why` where it gave
// one; libpng itself prints nothing.
bool EncodeIndexedPng(const PngSink& sink, const uint8_t* pixels, int width, int height,
                      const uint8_t palette[768], std::string& why);
// The same for an 8-bit RGB PNG (3 bytes a pixel, row after row), marked as sRGB.
bool EncodeRgbPng(const PngSink& sink, const uint8_t* pixels, int width, int height,
                  std::string& why);

// Writes an 8-bit indexed PNG with a 256-colour palette of 8-bit RGB triples. False on failure,
// with the reason in error.
bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, int width, int height,
                     const uint8_t palette[768], std::string& error);
// The same into an open file; false when it cannot be written (errno says why).
bool WriteIndexedPng(std::FILE* file, const uint8_t* pixels, int width, int height,
                     const uint8_t palette[768]);

// Writes an 8-bit RGB PNG (3 bytes a pixel, row after row). False on failure, with the reason in
// error.
bool WriteRgbPng(const std::string& path, const uint8_t* pixels, int width, int height,
                 std::string& error);

}  // namespace host
