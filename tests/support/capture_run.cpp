/*
 * Runs korvid-capture through the shell in a run folder and gathers what it left there.
 * MakeRunFolder makes such a folder and copies the built programs into it. RunCapture writes the
 * input file, builds the command line and reads output, errors and trace back into a
 * CaptureResult. Folders from MakeRunFolder are registered for removal at the end of the process,
 * so a test may read their files after the run.
 */
#include "tests/support/capture_run.h"

#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace test {

namespace {

// Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted(1, '\'');
  for (const char c : text) {
    if (c == '\'') {
      for (const char q : {'\'', '\\', '\'', '\''}) quoted.push_back(q);
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

std::vector<TraceRow> ParseTrace(const std::string& text) {
  std::vector<TraceRow> rows;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    TraceRow row;
    char dac[16] = {};
    char picture[16] = {};
    unsigned long long frame = 0;
    // The width of 8 keeps each CRC inside its buffer. A line that does not give all seven fields
    // is dropped, and CaptureResult::Frame goes by position, so the rows after it would move up by
    // one.
    if (std::sscanf(line.c_str(), "%llu,%d,%u,%u,%u,%8[0-9a-f],%8[0-9a-f]", &frame, &row.chain4,
                    &row.start, &row.lineCompare, &row.maxScan, dac, picture) == 7) {
      row.frame = frame;
      row.dacCrc = dac;
      row.pictureCrc = picture;
      rows.push_back(row);
    }
  }
  return rows;
}

// The run folders of this test process, removed when it ends (set KORVID_KEEP_RUNS to keep them).
class RunFolders {
 public:
  ~RunFolders() {
    if (std::getenv("KORVID_KEEP_RUNS") != nullptr) return;
    // With an error code to fill, remove_all does not throw out of the destructor when a folder
    // cannot be removed.
    std::error_code ignored;
    for (const auto& dir : dirs_) std::filesystem::remove_all(dir, ignored);
  }
  void Add(const std::filesystem::path& dir) { dirs_.push_back(dir); }

 private:
  std::vector<std::filesystem::path> dirs_;
};

}  // namespace

std::filesystem::path MakeRunFolder() {
  static RunFolders folders;
  static std::atomic<int> counter{0};
  const auto dir = std::filesystem::temp_directory_path() /
                   ("korvid-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // An earlier process with the same id may have left a folder of this name.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Registered before the copying, so the folder is still removed at the end if a copy throws.
  folders.Add(dir);
  for (const char* name : {"korvid.exe", "korvid.001"}) {
    const std::filesystem::path from = std::filesystem::path(KORVID_BIN_DIR) / name;
    if (std::filesystem::exists(from)) std::filesystem::copy_file(from, dir / name);
  }
  return dir;
}

CaptureResult RunCapture(const std::vector<std::string>& args, const std::string& input,
                         const std::filesystem::path& dir) {
  CaptureResult result;
  result.dir = dir.empty() ? MakeRunFolder() : dir;
  { std::ofstream(result.dir / "stdin.txt", std::ios::binary) << input; }
  // The run's own --dir and --trace, unless the arguments give theirs: each may be given once.
  const auto given = [&](const char* option) {
    return std::find(args.begin(), args.end(), option) != args.end();
  };
  // After the cd, relative names in the arguments and the redirections are taken from the run
  // folder.
  std::string command = "cd " + Quote(result.dir.string()) + " && " +
                        Quote(std::string(KORVID_BIN_DIR) + "/korvid-capture") +
                        (given("--dir") ? "" : " --dir .") +
                        (given("--trace") ? "" : " --trace trace.csv");
  for (const auto& arg : args) command += " " + Quote(arg);
  command += " < stdin.txt > stdout.txt 2> stderr.txt";
  const int status = std::system(command.c_str());
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFileText(result.dir / "stdout.txt");
  result.err = ReadFileText(result.dir / "stderr.txt");
  // A folder without a trace.csv gives no rows.
  result.trace = ParseTrace(ReadFileText(result.dir / "trace.csv"));
  return result;
}

std::string Crc32Hex(const uint8_t* data, size_t size) {
  const auto crc = crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size));
  char text[16];
  // Eight lower-case digits with leading zeros, the form ParseTrace accepts; the text 123456789
  // gives cbf43926.
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc));
  return text;
}

std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The stream-buffer iterator takes every byte as it is, where istream_iterator would skip white
  // space.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace test
