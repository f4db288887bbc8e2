#include "host/capture/video_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/run/stop_signal.h"

extern char** environ;

namespace host {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep nothing.
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

int UniqueFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool MakePipe(Pipe& pipe, std::string& error) {
  int fds[2];
  // Close-on-exec is set as the pipe is made, so a program started meanwhile on another thread
  // cannot inherit an end and hold the pipe open.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  pipe.read = UniqueFd(fds[0]);
  pipe.write = UniqueFd(fds[1]);
  // A frame is megabytes: a wider pipe moves it in fewer turns between the two programs. Where
  // the system allows less, the pipe keeps its size.
  ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  return true;
}

std::optional<std::string> FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  const std::string_view dirs(path);
  size_t begin = 0;
  // The bound includes dirs.size() so that an empty last entry counts: for "a:" the second turn
  // has begin = 2 = size, gives an empty entry, and begin = 3 then ends the loop.
  while (begin <= dirs.size()) {
    size_t end = dirs.find(':', begin);
    if (end == std::string_view::npos) end = dirs.size();
    // An empty entry is the current directory.
    std::string dir(dirs.substr(begin, end - begin));
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    // A directory can pass the X_OK test too, so only regular files are accepted.
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    begin = end + 1;
  }
  return std::nullopt;
}

ChildProcess::~ChildProcess() {
  std::string ignored;
  Wait(ignored);
}

bool ChildProcess::Start(const std::string& path, const std::vector<std::string>& args,
                         const std::vector<int>& fds, int errorFd, std::string& error,
                         int outputFd) {
  const int first = 3;
  const int end = first + static_cast<int>(fds.size());
  // Copies above the child's numbers first, so that no dup2 overwrites a descriptor still to
  // be moved and none is a no-op that would leave close-on-exec set.
  std::vector<int> all = fds;
  all.push_back(errorFd);
  all.push_back(outputFd);
  std::vector<UniqueFd> moved(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] < 0) continue;
    moved[i] = UniqueFd(::fcntl(all[i], F_DUPFD_CLOEXEC, end));
    if (moved[i].Get() < 0) {
      error = std::string("cannot pass a pipe to ") + path + ": " + std::strerror(errno);
      return false;
    }
  }
  const int movedError = moved[fds.size()].Get();
  const int movedOutput = moved[fds.size() + 1].Get();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (movedOutput >= 0) {
    posix_spawn_file_actions_adddup2(&actions, movedOutput, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  for (size_t i = 0; i < fds.size(); ++i) {
    posix_spawn_file_actions_adddup2(&actions, moved[i].Get(), first + static_cast<int>(i));
  }
  if (movedError >= 0) posix_spawn_file_actions_adddup2(&actions, movedError, 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, end);

  // A group of its own, led by the child: a give-up or a stop ends all of it, also a script's
  // ffmpeg and what either leaves running.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const int failed =
      ::posix_spawn(&pid_, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    pid_ = -1;
    error = "cannot start " + path + ": " + std::strerror(failed);
    return false;
  }
  return true;
}

namespace {

// What the processes of a group are doing: their time on the processors so far, in clock ticks,
// and whether one of them runs or waits for a disk now.
struct GroupActivity {
  unsigned long long ticks = 0;
  bool busy = false;
};

GroupActivity ActivityOf(pid_t group) {
  GroupActivity activity;
  DIR* processes = ::opendir("/proc");
  // Without /proc, nothing tells that it does nothing.
  if (processes == nullptr) return {0, true};
  while (const dirent* entry = ::readdir(processes)) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    const std::string name = std::string("/proc/") + entry->d_name + "/stat";
    std::FILE* file = std::fopen(name.c_str(), "re");
    if (file == nullptr) continue;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // "pid (name) state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime
    // stime cutime cstime ...": the name may hold anything, up to its last ')'.
    const char* after = read ? std::strrchr(line, ')') : nullptr;
    char state = 0;
    int processGroup = 0;
    unsigned long long user = 0, system = 0, childUser = 0, childSystem = 0;
    if (after == nullptr ||
        std::sscanf(after + 1, " %c %*d %d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %llu %llu",
                    &state, &processGroup, &user, &system, &childUser, &childSystem) != 6 ||
        processGroup != group) {
      continue;
    }
    activity.ticks += user + system + childUser + childSystem;
    if (state == 'R' || state == 'D') activity.busy = true;
  }
  ::closedir(processes);
  return activity;
}

}  // namespace

bool ChildProcess::Wait(std::string& error, std::chrono::milliseconds patience,
                        std::chrono::milliseconds idle) {
  if (pid_ <= 0) return true;
  using Clock = std::chrono::steady_clock;
  // Looked at a few times a second, so that a stop signal, the end of our patience, or a child
  // that has stopped doing anything can end a child that does not end by itself.
  const auto start = Clock::now();
  GroupActivity last = idle.count() >= 0 ? ActivityOf(pid_) : GroupActivity{};
  auto active = start;
  auto looked = start;
  int lost = 0;
  for (;;) {
    // Seen ended but not yet waited for, so that its number still names its group.
    siginfo_t info{};
    const int seen = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    if (seen == 0 && info.si_pid == pid_) break;
    if (seen < 0 && errno != EINTR) {
      lost = errno;
      break;
    }
    const auto now = Clock::now();
    bool giveUp = StopSignal() != 0 || (patience.count() >= 0 && now - start >= patience);
    if (idle.count() >= 0 && now - looked >= std::chrono::milliseconds(250)) {
      looked = now;
      const GroupActivity activity = ActivityOf(pid_);
      if (activity.busy || activity.ticks != last.ticks) {
        active = now;
      } else if (now - active >= idle) {
        giveUp = idle_ = true;
      }
      last = activity;
    }
    if (giveUp) {
      killed_ = true;
      break;
    }
    ::usleep(10000);
  }
  // The child and whatever is left of its group (a script's ffmpeg, a child left running with
  // our pipes open) end with it.
  ::kill(-pid_, SIGKILL);
  if (killed_) ::kill(pid_, SIGKILL);
  int status = 0;
  pid_t done = 0;
  do {
    done = ::waitpid(pid_, &status, 0);
  } while (done < 0 && errno == EINTR);
  pid_ = -1;
  if (lost != 0 || done < 0) {
    error = std::string("lost its encoder: ") + std::strerror(lost != 0 ? lost : errno);
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                            : "signal " + std::to_string(WTERMSIG(status));
  return false;
}

ErrorRelay::ErrorRelay(UniqueFd fd, std::function<void()> first)
    : fd_(std::move(fd)), first_(std::move(first)) {
  thread_ = std::thread([this] {
    char buffer[4096];
    bool told = false;
    for (;;) {
      if (std::chrono::steady_clock::now().time_since_epoch().count() >= until_.load()) break;
      pollfd ready{fd_.Get(), POLLIN, 0};
      const int events = ::poll(&ready, 1, 50);
      if (events < 0 && errno != EINTR) break;
      if (events <= 0) continue;
      const ssize_t n = ::read(fd_.Get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (!told && first_) first_();
      told = true;
      constexpr size_t kKept = 1 << 16;
      if (text_.size() < kKept) {
        text_.append(buffer, std::min(static_cast<size_t>(n), kKept - text_.size()));
      }
    }
  });
}

ErrorRelay::~ErrorRelay() { Text(std::chrono::milliseconds(0)); }

std::string ErrorRelay::Text(std::chrono::milliseconds patience) {
  if (thread_.joinable()) {
    const auto until = std::chrono::steady_clock::now() + patience;
    until_ = std::min(until_.load(), until.time_since_epoch().count());
    thread_.join();
  }
  return text_;
}

std::string LastLine(const std::string& text) {
  size_t end = text.size();
  while (end > 0) {
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    const size_t begin = text.find_last_of("\r\n", end == 0 ? 0 : end - 1);
    const size_t from = begin == std::string::npos ? 0 : begin + 1;
    // For "bad\n  \r\n" the first turn has from = 4 and end = 6 and finds only spaces, so end
    // moves to 4; the next turn returns "bad".
    if (text.find_first_not_of(" \t", from) < end) return text.substr(from, end - from);
    end = from;
  }
  return {};
}

PipeWriter::PipeWriter(UniqueFd fd, size_t capacity, Prepare prepare,
                       std::chrono::milliseconds stall)
    : fd_(std::move(fd)), capacity_(capacity), prepare_(std::move(prepare)), stall_(stall) {
  thread_ = std::thread([this] { Run(); });
}

PipeWriter::~PipeWriter() {
  std::string ignored;
  Close(ignored);
}

// A reused buffer still has its old size and bytes, so the caller must size and fill it; without a
// spare the result is an empty vector.
std::vector<uint8_t> PipeWriter::Spare() {
  std::lock_guard lock(mutex_);
  if (spares_.empty()) return {};
  auto spare = std::move(spares_.back());
  spares_.pop_back();
  return spare;
}

void PipeWriter::Push(std::vector<uint8_t> chunk) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] {
    // Failure and abandonment end the wait too, otherwise a producer would hang on a queue that
    // nobody empties.
    return failed_ || abandoned_ || capacity_ == 0 || queue_.size() < capacity_;
  });
  if (failed_ || abandoned_) return;
  queue_.push_back(std::move(chunk));
  changed_.notify_all();
}

uint64_t PipeWriter::Written() const {
  std::lock_guard lock(mutex_);
  return written_;
}

bool PipeWriter::Failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

void PipeWriter::Abandon() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    // A chunk already taken by Run is not in the queue; Run notices the flag itself between its
    // writes.
    queue_.clear();
  }
  changed_.notify_all();
}

void PipeWriter::EndInput() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
}

bool PipeWriter::Close(std::string& error) {
  if (thread_.joinable()) {
    EndInput();
    thread_.join();
  }
  std::lock_guard lock(mutex_);
  if (failed_) {
    error = failure_;
  } else if (abandoned_) {
    error = "the encoder reported an error";
  }
  return !failed_ && !abandoned_;
}

void PipeWriter::Run() {
  // A reader that has gone must give EPIPE here, not end the whole program.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  // Never blocked in a write: a full pipe is waited on in poll, beside the stop.
  ::fcntl(fd_.Get(), F_SETFL, ::fcntl(fd_.Get(), F_GETFL) | O_NONBLOCK);

  for (;;) {
    std::vector<uint8_t> chunk;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return closing_ || abandoned_ || !queue_.empty(); });
      if (abandoned_ || queue_.empty()) break;
      chunk = std::move(queue_.front());
      queue_.pop_front();
    }
    const std::span<const uint8_t> bytes = prepare_ ? prepare_(chunk) : std::span(chunk);
    size_t done = 0;
    int writeError = 0;
    bool stalled = false;
    bool stopped = false;
    auto taken = std::chrono::steady_clock::now();
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_.Get(), bytes.data() + done, bytes.size() - done);
      if (n >= 0) {
        done += static_cast<size_t>(n);
        taken = std::chrono::steady_clock::now();
        continue;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN) {
        writeError = errno;
        break;
      }
      // The pipe is full: wait for room, for a stop, or until the reader is given up on.
      const int stop = StopSignalFd();
      pollfd fds[2] = {{fd_.Get(), POLLOUT, 0}, {stop, POLLIN, 0}};
      ::poll(fds, stop >= 0 ? 2 : 1, 200);
      if (stop >= 0 && (fds[1].revents & POLLIN) != 0) {
        stopped = true;
        break;
      }
      {
        std::lock_guard lock(mutex_);
        if (abandoned_) break;
      }
      if (stall_.count() > 0 && std::chrono::steady_clock::now() - taken > stall_) {
        stalled = true;
        break;
      }
    }
    std::lock_guard lock(mutex_);
    if (stopped) abandoned_ = true;
    if (abandoned_) {
      queue_.clear();
      changed_.notify_all();
      break;
    }
    if (writeError != 0 || stalled) {
      failed_ = true;
      failure_ = stalled ? "ffmpeg took nothing for " + std::to_string(stall_.count() / 1000) +
                               " s: it stopped reading without ending"
                 : writeError == EPIPE
                     ? "the encoder stopped reading"
                     : std::string("cannot write to the encoder: ") + std::strerror(writeError);
      queue_.clear();
    } else {
      ++written_;
      if (spares_.size() < capacity_ + 1) spares_.push_back(std::move(chunk));
    }
    changed_.notify_all();
    if (failed_) break;
  }
  // The reader sees the end of its input as soon as everything is written.
  fd_.Reset();
}

}  // namespace host
