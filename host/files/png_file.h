#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

// Writes an 8-bit indexed PNG with a 256-colour palette of 8-bit RGB triples. False on failure,
// with the reason in error.
bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, int width, int height,
                     const uint8_t palette[768], std::string& error);
// The same into an open file; false when it cannot be written.
bool WriteIndexedPng(std::FILE* file, const uint8_t* pixels, int width, int height,
                     const uint8_t palette[768]);

}  // namespace host

namespace host {

// Writes an 8-bit RGB PNG (3 bytes a pixel, row after row). False on failure, with the reason in
// error.
bool WriteRgbPng(const std::string& path, const uint8_t* pixels, int width, int height,
                 std::string& error);

}  // namespace host
