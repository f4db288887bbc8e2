// The PCX loader over the regions behind the program's image, as the show reads them: the input
// is the whole korvid.exe. Damaged pictures draw damaged pictures or end with a run-time error;
// they never read or write outside the machine.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "pc/machine.h"
#include "vga/pcx.h"

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    const char* shm = "/dev/shm";
    std::string pattern =
        std::string(access(shm, W_OK) == 0 ? shm : "/tmp") + "/korvid-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

void LoadBothPictures() {
  const uint32_t size = FileSizeOf("korvid.exe");
  LoadPcx("korvid.exe", 0, 0, 32, size - GlyphSheetBytes - LogoBytes, GlyphSheetBytes);
  LoadPcx("korvid.exe", 0, 0, 200, size - LogoBytes, LogoBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = Folder() / "korvid.exe";
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) abort();
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);

  std::istringstream in;
  std::ostringstream console;
  pc::NullHost host;
  pc::Machine machine(host, in, console);
  machine.files.SetDirectory(Folder());
  const int code = pc::RunProgram(machine, LoadBothPictures);
  // A picture is read whole or the read comes short; nothing else can go wrong here.
  if (code != 0 && code != 100) __builtin_trap();
  pc::InstallMachine(nullptr);
  return 0;
}
