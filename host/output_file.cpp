#include "host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace host {

namespace fs = std::filesystem;

namespace {

std::string Reason(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

// /dev and /proc hold the system's own names (/dev/stdout, /proc/self/fd/1): a file put there in
// place of one would be wrong, so their names are always written in place.
bool SystemName(const fs::path& absolute) {
  auto part = absolute.begin();
  if (part == absolute.end() || ++part == absolute.end()) return false;
  return *part == "dev" || *part == "proc";
}

// The mode a file made by open(2) would get, and always one its owner can read back (a file
// system in memory reports a umask that would leave none). The umask is read once: reading it
// means setting it.
mode_t CreationMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>((0666 & ~mask) | S_IRUSR | S_IWUSR);
  }();
  return mode;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Discard();
    path_ = std::move(other.path_);
    temporary_ = std::move(other.temporary_);
    inPlace_ = other.inPlace_;
    fd_ = std::exchange(other.fd_, -1);
    stream_ = std::exchange(other.stream_, nullptr);
    other.temporary_.clear();
  }
  return *this;
}

bool OutputFile::Create(const std::string& path, std::string& error) {
  Discard();
  path_ = path;
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec).lexically_normal();
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode)) {
    error = Reason(path, EISDIR);
    return false;
  }
  inPlace_ = (exists && !S_ISREG(status.st_mode)) || SystemName(absolute);
  if (inPlace_) {
    // O_TRUNC as a shell's > does; devices and FIFOs ignore it.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      error = Reason(path, errno);
      return false;
    }
    return true;
  }
  fs::path folder = absolute.parent_path();
  const std::string name = absolute.filename().string();
  if (name.empty() || name == "." || name == "..") {
    error = Reason(path, EISDIR);
    return false;
  }
  std::string pattern = (folder / ("." + name + ".XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error = Reason(path, errno);
    return false;
  }
  temporary_ = buffer.data();
  // mkstemp makes the file for its owner alone; the finished file is made as any other.
  ::fchmod(fd_, CreationMode());
  return true;
}

std::FILE* OutputFile::Stream() {
  if (stream_ == nullptr && fd_ >= 0) {
    stream_ = ::fdopen(fd_, "wb");
    if (stream_ != nullptr) {
      fd_ = -1;
      std::setvbuf(stream_, nullptr, _IOFBF, 1 << 16);
    }
  }
  return stream_;
}

void OutputFile::Close() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (fd_ >= 0) ::close(fd_);
  stream_ = nullptr;
  fd_ = -1;
}

bool OutputFile::Commit(std::string& error) {
  int failure = 0;
  if (stream_ != nullptr) {
    if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) failure = errno != 0 ? errno : EIO;
    if (std::fclose(stream_) != 0 && failure == 0) failure = errno;
    stream_ = nullptr;
  }
  if (fd_ >= 0) {
    if (::close(fd_) != 0 && failure == 0) failure = errno;
    fd_ = -1;
  }
  if (failure == 0 && !inPlace_ && !temporary_.empty() &&
      ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    failure = errno;
  }
  if (failure != 0) {
    error = Reason(path_, failure);
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void OutputFile::Discard() {
  Close();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

FileIdentity IdentifyFile(const std::string& path) {
  FileIdentity id;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    id.exists = true;
    id.device = status.st_dev;
    id.inode = status.st_ino;
    id.characterDevice = S_ISCHR(status.st_mode);
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec).lexically_normal();
  fs::path folder = fs::weakly_canonical(absolute.parent_path(), ec);
  if (ec) folder = absolute.parent_path();
  id.name = (folder / absolute.filename()).string();
  return id;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists && b.exists) {
    return a.device == b.device && a.inode == b.inode && !(a.characterDevice && b.characterDevice);
  }
  return a.name == b.name;
}

}  // namespace host
