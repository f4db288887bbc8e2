/*
 * Words the reason a run stopped as one line for the user. A stop that carries a file failure is
 * described from its code together with the system's errno; only a stop without one is tested for
 * a rejected number, and the rest just give their code. File names and the typed answer pass
 * through ShownName and Quoted on their way into the message.
 */
#include "host/files/run_time_stop.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "host/files/long_options.h"
#include "host/files/standard_streams.h"

namespace host {

namespace {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kReadFailed = 100;
constexpr int kNotANumber = 106;

std::string DescribeFile(int code, const pc::FileFailure& failure) {
  const std::string path = ShownName(failure.path.string());
  const bool program = failure.path.filename() == "korvid.exe";
  switch (code) {
    case kFileNotFound:
    case kPathNotFound:
      return path + ": no such file" +
             (program ? "; the show's folder (--dir) must hold it" : std::string());
    case kAccessDenied:
      // The code alone cannot tell a folder or a device from a refused file, so errno decides; its
      // other values go on to strerror below.
      if (failure.systemError == EISDIR) return path + ": a folder, not a file";
      if (failure.systemError == ENXIO) return path + ": not a plain file (a FIFO or a device)";
      break;
    case kReadFailed:
      // Here errno 0 stands for a file that ended early. Its size only adds detail: when it cannot
      // be had, the message goes without it.
      if (failure.systemError == 0) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(failure.path, ec);
        const std::string bytes = ec ? std::string() : " (" + std::to_string(size) + " bytes)";
        return path + ": too short" + bytes +
               (program ? " to hold the show's pictures" : ": the show reads past its end");
      }
      break;
    default: break;
  }
  // strerror(0) would speak of success, so a failure without an errno is shown as EIO.
  const int error = failure.systemError != 0 ? failure.systemError : EIO;
  return path + ": cannot be read: " + std::strerror(error);
}

}  // namespace

std::string DescribeRunTimeStop(const pc::RunTimeStop& stop, const std::string& lastLine) {
  if (stop.file) return DescribeFile(stop.code, *stop.file);
  if (stop.code == kNotANumber) {
    return "standard input: the answer " + Quoted(lastLine) +
           " is not a whole number (decimal, or hexadecimal after $)";
  }
  return "the show stopped with run-time error " + std::to_string(stop.code);
}

}  // namespace host
