// korvid-icon: the program's icon at one size, from the logo stored in korvid.exe.
//
//   korvid-icon KORVID.EXE SIZE OUT.png

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "host/files/png_file.h"
#include "host/frame/logo_icon.h"

int main(int argc, char** argv) {
  int size = 0;
  // With a wrong argument count the text stays empty, so argv[2] is not touched and the usage
  // message follows.
  const std::string sizeText = argc == 4 ? argv[2] : "";
  const auto [end, ec] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
  // The end check refuses trailing characters: "32px" parses as 32 but stops at the p.
  if (argc != 4 || ec != std::errc() || end != sizeText.data() + sizeText.size()) {
    std::cerr << "usage: korvid-icon KORVID.EXE SIZE OUT.png\n";
    return 64;
  }
  const auto logo = host::LogoRegionOf(argv[1]);
  const auto icon = logo ? host::IconFromLogo(*logo, size) : std::nullopt;
  if (!icon) {
    std::cerr << "korvid-icon: " << argv[1] << ": no logo stored at its end\n";
    return 65;
  }
  std::vector<uint8_t> rgb;
  // Drops the alpha byte: of bytes 4 to 7, the second pixel, 4 to 6 are copied, so 1024 bytes of
  // RGBA become 768 of RGB.
  for (size_t i = 0; i < icon->rgba.size(); i += 4) {
    rgb.insert(rgb.end(), icon->rgba.begin() + static_cast<std::ptrdiff_t>(i),
               icon->rgba.begin() + static_cast<std::ptrdiff_t>(i) + 3);
  }
  const std::string out = argv[3];
  // The picture is written beside its destination and renamed once complete, so a failed write
  // leaves an existing icon as it was.
  const std::string partial = out + ".part";
  std::string error;
  std::error_code fsError;
  if (!host::WriteRgbPng(partial, rgb.data(), size, size, error)) {
    std::filesystem::remove(partial, fsError);
    std::cerr << "korvid-icon: " << error << '\n';
    return 73;
  }
  std::filesystem::rename(partial, out, fsError);
  if (fsError) {
    std::cerr << "korvid-icon: " << out << ": " << fsError.message() << '\n';
    return 73;
  }
  return 0;
}
