#pragma once

#include <string>
#include <string_view>

namespace host {

// Descriptors 0, 1 and 2 that are closed when the program starts are opened on /dev/null, before
// anything else opens a file: otherwise the first file made would take the number and receive
// what is meant for standard output or standard error.
void OpenMissingStandardStreams();

// Text for a line of a message: control characters shown as \n, \t, \r or \xHH, so that a value
// or a name holding them still makes one line.
std::string Printable(std::string_view text);

}  // namespace host
