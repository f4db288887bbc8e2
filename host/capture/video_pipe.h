#pragma once

#include <sys/types.h>

#include <atomic>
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
// it is -1). It leads a process group of its own, so that what it starts (a script's ffmpeg, a
// child left running) ends with it. Waited for by Wait, or by the destructor.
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
  // A child still running after `patience`, or that has done nothing for `idle` (no time on a
  // processor, nothing in its group running or waiting for a disk), or when a stop signal comes,
  // is killed: Killed() tells, and Idle() for the second. Negative: unbounded. Once it has
  // ended, what is left of its group is killed too.
  bool Wait(std::string& error, std::chrono::milliseconds patience = std::chrono::milliseconds(-1),
            std::chrono::milliseconds idle = std::chrono::milliseconds(-1));
  bool Killed() const { return killed_; }
  bool Idle() const { return idle_; }

 private:
  pid_t pid_ = -1;
  bool killed_ = false;
  bool idle_ = false;
};

// Keeps what a program writes on a pipe (its error messages, or its answer), read on a thread of
// its own, and calls `first` (on that thread) before the first of it. Ends when every writer
// has closed the pipe, or when Text's patience is over.
class ErrorRelay {
 public:
  ErrorRelay(UniqueFd fd, std::function<void()> first);
  ErrorRelay(const ErrorRelay&) = delete;
  ErrorRelay& operator=(const ErrorRelay&) = delete;
  ~ErrorRelay();

  // All it wrote (its beginning, when it wrote much), once every writer has closed the pipe or
  // after `patience`: the program has ended by then, and whatever else holds the pipe open (a
  // child of its that left its group) is not waited for.
  std::string Text(std::chrono::milliseconds patience = std::chrono::seconds(1));

 private:
  UniqueFd fd_;
  std::function<void()> first_;
  std::string text_;
  // When the thread stops reading, in steady_clock's ticks.
  std::atomic<std::chrono::steady_clock::rep> until_{
      std::chrono::steady_clock::time_point::max().time_since_epoch().count()};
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
  // Nothing more comes: the pipe closes once what waits is written, without waiting for it here,
  // so that each of a reader's pipes ends as soon as it can, whichever it reads first.
  void EndInput();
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
