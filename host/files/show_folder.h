#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace host {

// The show's folder is the machine's current directory, where the program opens korvid.exe and
// korvid.001 by their bare names, as a DOS drive an emulator mounts from a folder. The host's own
// working directory stays the user's, for the files the user asks for.

// The folder that holds the running program's real file (links resolved) when it holds
// korvid.exe; otherwise the installed show's folder found from there, so that an installed tree
// can be moved; otherwise the program's own folder.
std::filesystem::path DefaultShowFolder();

// The show's folder for a --dir value, or the default without one. A --dir that is not a folder
// gives nothing, and error says why.
std::optional<std::filesystem::path> ChooseShowFolder(const std::optional<std::string>& dir,
                                                      std::string& error);

}  // namespace host
