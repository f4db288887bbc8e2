// korvid-art: turns the editable sources of the show's two pictures into their PCX regions and
// writes korvid.exe as the program followed by the two regions.
//
//   korvid-art glyphs SOURCE OUT.pcx    the 320 x 32 glyph sheet of the 16 x 16 font
//   korvid-art logo SOURCE OUT.pcx      the 320 x 200 logo
//   korvid-art pack OUT PROGRAM SHEET.pcx LOGO.pcx

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/art/glyph_sheet.h"
#include "tools/art/logo.h"
#include "tools/art/pcx_encode.h"
#include "vga/pcx.h"

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw art::ArtError("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

// Written beside the target and renamed over it, so a failed step leaves no half file.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                std::filesystem::perms perms = std::filesystem::perms::none) {
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw art::ArtError("cannot write " + path);
  }
  if (perms != std::filesystem::perms::none) std::filesystem::permissions(temporary, perms);
  std::filesystem::rename(temporary, path);
}

void Pack(const std::string& out, const std::string& program, const std::string& sheetPath,
          const std::string& logoPath) {
  std::vector<uint8_t> file = ReadBytes(program);
  const std::vector<uint8_t> sheet = ReadBytes(sheetPath);
  const std::vector<uint8_t> logo = ReadBytes(logoPath);
  // The show finds the regions from the end of its file alone, so their lengths must be exact.
  if (sheet.size() != GlyphSheetBytes) {
    throw art::ArtError(sheetPath + " is " + std::to_string(sheet.size()) + " bytes, not " +
                        std::to_string(GlyphSheetBytes));
  }
  if (logo.size() != LogoBytes) {
    throw art::ArtError(logoPath + " is " + std::to_string(logo.size()) + " bytes, not " +
                        std::to_string(LogoBytes));
  }
  file.insert(file.end(), sheet.begin(), sheet.end());
  file.insert(file.end(), logo.begin(), logo.end());
  WriteBytes(out, file, std::filesystem::status(program).permissions());
}

// How much of its region a picture's rows take: the room that is left for the artwork.
void Report(const std::string& name, const art::Image& image, uint32_t regionBytes) {
  std::cout << "korvid-art: the " << name << "'s pixel rows take "
            << art::EncodePcxRows(image).size() << " of the " << regionBytes - 128 - 769
            << " bytes its region holds\n";
}

int Usage() {
  std::cerr << "usage: korvid-art glyphs SOURCE OUT.pcx\n"
               "       korvid-art logo SOURCE OUT.pcx\n"
               "       korvid-art pack OUT PROGRAM SHEET.pcx LOGO.pcx\n";
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 3 && args[0] == "glyphs") {
      const art::Image sheet = art::BuildGlyphSheet(ReadText(args[1]));
      WriteBytes(args[2], art::EncodePcxRegion(sheet, GlyphSheetBytes, "glyph sheet"));
      Report("glyph sheet", sheet, GlyphSheetBytes);
    } else if (args.size() == 3 && args[0] == "logo") {
      const art::Image logo = art::RenderLogo(ReadText(args[1]));
      WriteBytes(args[2], art::EncodePcxRegion(logo, LogoBytes, "logo"));
      Report("logo", logo, LogoBytes);
    } else if (args.size() == 5 && args[0] == "pack") {
      Pack(args[1], args[2], args[3], args[4]);
    } else {
      return Usage();
    }
  } catch (const std::exception& error) {
    std::cerr << "korvid-art: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
