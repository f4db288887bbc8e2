#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace test {

// A frame as the capture program's --png writes it.
struct IndexedFrame {
  std::vector<uint8_t> picture;  // 320 x 400 palette indices
  uint8_t dac[768] = {};         // the DAC's 6-bit values
};

// Its indices, and its palette as the DAC; nothing for a file that is not such a picture.
std::optional<IndexedFrame> ReadIndexedPng(const std::filesystem::path& path);

}  // namespace test
