#pragma once

#include <optional>
#include <string>

#include "host/web/text_screen.h"

namespace host {

// The answer a tap on row `row` of the text screen gives: the number of a choice such as
// "2=Soundblaster at 220H" among the lines under the question being asked (the last line on the
// screen that ends with '?'); nothing for any other row.
std::optional<std::string> ChoiceAtRow(const TextScreen& screen, int row);

}  // namespace host
