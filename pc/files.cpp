/*
 * Carries out DOS-style file operations with POSIX calls and stdio, turning system errors into
 * run-time error numbers. Open puts a stream on the DosFile; Size, Seek, Read and Close return 103
 * for one that has none. Failures go through Fail, which records the path and errno for
 * LastFailure and hands the code back.
 */
#include "pc/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pc {

namespace {

constexpr int kNotOpen = 103;

int DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    default: return 5;
  }
}

}  // namespace

int FileLayer::Fail(int code, const std::filesystem::path& path, int systemError) {
  failure_ = {path, systemError};
  return code;
}

int FileLayer::Open(DosFile& file, const std::string& name) {
  // A file still open on this DosFile is closed first, or its stream would leak; the result of
  // that close is dropped.
  if (file.handle != nullptr) Close(file);
  const std::filesystem::path path = directory_ / name;
  // Opened without waiting, so that a FIFO or a device in the folder cannot hold the program
  // up; only a plain file is a file DOS could have opened, anything else is access refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(DosErrorFromErrno(errno), path, errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      ::fcntl(fd, F_SETFL, O_RDONLY) != 0) {
    // A directory or device passes fstat without setting errno, so a fitting number is chosen for
    // the report. It is taken before close, which can change errno.
    const int error = S_ISDIR(status.st_mode) ? EISDIR : S_ISREG(status.st_mode) ? errno : ENXIO;
    ::close(fd);
    return Fail(5, path, error);
  }
  errno = 0;
  file.handle = ::fdopen(fd, "rb");
  if (file.handle == nullptr) {
    const int error = errno;
    ::close(fd);
    return Fail(DosErrorFromErrno(error), path, error);
  }
  file.path = path;
  return 0;
}

int FileLayer::Size(DosFile& file, uint32_t& size) {
  if (file.handle == nullptr) return Fail(kNotOpen, file.path, EBADF);
  // The size is found by seeking to the end, then the old position is restored so the next read
  // goes on from there.
  const long here = std::ftell(file.handle);
  if (here < 0 || std::fseek(file.handle, 0, SEEK_END) != 0) return Fail(5, file.path, errno);
  const long end = std::ftell(file.handle);
  if (end < 0 || std::fseek(file.handle, here, SEEK_SET) != 0) return Fail(5, file.path, errno);
  size = static_cast<uint32_t>(end);
  return 0;
}

int FileLayer::Seek(DosFile& file, uint32_t position) {
  if (file.handle == nullptr) return Fail(kNotOpen, file.path, EBADF);
  if (std::fseek(file.handle, static_cast<long>(position), SEEK_SET) != 0) {
    return Fail(5, file.path, errno);
  }
  return 0;
}

int FileLayer::Read(DosFile& file, void* buffer, uint32_t count, uint32_t& read) {
  if (file.handle == nullptr) return Fail(kNotOpen, file.path, EBADF);
  read = static_cast<uint32_t>(std::fread(buffer, 1, count, file.handle));
  // Only a stream error gives 100: asking for 16 bytes of a 10-byte file returns 0 with read at
  // 10.
  if (read < count && std::ferror(file.handle)) return Fail(100, file.path, errno);
  return 0;
}

int FileLayer::Close(DosFile& file) {
  if (file.handle == nullptr) return Fail(kNotOpen, file.path, EBADF);
  const int result = std::fclose(file.handle);
  // fclose gives up the stream even when it reports an error, so the handle is cleared either way
  // and cannot be closed twice.
  file.handle = nullptr;
  return result == 0 ? 0 : Fail(5, file.path, errno);
}

}  // namespace pc
