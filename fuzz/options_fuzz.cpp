// The capture program's command line: the input is its arguments, each ended by a NUL.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/capture/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words = {"korvid-capture"};
  std::string word;
  // The cap of 64 counts the program's name. Two NULs in a row make an empty argument.
  for (size_t i = 0; i < size && words.size() < 64; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  // A last argument without its NUL still counts.
  if (!word.empty()) words.push_back(word);
  std::vector<char*> argv;
  // These pointers lead into the strings of words, which must not grow or change from here on.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string error;
  const auto options =
      host::ParseCaptureOptions(static_cast<int>(words.size()), argv.data(), error);
  // A refusal without a message is a failure, and the trap makes the fuzzer report it.
  if (!options && error.empty()) __builtin_trap();
  if (options && options->frames.first > options->frames.last) __builtin_trap();
  if (options && !host::CheckVideoOptions(*options, error) && error.empty()) __builtin_trap();
  return 0;
}
