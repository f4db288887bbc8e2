#pragma once

#include <getopt.h>

#include <optional>
#include <string_view>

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

}  // namespace host
