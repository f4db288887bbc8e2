#include "host/files/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "host/files/standard_streams.h"

namespace host {

namespace fs = std::filesystem;

namespace {

std::string Reason(const std::string& path, int error) {
  return ShownName(path) + ": " + std::strerror(error);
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

// Gives `from` the name `to` where nothing has that name yet; 0, or the reason.
int RenameNew(const std::string& from, const std::string& to) {
#if defined(RENAME_NOREPLACE) && !defined(__EMSCRIPTEN__)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A file system without that rename: a second link fails where the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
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
    replaces_ = other.replaces_;
    fd_ = std::exchange(other.fd_, -1);
    stream_ = std::exchange(other.stream_, nullptr);
    other.temporary_.clear();
  }
  return *this;
}

bool OutputFile::Create(const std::string& path, std::string& error, int stopFd, Name taking) {
  Discard();
  path_ = path;
  replaces_ = taking == Name::kReplace;
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec).lexically_normal();
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  // Only a name that does not exist yet may fail to be looked up: any other reason (a name too
  // long, a loop of links, a folder that cannot be searched) would stop its renaming too.
  if (!exists && errno != ENOENT) {
    error = Reason(path, errno);
    return false;
  }
  if (exists && S_ISDIR(status.st_mode)) {
    error = Reason(path, EISDIR);
    return false;
  }
  struct stat entry {};
  const bool present = ::lstat(path.c_str(), &entry) == 0;
  if (!replaces_ && present) {
    error = Reason(path, EEXIST);
    return false;
  }
  inPlace_ = replaces_ && ((exists && !S_ISREG(status.st_mode)) || SystemName(absolute));
  if (inPlace_) return OpenInPlace(exists && S_ISFIFO(status.st_mode), stopFd, error);
  fs::path folder = absolute.parent_path();
  const std::string name = absolute.filename().string();
  if (name.empty() || name == "." || name == "..") {
    error = Reason(path, EISDIR);
    return false;
  }
#if defined(__EMSCRIPTEN__)
  // The page's folder in memory has one owner and no limit on names but NAME_MAX.
  const size_t room = NAME_MAX - 8;
#else
  struct stat folderStatus {};
  if (present && ::stat(folder.c_str(), &folderStatus) == 0 && (folderStatus.st_mode & S_ISVTX) &&
      entry.st_uid != ::geteuid() && folderStatus.st_uid != ::geteuid() && ::geteuid() != 0) {
    // A folder such as /tmp lets only a file's owner replace it.
    error = Reason(path, EPERM);
    return false;
  }
  // The temporary's name is the file's own with a dot before and six characters after, cut short
  // where that would be longer than the file system allows a name to be.
  long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  const size_t room = static_cast<size_t>(std::max(longest, 16L)) - 8;
#endif
  std::string pattern = (folder / ("." + name.substr(0, room) + ".XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error = Reason(path, errno);
    return false;
  }
  temporary_ = buffer.data();
  // mkstemp makes the file for its owner alone; the finished file is made as any other, or with
  // the permissions of the file it replaces.
  const bool replaces = present && S_ISREG(entry.st_mode);
  ::fchmod(fd_, replaces ? (entry.st_mode & 0777) : CreationMode());
  return true;
}

bool OutputFile::OpenInPlace(bool fifo, int stopFd, std::string& error) {
  // O_TRUNC as a shell's > does; devices and FIFOs ignore it.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  if (!fifo) {
    fd_ = ::open(path_.c_str(), kFlags, 0666);
    if (fd_ < 0) {
      error = Reason(path_, errno);
      return false;
    }
    return true;
  }
  // A FIFO opens once a reader has it open. Waiting for that in open itself could not be ended
  // by a stop that came just before: the open is tried again until then instead.
  for (;;) {
    fd_ = ::open(path_.c_str(), kFlags | O_NONBLOCK, 0666);
    if (fd_ >= 0) {
      ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
      return true;
    }
    if (errno != ENXIO) {
      error = Reason(path_, errno);
      return false;
    }
    pollfd stop{stopFd, POLLIN, 0};
    if (::poll(&stop, stopFd >= 0 ? 1 : 0, 20) > 0) {
      error = Reason(path_, EINTR);
      return false;
    }
  }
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
  if (failure == 0 && !inPlace_ && !temporary_.empty()) {
    failure = replaces_ ? (::rename(temporary_.c_str(), path_.c_str()) == 0 ? 0 : errno)
                        : RenameNew(temporary_, path_);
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
  fs::path named = path;
  // A link to a file not made yet names that file: its output would be the other one's.
  for (int hops = 0; !id.exists && hops < 40; ++hops) {
    struct stat link {};
    if (::lstat(named.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
    const fs::path target = fs::read_symlink(named, ec);
    if (ec) break;
    named = target.is_absolute() ? target : fs::absolute(named, ec).parent_path() / target;
  }
  const fs::path absolute = fs::absolute(named, ec).lexically_normal();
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
