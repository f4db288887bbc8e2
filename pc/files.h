#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace pc {

// DOS's file services as the run-time reaches them: open an existing file, take its size, move
// the file pointer, read, close. Names are bare names, looked up in the machine's current
// directory. Every operation is checked at once; a failure ends the program through the
// run-time error stop (2 file not found, 3 path not found, 4 too many open files, 5 access
// refused, 100 a read that came short, 103 a file that is not open).
//
// Files are opened for reading only: the program only reads, and a running program's own file
// cannot be opened for writing on this system. Sizes and positions are full width.
struct DosFile {
  std::FILE* handle = nullptr;
  std::filesystem::path path;  // the file open on the handle
};

// The file operation that failed last: which file, and the system's error number (0 for a read
// that came short of what was asked). The host tells the user from it what is wrong.
struct FileFailure {
  std::filesystem::path path;
  int systemError = 0;
};

class FileLayer {
 public:
  explicit FileLayer(std::filesystem::path directory = ".") : directory_(std::move(directory)) {}

  const std::filesystem::path& Directory() const { return directory_; }
  void SetDirectory(std::filesystem::path directory) { directory_ = std::move(directory); }

  // Each returns 0 on success or the run-time error number. The caller decides what to stop.
  int Open(DosFile& file, const std::string& name);
  int Size(DosFile& file, uint32_t& size);
  int Seek(DosFile& file, uint32_t position);
  // Reads up to count bytes; read gets the number read. Reaching the end of the file is no error.
  int Read(DosFile& file, void* buffer, uint32_t count, uint32_t& read);
  int Close(DosFile& file);

  const FileFailure& LastFailure() const { return failure_; }
  // A read that came short where the caller needed every byte.
  void NoteShortRead(const DosFile& file) { failure_ = {file.path, 0}; }

 private:
  int Fail(int code, const std::filesystem::path& path, int systemError);

  std::filesystem::path directory_;
  FileFailure failure_;
};

}  // namespace pc
