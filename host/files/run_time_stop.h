#pragma once

#include <string>

#include "pc/machine.h"

namespace host {

// One line for the user about a run the run-time error stop ended, beside the run-time's own
// "Runtime error NNN at ..." on standard output: the file (or the input) and what is wrong with
// it. `lastLine` is the line the console read last, the answer of a stop for a number.
std::string DescribeRunTimeStop(const pc::RunTimeStop& stop, const std::string& lastLine);

}  // namespace host
