#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

struct TraceRow {
  uint64_t frame = 0;
  int chain4 = 0;
  unsigned start = 0;
  unsigned lineCompare = 0;
  unsigned maxScan = 0;
  std::string dacCrc;
  std::string pictureCrc;
};

struct CaptureResult {
  int exitCode = -1;
  std::string out;
  std::string err;
  std::vector<TraceRow> trace;  // frames 1, 2, ... at indexes 0, 1, ...
  std::filesystem::path dir;    // where the run took place; files it wrote are here

  const TraceRow& Frame(uint64_t n) const { return trace.at(n - 1); }
};

// A fresh folder holding the programs of the build (korvid.exe and korvid.001 where built).
std::filesystem::path MakeRunFolder();

// Runs korvid-capture in a fresh run folder (or in `dir` when given) with the given arguments
// and standard input, always writing a trace.
CaptureResult RunCapture(const std::vector<std::string>& args, const std::string& input = "0\n",
                         const std::filesystem::path& dir = {});

// The CRC-32 of bytes, as the trace writes it.
std::string Crc32Hex(const uint8_t* data, size_t size);

// A file's bytes, or its text; nothing for a file that cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
std::string ReadFileText(const std::filesystem::path& path);

}  // namespace test
