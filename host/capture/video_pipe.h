#pragma once

#include <sys/types.h>

#include <chrono>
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

  // outputFd, when given, is the child's standard output.
  bool Start(const std::string& path, const std::vector<std::string>& args,
             const std::vector<int>& fds, int errorFd, std::string& error, int outputFd = -1);
  bool Running() const { return pid_ > 0; }
  // True once it has ended with exit code 0; otherwise its exit code or how it ended in error.
  // A child still running after `patience` (unbounded when negative), or when a stop signal
  // comes, is killed: Killed() tells.
  bool Wait(std::string& error,
            std::chrono::milliseconds patience = std::chrono::milliseconds(-1));
  bool Killed() const { return killed_; }

 private:
  pid_t pid_ = -1;
  bool killed_ = false;
};

// Keeps what a program writes on a pipe (its error messages), read on a thread of its own, and
// calls `first` (on that thread) before the first of it. Ends when the writer closes the pipe.
class ErrorRelay {
 public:
  ErrorRelay(UniqueFd fd, std::function<void()> first);
  ErrorRelay(const ErrorRelay&) = delete;
  ErrorRelay& operator=(const ErrorRelay&) = delete;
  ~ErrorRelay();

  // Once the writer has closed the pipe: all it wrote (its beginning, when it wrote much).
  std::string Text();

 private:
  UniqueFd fd_;
  std::function<void()> first_;
  std::string text_;
  std::thread thread_;
};

// Its last line that holds anything, without the line's end.
std::string LastLine(const std::string& text);

// Writes chunks of bytes into a pipe on a thread of its own, so that the program producing them
// and the program reading them run side by side. `prepare` runs on that thread and gives the
// bytes to write for a chunk. A pipe whose reader has gone, or that takes nothing for `stall`
// while bytes wait for it (its reader is stuck: alive, but reading no more), is reported, not
// fatal: later chunks are dropped and the pipe is closed. It never waits on the pipe past a stop
// signal: what waits is dropped then.
class PipeWriter {
 public:
  using Prepare = std::function<std::span<const uint8_t>(const std::vector<uint8_t>& chunk)>;

  // At most `capacity` chunks wait; 0 lets any number wait.
  PipeWriter(UniqueFd fd, size_t capacity, Prepare prepare = {},
             std::chrono::milliseconds stall = std::chrono::seconds(6));
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;
  ~PipeWriter();

  // A buffer to fill for Push, reusing one that has been written.
  std::vector<uint8_t> Spare();
  // Blocks while the queue is full.
  void Push(std::vector<uint8_t> chunk);
  uint64_t Written() const;
  // The reader stopped reading, or the pipe failed otherwise.
  bool Failed() const;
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
  const std::chrono::milliseconds stall_;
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
