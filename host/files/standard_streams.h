#pragma once

#include <string>
#include <string_view>

namespace host {

// Descriptors 0, 1 and 2 that are closed when the program starts are opened on /dev/null, before
// anything else opens a file: otherwise the first file made would take the number and receive
// what is meant for standard output or standard error.
void OpenMissingStandardStreams();

// Text for a line of a message: control characters (and bytes that are not UTF-8) shown as \n,
// \t, \r or \xHH, so that a value or a name holding them still makes one line and no terminal
// takes them for its commands.
std::string Printable(std::string_view text);

// A file's name for the head of a message line ("NAME: reason"): Printable, and at most `longest`
// bytes of it, then "...", so that a name of any length leaves the reason in sight.
std::string ShownName(std::string_view name, size_t longest = 80);

}  // namespace host
