#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace test {

// A parameterised case's name in the test list, made from the words that describe it:
// "a file shorter than a palette" becomes AFileShorterThanAPalette.
inline std::string CaseName(std::string_view words) {
  std::string name;
  bool startOfWord = true;
  for (const char c : words) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      startOfWord = true;
      continue;
    }
    name += startOfWord ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    startOfWord = false;
  }
  return name;
}

// Names each case after its `what`.
struct NamedByWhat {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return CaseName(info.param.what);
  }
};

}  // namespace test
