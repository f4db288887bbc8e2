/*
 * Starts a program in a process group of its own, feeds it through a pipe and collects its exit
 * code. Start forks and has to come first; Input writes to the pipe until CloseInput, or a Wait
 * that sees the child end, closes it. pid_ is reset once Wait has reaped the child, so Signal and
 * the destructor leave alone an id that the system may have given to another process.
 */
#include "tests/support/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace test {

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  CloseInput();
}

void ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::filesystem::path& dir, const std::filesystem::path& out,
                         const std::filesystem::path& err, int keepFd) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::fflush(nullptr);  // else the child writes out what the test has buffered
  pid_ = fork();
  ASSERT_GE(pid_, 0);
  if (pid_ == 0) {
    setpgid(0, 0);
    for (const auto& e : env) {
      // NAME=value sets a variable and a bare NAME removes it. Only the first = divides, so A=b=c
      // gives A the value b=c.
      const auto eq = e.find('=');
      if (eq == std::string::npos) {
        unsetenv(e.c_str());
      } else {
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
      }
    }
    // _exit skips static destructors, which in this copy of the test process could remove run
    // folders the parent still uses.
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(pipeFds[0], 0);
    close(pipeFds[0]);
    // A write end left open in the child would keep it from ever seeing the end of its input.
    close(pipeFds[1]);
    if (!out.empty() && freopen(out.c_str(), "w", stdout) == nullptr) _exit(126);
    if (!err.empty() && freopen(err.c_str(), "w", stderr) == nullptr) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (int fd = 3; fd < 256; ++fd) {
      if (fd != keepFd) close(fd);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  // Here too, so that a signal to the group cannot come before the child has made it.
  setpgid(pid_, pid_);
  close(pipeFds[0]);
  input_ = pipeFds[1];
}

void ChildProcess::Input(const std::string& text) {
  ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!code_) {
    int status = 0;
    const pid_t done = pid_ > 0 ? waitpid(pid_, &status, WNOHANG) : -1;
    if (done == pid_) {
      const int group = pid_;
      pid_ = -1;
      CloseInput();
      // Signal 0 only asks whether the group still has members; the child itself is already reaped
      // and does not count.
      leftovers_ = kill(-group, 0) == 0;
      if (leftovers_) kill(-group, SIGKILL);
      // A child ended by a signal gives 128 plus the signal's number, so SIGKILL (9) gives 137.
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else if (done < 0 || std::chrono::steady_clock::now() >= until) {
      return std::nullopt;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return code_;
}

void ChildProcess::Signal(int signal) const {
  // Reaches the child alone, while the destructor signals its whole group.
  if (pid_ > 0) kill(pid_, signal);
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // Empty entries are passed over, though a shell takes them as the current folder.
    if (!dir.empty() && access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace test
