// korvid-tune: makes korvid.001, our four-channel module, from its song text.
//   korvid-tune SONG_TEXT MODULE

#include <fstream>
#include <iostream>

#include "tools/tune/mod_file.h"
#include "tools/tune/song_text.h"

// Builds the whole module in memory before the output is opened, so a bad song leaves an existing
// module as it was. The exit status tells the failures apart: 64 usage, 66 unreadable input, 65
// bad song, 73 failed write.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: korvid-tune SONG_TEXT MODULE\n";
    return 64;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "korvid-tune: cannot read " << argv[1] << '\n';
    return 66;
  }
  std::string error;
  const auto song = tune::ReadSongText(in, error);
  std::vector<uint8_t> bytes;
  if (!song || !tune::WriteModule(*song, bytes, error)) {
    std::cerr << argv[1] << ": " << error << '\n';
    return 65;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes, so the test below also catches a late write error.
  out.close();
  if (!out) {
    std::cerr << "korvid-tune: cannot write " << argv[2] << '\n';
    return 73;
  }
  return 0;
}
