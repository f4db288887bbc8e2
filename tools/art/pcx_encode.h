#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/art/image.h"

namespace art {

// The run-length pixel rows of a picture as a 256-colour PCX file stores them: runs of 1 to 63
// pixels within a row, a byte of C0h or above always stored as a run.
std::vector<uint8_t> EncodePcxRows(const Image& image);

// A PCX file of exactly regionBytes bytes: the 128-byte header, the pixel rows, zeros up to the
// 0Ch byte, and the 768-byte palette in 8-bit form. A picture whose rows do not fit is an
// ArtError that names it and says by how many bytes it is over.
std::vector<uint8_t> EncodePcxRegion(const Image& image, uint32_t regionBytes,
                                     const std::string& name);

}  // namespace art
