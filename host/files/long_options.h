#pragma once

#include <getopt.h>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace host {

// getopt_long takes any unambiguous beginning of a long option's name; our programs take a name
// only whole, so that a later option cannot change what an old command line means.
struct OptionMistake {
  std::string_view argument;  // as given, with any "=VALUE"
  std::string_view name;      // the name alone, without "--"
  bool known = false;         // a whole name, given a value it does not take
};

// The first argument before "--" that starts with "--" and does not name one of `options`
// (ended by an all-null entry) whole, or names one that takes no value with "=VALUE". A value of
// an option that takes one is skipped, so "--trace --tr" names a trace file.
std::optional<OptionMistake> FindOptionMistake(int argc, char** argv, const option* options);

// A value the user gave, as given, in double quotes for a message: a quote or backslash after a
// backslash, a byte that is not printable as \xNN, and at most `longest` of them (then "...").
std::string Quoted(std::string_view value, size_t longest = 80);

// An option's value read as a number in decimal, all of it: "12x" and "" are not numbers.
template <typename Number>
bool ParseWholeNumber(std::string_view text, Number& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace host
