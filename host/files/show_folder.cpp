/*
 * Settles which folder the show runs from. A --dir value must name an existing folder and is made
 * absolute; without one, the search starts from the executable's own place. Only that search looks
 * for korvid.exe: a --dir folder that lacks it is accepted here.
 */
#include "host/files/show_folder.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "host/files/long_options.h"

#ifndef KORVID_INSTALLED_SHOW_FOLDER
#define KORVID_INSTALLED_SHOW_FOLDER "../lib/korvid"
#endif

namespace host {

namespace fs = std::filesystem;

namespace {

bool HoldsTheShow(const fs::path& folder) {
  std::error_code ec;
  return fs::is_regular_file(folder / "korvid.exe", ec);
}

}  // namespace

fs::path DefaultShowFolder() {
  std::error_code ec;
  // On Linux this link leads to the running binary; if it cannot be resolved, the working
  // directory serves instead.
  const fs::path self = fs::canonical("/proc/self/exe", ec);
  if (ec) return fs::current_path(ec);
  const fs::path own = self.parent_path();
  if (HoldsTheShow(own)) return own;
  // weakly_canonical accepts a path that does not exist, so an absent installed folder simply
  // fails the next test.
  const fs::path installed = fs::weakly_canonical(own / KORVID_INSTALLED_SHOW_FOLDER, ec);
  if (!ec && HoldsTheShow(installed)) return installed;
  return own;
}

std::optional<fs::path> ChooseShowFolder(const std::optional<std::string>& dir,
                                         std::string& error) {
  if (!dir) return DefaultShowFolder();
  std::error_code ec;
  const auto status = fs::status(*dir, ec);
  if (ec || !fs::exists(status)) {
    error = "--dir " + Quoted(*dir) + ": " + (ec ? ec.message() : std::strerror(ENOENT));
    return std::nullopt;
  }
  if (!fs::is_directory(status)) {
    error = "--dir " + Quoted(*dir) + ": " + std::strerror(ENOTDIR);
    return std::nullopt;
  }
  return fs::absolute(*dir, ec);
}

}  // namespace host
