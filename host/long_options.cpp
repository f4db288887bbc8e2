/*
 * Checks a command line for long options that are not written whole or are given a value they do
 * not take, and shortens values for messages. The views in a mistake point into argv.
 */
#include "host/long_options.h"

namespace host {

std::optional<OptionMistake> FindOptionMistake(int argc, char** argv, const option* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg.size() < 3 || arg.substr(0, 2) != "--") continue;
    const auto equals = arg.find('=');
    const std::string_view name = arg.substr(2, equals == std::string_view::npos ? arg.npos
                                                                                 : equals - 2);
    const option* found = nullptr;
    for (const option* o = options; o->name != nullptr; ++o) {
      if (name == o->name) found = o;
    }
    if (found == nullptr) return OptionMistake{arg, name, false};
    const bool valued = equals != std::string_view::npos;
    if (found->has_arg == no_argument && valued) return OptionMistake{arg, name, true};
    // The value is the next argument, which must not be read as an option. One with an optional
    // value takes it only after "=", so nothing is skipped for it.
    if (found->has_arg == required_argument && !valued) ++i;
  }
  return std::nullopt;
}

std::string ShortValue(std::string_view value) {
  constexpr size_t kLongest = 40;  // half a line of the 80-column screen
  if (value.size() <= kLongest) return std::string(value);
  // 41 characters become 37 and three dots, 40 in all.
  return std::string(value.substr(0, kLongest - 3)) + "...";
}

std::string QuotedValue(std::string_view value) { return "'" + ShortValue(value) + "'"; }

}  // namespace host
