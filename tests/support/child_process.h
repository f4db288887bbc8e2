#pragma once

// A program the test starts and ends: in a process group of its own, its standard input a pipe
// the test writes, its standard output and error into files; killed with its group when the
// test leaves it running.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test {

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Starts argv (searched on PATH) in `dir`. env: variables to set ("NAME=value") or to remove
  // ("NAME"). out and err: files for standard output and error (empty: the test's own). keepFd:
  // a descriptor the child keeps open, beside its three standard ones. A failure is the test's.
  void Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::filesystem::path& dir, const std::filesystem::path& out,
             const std::filesystem::path& err, int keepFd = -1);

  // Writes to its standard input; closes it.
  void Input(const std::string& text);
  void CloseInput();

  // The exit code (128 + the signal for one that ended it) once it has ended within the time, or
  // nothing; asked again, the same code. Once it has ended, no process of its group may be left:
  // those left are killed, and told by LeftProcessesBehind.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  void Signal(int signal) const;
  bool LeftProcessesBehind() const { return leftovers_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::optional<int> code_;
  bool leftovers_ = false;
};

// Whether an executable of that name is on PATH.
bool OnPath(const std::string& program);

}  // namespace test
