#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace host {

// A file the program writes for the user, whole or absent: it is written to a temporary file
// in the folder of its name and renamed to its name only when complete, so a run that fails or
// is stopped leaves whatever was at the name before, and a symbolic link at the name is
// replaced, not written through. A file replaced leaves its permissions to the new one. A name that
// is not a regular file (/dev/null, a terminal, a FIFO) or lies under /dev or /proc (/dev/stdout)
// is written in place, as a stream.
class OutputFile {
 public:
  OutputFile() = default;
  // An unfinished temporary file is removed.
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // What may stand at the name. kReplace: the finished file replaces a file there (a name that
  // is no regular file is written in place, as above). kNew: the name is taken only where nothing
  // has it yet, not even a link or a FIFO, and the finished file never replaces one that came
  // meanwhile (EEXIST either way).
  enum class Name { kReplace, kNew };

  // Makes the temporary file (or opens the name written in place). False with
  // "PATH: reason" in error. A name that could not be given to the finished file (a path too
  // long, a file of another user in a folder that only lets owners replace their files) is
  // refused here, not after the run. A FIFO without a reader is waited for until `stopFd`
  // (when given) becomes readable; the reason is then "Interrupted system call". The temporary
  // file is always made new, under a name of its own (mkstemp's).
  bool Create(const std::string& path, std::string& error, int stopFd = -1,
              Name name = Name::kReplace);

  // The name the user gave.
  const std::string& Path() const { return path_; }
  // The file being written: the temporary file, or the name itself when written in place. For
  // a writer that opens it by its name.
  const std::string& WritingPath() const { return inPlace_ ? path_ : temporary_; }
  bool InPlace() const { return inPlace_; }
  bool IsOpen() const { return fd_ >= 0 || stream_ != nullptr; }

  // The open file, for a writer of another process; -1 once it is a stream.
  int Descriptor() const { return fd_; }
  // The open file as a stream, fully buffered; owned by this object.
  std::FILE* Stream();

  // Writes out what is buffered, closes the file and gives it its name. False with
  // "PATH: reason" in error; the temporary file is removed then.
  bool Commit(std::string& error);
  // Closes the file and removes the temporary file; a name written in place keeps what it got.
  void Discard();

 private:
  void Close();
  bool OpenInPlace(bool fifo, int stopFd, std::string& error);

  std::string path_;
  std::string temporary_;
  bool inPlace_ = false;
  bool replaces_ = true;
  int fd_ = -1;
  std::FILE* stream_ = nullptr;
};

// The identity of a file for telling whether two names name the same one: the file's device and
// inode when it exists (links followed), and its name with its folder's links resolved.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  bool characterDevice = false;  // /dev/null and terminals: any number of outputs may share one
  std::string name;
};
FileIdentity IdentifyFile(const std::string& path);
bool SameFile(const FileIdentity& a, const FileIdentity& b);

}  // namespace host
