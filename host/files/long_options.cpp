/*
 * Finds the first long option that is not a whole known name or has a value it does not take, and
 * quotes text for messages. A mistake found holds views into argv, not copies.
 */
#include "host/files/long_options.h"

#include <cstdio>

namespace host {

std::optional<OptionMistake> FindOptionMistake(int argc, char** argv, const option* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg.size() < 3 || arg.substr(0, 2) != "--") continue;
    const auto equals = arg.find('=');
    // For --rate=60 the equals sign is at 6, so four characters from 2 on give rate.
    const std::string_view name =
        arg.substr(2, equals == std::string_view::npos ? arg.npos : equals - 2);
    const option* found = nullptr;
    for (const option* o = options; o->name != nullptr; ++o) {
      if (name == o->name) found = o;
    }
    if (found == nullptr) return OptionMistake{arg, name, false};
    const bool valued = equals != std::string_view::npos;
    if (found->has_arg == no_argument && valued) return OptionMistake{arg, name, true};
    // An optional value can only be joined with an equals sign, so the word after such an option
    // is still examined.
    if (found->has_arg == required_argument && !valued) ++i;
  }
  return std::nullopt;
}

std::string Quoted(std::string_view value, size_t longest) {
  std::string quoted = "\"";
  size_t shown = 0;
  for (const char c : value) {
    if (shown == longest) {
      quoted += "...";
      break;
    }
    // Unsigned, so that a byte such as 0xE9 is printed as two hex digits and not sign-extended.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte >= 32 && byte < 127) {
      quoted += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      quoted += escaped;
    }
    ++shown;
  }
  return quoted + "\"";
}

}  // namespace host
