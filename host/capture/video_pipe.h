#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace host {

// A file descriptor, closed with its owner.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return fd_; }
  int Release();
  void Reset();

 private:
  int fd_ = -1;
};

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};
// Both ends close on exec; false with the reason in error.
bool MakePipe(Pipe& pipe, std::string& error);

// The full path of an executable found on PATH, or nothing.
std::optional<std::string> FindOnPath(const std::string& name);

// A program started with chosen descriptors: the child's descriptor 3, 4, ... are the given
// ones, its standard input and output are /dev/null, its standard error is errorFd (ours when
// it is -1). Waited for by Wait, or by the destructor.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  bool Start(const std::string& path, const std::vector<std::string>& args,
             const std::vector<int>& fds, int errorFd, std::string& error);
  bool Running() const { return pid_ > 0; }
  // The child's exit code, or a description of how it ended, once it has ended.
  bool Wait(std::string& error);

 private:
  pid_t pid_ = -1;
};

// Passes what a program writes on a pipe to our standard error, on a thread of its own, and
// calls `first` (on that thread) before the first of it. Ends when the writer closes the pipe.
class ErrorRelay {
 public:
  ErrorRelay(UniqueFd fd, std::function<void()> first);
  ErrorRelay(const ErrorRelay&) = delete;
  ErrorRelay& operator=(const ErrorRelay&) = delete;
  ~ErrorRelay();

 private:
  UniqueFd fd_;
  std::function<void()> first_;
  std::thread thread_;
};

// Writes chunks of bytes into a pipe on a thread of its own, so that the program producing them
// and the program reading them run side by side. `prepare` runs on that thread and gives the
// bytes to write for a chunk. A pipe whose reader has gone is reported, not fatal: later chunks
// are dropped.
class PipeWriter {
 public:
  using Prepare = std::function<std::span<const uint8_t>(const std::vector<uint8_t>& chunk)>;

  // At most `capacity` chunks wait; 0 lets any number wait.
  PipeWriter(UniqueFd fd, size_t capacity, Prepare prepare = {});
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;
  ~PipeWriter();

  // A buffer to fill for Push, reusing one that has been written.
  std::vector<uint8_t> Spare();
  // Blocks while the queue is full.
  void Push(std::vector<uint8_t> chunk);
  uint64_t Written() const;
  // From any thread: the reader will read no more. What waits is dropped, what comes is
  // dropped, and the pipe closes as soon as no write is under way.
  void Abandon();
  // Writes what still waits, closes the pipe and ends the thread. False with the reason when
  // the reader stopped reading before everything was written.
  bool Close(std::string& error);

 private:
  void Run();

  UniqueFd fd_;
  const size_t capacity_;
  Prepare prepare_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<uint8_t>> queue_;
  std::vector<std::vector<uint8_t>> spares_;
  bool closing_ = false;
  bool failed_ = false;
  bool abandoned_ = false;
  std::string failure_;
  uint64_t written_ = 0;
  std::thread thread_;
};

}  // namespace host
