#include "host/web/dialogue_choice.h"

namespace host {

namespace {

// "NUMBER=TEXT": the number, or nothing.
std::optional<std::string> ChoiceNumber(const std::string& line) {
  const auto equals = line.find('=');
  if (equals == 0 || equals == std::string::npos || equals + 1 == line.size()) return std::nullopt;
  const std::string number = line.substr(0, equals);
  if (number.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return number;
}

}  // namespace

std::optional<std::string> ChoiceAtRow(const TextScreen& screen, int row) {
  if (row < 0 || row >= TextScreen::kRows) return std::nullopt;
  int question = -1;
  for (int r = 0; r < TextScreen::kRows; ++r) {
    const std::string line = screen.Row(r);
    if (!line.empty() && line.back() == '?') question = r;
  }
  if (question < 0 || row <= question) return std::nullopt;
  // The choices follow the question line after line; the answer typed ends them.
  for (int r = question + 1; r <= row; ++r) {
    const auto number = ChoiceNumber(screen.Row(r));
    if (!number) return std::nullopt;
    if (r == row) return number;
  }
  return std::nullopt;
}

}  // namespace host
