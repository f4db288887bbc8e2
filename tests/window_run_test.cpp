// korvid.exe itself, under a virtual X server: the window shows the frames the capture program
// computes, and every way of ending it early ends it at once with the exit code of a break.

#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "host/look/look.h"
#include "host/look/sharp_layout.h"
#include "tests/support/capture_run.h"
#include "tests/support/indexed_png.h"

namespace {

// How long a window, a manager or an ending may take before the test gives up: a few seconds at
// most for a show under the sanitizers (whose window and renderer start slowly), many times
// that here, so that only one that never comes stops a test. These tests run one at a time,
// each with the machine to itself (see tests/CMakeLists.txt), and say what they saw when they
// give up.
constexpr std::chrono::milliseconds kStartBound{60000};
constexpr std::chrono::milliseconds kEndBound{15000};

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr double kFrameSeconds = 1796.0 / 125875.0;

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A program started in its own process group; killed with its group if the test leaves it.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // env: variables to set ("NAME=value") or to remove ("NAME"). The child's standard input is
  // the read end of a pipe the test writes through Input().
  void Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const fs::path& dir, const fs::path& out, const fs::path& err, int extraFd = -1) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::fflush(nullptr);  // else the child writes out what the test has buffered
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      setpgid(0, 0);
      for (const auto& e : env) {
        const auto eq = e.find('=');
        if (eq == std::string::npos) {
          unsetenv(e.c_str());
        } else {
          setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
      }
      if (chdir(dir.c_str()) != 0) _exit(126);
      dup2(pipeFds[0], 0);
      close(pipeFds[0]);
      close(pipeFds[1]);
      if (!out.empty() && freopen(out.c_str(), "w", stdout) == nullptr) _exit(126);
      if (!err.empty() && freopen(err.c_str(), "w", stderr) == nullptr) _exit(126);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      for (int fd = 3; fd < 256; ++fd) {
        if (fd != extraFd) close(fd);
      }
      execvp(args[0], args.data());
      _exit(127);
    }
    setpgid(pid_, pid_);
    close(pipeFds[0]);
    input_ = pipeFds[1];
  }

  void Input(const std::string& text) {
    ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void CloseInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

  // The exit code once the process has ended within the time, or nothing.
  std::optional<int> Wait(milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    while (true) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        const int group = pid_;
        pid_ = -1;
        CloseInput();
        // Nothing of it may be left behind.
        leftovers_ = kill(-group, 0) == 0;
        if (leftovers_) kill(-group, SIGKILL);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (Clock::now() >= until) return std::nullopt;
      std::this_thread::sleep_for(milliseconds(5));
    }
  }

  void Signal(int signal) const { kill(pid_, signal); }
  bool LeftProcessesBehind() const { return leftovers_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  bool leftovers_ = false;
};

// A virtual X server on a display number of its own.
class VirtualDisplay {
 public:
  bool Start(std::string& why, const std::string& screen = "1024x768x24") {
    int fds[2];
    if (pipe(fds) != 0) {
      why = "no pipe";
      return false;
    }
    const fs::path log = fs::temp_directory_path() / ("korvid-xvfb-" + std::to_string(getpid()));
    // -noreset: a client that connects as the last one leaves (the window manager after a show)
    // would otherwise find the server in the middle of its reset, and fail.
    server_.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                   "-nolisten", "tcp", "-noreset"},
                  {}, fs::temp_directory_path(), {}, log, fds[1]);
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    std::string number;
    char c = 0;
    const int bound = static_cast<int>(kStartBound.count());
    while (poll(&p, 1, bound) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      why = "Xvfb did not start: " + ReadText(log);
      return false;
    }
    name_ = ":" + number;
    return true;
  }
  const std::string& Name() const { return name_; }

 private:
  Child server_;
  std::string name_;
};

std::string Command(const std::string& display, const std::string& command) {
  const std::string line = "DISPLAY=" + display + " timeout 10 " + command + " 2>/dev/null";
  std::string out;
  if (FILE* p = popen(line.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    pclose(p);
  }
  return out;
}

// The id of the show's window once it exists.
std::string WaitForWindow(const std::string& display, milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  do {
    std::istringstream ids(Command(display, "xdotool search --onlyvisible --name '^korvid$'"));
    std::string id;
    if (ids >> id) return id;
    std::this_thread::sleep_for(milliseconds(10));
  } while (Clock::now() < until);
  return {};
}

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const {
    return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
  }
};

std::optional<RgbImage> ReadPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  RgbImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return std::nullopt;
  return out;
}

uint32_t Rgb(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]); }

struct Match {
  int samples = 0;
  int agreeing = 0;
  int pictureSamples = 0;  // where the frame shows something other than its most common colour
  int pictureAgreeing = 0;
  bool barsBlack = true;
  double Share() const { return samples == 0 ? 0.0 : static_cast<double>(agreeing) / samples; }
  double PictureShare() const {
    return pictureSamples == 0 ? 0.0 : static_cast<double>(pictureAgreeing) / pictureSamples;
  }
};

// The colour most of the picture has, and how many pixels have another.
uint32_t MostCommonColour(const RgbImage& picture, int* others = nullptr) {
  std::map<uint32_t, int> counts;
  for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3) ++counts[Rgb(&picture.rgb[i])];
  const auto most = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  if (others != nullptr) *others = picture.width * picture.height - most->second;
  return most->first;
}

// Compares a screenshot of the window with a 320 x 400 frame shown 4:3 and letterboxed. The
// sharp scaler makes every screen pixel from the one or two picture pixels (per axis) within
// half an enlarged pixel of its centre; its colour must lie within the range of theirs, up to
// the rounding of the two 6-bit to 8-bit conversions. So inside a picture pixel the colour is
// exact, and along its edges a blend of its neighbours. Outside the picture the window is black.
Match Compare(const RgbImage& shot, const RgbImage& frame) {
  Match m;
  int w = shot.width;
  int h = shot.height;
  if (w * 3 > h * 4) {
    w = (h * 4 + 1) / 3;
  } else {
    h = (w * 3 + 2) / 4;
  }
  const int x0 = (shot.width - w) / 2;
  const int y0 = (shot.height - h) / 2;
  const double reachX = 0.5 / ((w + 319) / 320) + 0.05;
  const double reachY = 0.5 / ((h + 399) / 400) + 0.05;
  const uint32_t background = MostCommonColour(frame);
  for (int y = 0; y < shot.height; y += 2) {
    for (int x = 0; x < shot.width; x += 2) {
      const uint8_t* s = shot.At(x, y);
      if (x < x0 || x >= x0 + w || y < y0 || y >= y0 + h) {
        if (Rgb(s) != 0) m.barsBlack = false;
        continue;
      }
      const double cx = (x - x0 + 0.5) * 320.0 / w;
      const double cy = (y - y0 + 0.5) * 400.0 / h;
      const int left = std::clamp(static_cast<int>(std::floor(cx - reachX)), 0, 319);
      const int right = std::clamp(static_cast<int>(std::floor(cx + reachX)), 0, 319);
      const int top = std::clamp(static_cast<int>(std::floor(cy - reachY)), 0, 399);
      const int bottom = std::clamp(static_cast<int>(std::floor(cy + reachY)), 0, 399);
      int low[3] = {255, 255, 255};
      int high[3] = {0, 0, 0};
      for (const int px : {left, right}) {
        for (const int py : {top, bottom}) {
          const uint8_t* f = frame.At(px, py);
          for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], int{f[c]});
            high[c] = std::max(high[c], int{f[c]});
          }
        }
      }
      bool agree = true;
      for (int c = 0; c < 3; ++c) agree = agree && s[c] >= low[c] - 4 && s[c] <= high[c] + 4;
      ++m.samples;
      if (agree) ++m.agreeing;
      const bool single = left == right && top == bottom;
      if (single && Rgb(frame.At(left, top)) != background) {
        ++m.pictureSamples;
        if (agree) ++m.pictureAgreeing;
      }
    }
  }
  return m;
}

std::vector<uint8_t> LookedScreen(const test::IndexedFrame& frame, host::Look look, int width,
                                  int height);

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    bin = KORVID_BIN_DIR;
    if (!fs::exists(bin / "korvid.exe")) GTEST_SKIP() << "korvid.exe is not built";
  }

  void NeedDisplay(const std::string& screen = "1024x768x24") {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!OnPath(tool)) {
        GTEST_SKIP() << tool << " is not installed (Debian packages xvfb, xdotool, imagemagick)";
      }
    }
    std::string why;
    ASSERT_TRUE(display.Start(why, screen)) << why;
  }

  // korvid.exe, started from the folder that holds it, on the virtual display.
  void StartShow(Child& show, const fs::path& dir,
                 const std::string& renderer = "SDL_RENDER_DRIVER",
                 const std::vector<std::string>& options = {},
                 const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {"./korvid.exe"};
    argv.insert(argv.end(), options.begin(), options.end());
    // Started without a terminal, a failure would wait in a message box for a click: here it
    // is written down instead.
    std::vector<std::string> environment = {"DISPLAY=" + display.Name(), "WAYLAND_DISPLAY",
                                            "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy", renderer,
                                            "KORVID_MESSAGE_BOX_LOG=" + (dir / "box.txt").string()};
    const auto leaks = LeakOptions();
    environment.insert(environment.end(), leaks.begin(), leaks.end());
    environment.insert(environment.end(), env.begin(), env.end());
    show.Start(argv, environment, bin, dir / "out.txt", dir / "err.txt");
  }

  // Under the sanitizers korvid.exe's leaks are checked, but for the blocks that the system
  // libraries behind its window keep to the end (D-Bus, Mesa's software rasterizer), named in
  // tests/lsan.supp. Mesa unloads its driver at the end, which would leave its blocks without a
  // name to be told by: preloaded, it stays. The sanitizer's own library is then not the first
  // one loaded, which it is told to accept. What was left out is not told: standard error holds
  // the program's own lines only.
  static std::vector<std::string> LeakOptions() {
    const char* inherited = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> env = {
        std::string("ASAN_OPTIONS=") + (inherited != nullptr ? inherited : "") +
            ":verify_asan_link_order=0",
        "LSAN_OPTIONS=print_suppressions=0:suppressions=" KORVID_SOURCE_DIR "/tests/lsan.supp"};
#if defined(__SANITIZE_ADDRESS__)
    for (const char* driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                               "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so"}) {
      if (fs::exists(driver)) env.push_back(std::string("LD_PRELOAD=") + driver);
    }
#endif
    return env;
  }

  // A capture run (with `args`) giving the pictures of frames from to to.
  static test::CaptureResult CaptureFrames(std::vector<std::string> args, int from, int to) {
    for (int frame = from; frame <= to; ++frame) {
      args.push_back("--png");
      args.push_back(std::to_string(frame) + ":f" + std::to_string(frame) + ".png");
    }
    return test::RunCapture(args);
  }

  // The frame of those that the screenshot shows best.
  static Match BestMatch(const RgbImage& shot, const test::CaptureResult& frames, int from,
                         int to, int& bestFrame) {
    Match best;
    for (int frame = from; frame <= to; ++frame) {
      const auto png = ReadPng(frames.dir / ("f" + std::to_string(frame) + ".png"));
      if (!png) continue;
      const Match m = Compare(shot, *png);
      if (m.agreeing + m.pictureAgreeing > best.agreeing + best.pictureAgreeing) {
        best = m;
        bestFrame = frame;
      }
    }
    return best;
  }

  static std::optional<RgbImage> Screenshot(const std::string& display, const std::string& window,
                                            const fs::path& path) {
    Command(display, "import -window " + window + " PNG24:" + path.string());
    return ReadPng(path);
  }

  static void SleepUntil(Clock::time_point opened, double frames) {
    std::this_thread::sleep_until(
        opened + std::chrono::duration_cast<Clock::duration>(
                     std::chrono::duration<double>(frames * kFrameSeconds)));
  }

  // The first of frames 35, 70, ... 420 with something on it (where a comparison means much),
  // and whether there is one.
  static int FirstFrameWithAPicture(bool& somethingShown) {
    std::vector<std::string> probe;
    for (int frame = 35; frame <= 420; frame += 35) {
      probe.push_back("--png");
      probe.push_back(std::to_string(frame) + ":probe" + std::to_string(frame) + ".png");
    }
    const auto probed = test::RunCapture(probe);
    somethingShown = false;
    for (int frame = 35; frame <= 420 && probed.exitCode == 0; frame += 35) {
      const auto png = ReadPng(probed.dir / ("probe" + std::to_string(frame) + ".png"));
      int others = 0;
      if (png) MostCommonColour(*png, &others);
      if (others >= 320 * 400 / 200) {
        somethingShown = true;
        return frame;
      }
    }
    return 35;
  }

  // Checks a screenshot against the frames from to to, as the first whole-run test does.
  static void ExpectShows(const RgbImage& shot, const test::CaptureResult& frames, int from,
                          int to, bool somethingShown, const std::string& what) {
    int bestFrame = 0;
    const Match best = BestMatch(shot, frames, from, to, bestFrame);
    const std::string which = what + ": best frame " + std::to_string(bestFrame) + " of " +
                              std::to_string(from) + " to " + std::to_string(to);
    EXPECT_GT(best.samples, shot.width * shot.height / 8) << which;  // most of it the picture
    EXPECT_GE(best.Share(), 0.995) << which;
    if (somethingShown) {
      // A title line is a small part of the screen: a hundred samples inside its letters.
      EXPECT_GT(best.pictureSamples, 100) << which;
      EXPECT_GE(best.PictureShare(), 0.99) << which;
    }
    EXPECT_TRUE(best.barsBlack) << which;
  }

  // Waits until the file holds `lines` lines that contain `needle`; they are given.
  static std::vector<std::string> WaitForLines(const fs::path& path, const std::string& needle,
                                               size_t lines, milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    std::vector<std::string> found;
    do {
      found.clear();
      std::istringstream text(ReadText(path));
      std::string line;
      while (std::getline(text, line)) {
        if (line.find(needle) != std::string::npos) found.push_back(line);
      }
      if (found.size() >= lines) break;
      std::this_thread::sleep_for(milliseconds(20));
    } while (Clock::now() < until);
    return found;
  }

  // Whether a window manager says so on the display (EWMH's check window on the root).
  static bool ManagerRuns(const std::string& name) {
    Display* x = XOpenDisplay(name.c_str());
    if (x == nullptr) return false;
    bool runs = false;
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (check != None &&
        XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &left, &data) == Success) {
      runs = count == 1;
    }
    if (data != nullptr) XFree(data);
    XCloseDisplay(x);
    return runs;
  }

  // One round of the full-screen test; `target` is a frame with something on it.
  void FullScreenRound(const std::string& what, int target, bool somethingShown) {
    SCOPED_TRACE(what);
    const fs::path dir = test::MakeRunFolder();
    Child show;
    StartShow(show, dir, "SDL_RENDER_DRIVER",
              {"--sound", "none", "--fullscreen", "--window", "800x500"}, PicturesIn(dir));
    const std::string window = WaitForWindow(display.Name(), kStartBound);
    ASSERT_FALSE(window.empty()) << "no window" << WhatWasSeen(dir);
    const auto opened = Clock::now();
    SleepUntil(opened, target);
    Command(display.Name(), "import -window root PNG24:" + (dir / "screen.png").string());
    // F12 tells the frame on screen just after: the one shot is at most 40 frames before it.
    Command(display.Name(), "xdotool key --window " + window + " F12");
    const uint64_t first = SavedFrame(dir, 1);
    Command(display.Name(), "xdotool key --window " + window + " F11");
    SleepUntil(opened, target + 140);
    const auto windowed = Screenshot(display.Name(), window, dir / "window.png");
    Command(display.Name(), "xdotool key --window " + window + " F12");
    const uint64_t second = SavedFrame(dir, 2);
    show.Signal(SIGTERM);
    const auto code = show.Wait(kEndBound);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 255);
    ASSERT_GT(first, 40u) << WhatWasSeen(dir);
    ASSERT_GT(second, first) << WhatWasSeen(dir);

    const int from = static_cast<int>(first) - 40;
    const auto shots = CaptureFrames({}, from, static_cast<int>(first));
    ASSERT_EQ(shots.exitCode, 0) << shots.err;
    const auto screen = ReadPng(dir / "screen.png");
    ASSERT_TRUE(screen) << "no screenshot";
    ASSERT_EQ(screen->width, 1280);
    ASSERT_EQ(screen->height, 720);
    ExpectShows(*screen, shots, from, static_cast<int>(first), somethingShown, "full screen");

    const int from2 = static_cast<int>(second) - 40;
    const auto shots2 = CaptureFrames({}, from2, static_cast<int>(second));
    ASSERT_EQ(shots2.exitCode, 0) << shots2.err;
    ASSERT_TRUE(windowed) << "no screenshot";
    EXPECT_EQ(windowed->width, 800) << "not the window asked for";
    EXPECT_EQ(windowed->height, 500) << "not the window asked for";
    ExpectShows(*windowed, shots2, from2, static_cast<int>(second), somethingShown, "windowed");
    EXPECT_EQ(ReadText(dir / "out.txt"), "Sound Device?\n0=No Sound\n1=PC Speaker\n"
                                         "2=Soundblaster at 220H\n0\n")
        << "the answer is shown after the question, as if typed";
  }

  // The environment that makes dir/pictures the user's pictures folder, for F12.
  static std::vector<std::string> PicturesIn(const fs::path& dir) {
    fs::create_directories(dir / "pictures");
    fs::create_directories(dir / "config");
    std::ofstream(dir / "config" / "user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"" << (dir / "pictures").string() << "\"\n";
    return {"XDG_CONFIG_HOME=" + (dir / "config").string()};
  }

  // One round of the huge window's test, with the renderer named (the CPU's for none).
  void HugeWindowRound(const std::string& renderer, int target,
                       const test::CaptureResult& expected, bool somethingShown);

  // The frame that the count-th F12 saved, from the line on standard error; 0 for none.
  static uint64_t SavedFrame(const fs::path& dir, size_t count) {
    const auto lines = WaitForLines(dir / "err.txt", "saved as", count, milliseconds(20000));
    if (lines.size() < count) return 0;
    const std::string& line = lines[count - 1];
    const auto at = line.find("frame ");
    return at == std::string::npos ? 0 : std::stoull(line.substr(at + 6));
  }

  // What the test saw when it gave up waiting: the show's output, the X server's windows and,
  // where one runs, the window manager's log.
  std::string WhatWasSeen(const fs::path& dir = {}) const {
    std::string seen;
    if (!dir.empty()) {
      seen += "\n--- korvid.exe's standard output:\n" + ReadText(dir / "out.txt") +
              "\n--- its standard error:\n" + ReadText(dir / "err.txt");
    }
    if (!display.Name().empty()) {
      seen += "\n--- the X server's windows (xwininfo -root -tree):\n" +
              (OnPath("xwininfo") ? Command(display.Name(), "xwininfo -root -tree")
                                  : std::string("(xwininfo is not installed: Debian package "
                                                "x11-utils)\n"));
    }
    if (!managerDir.empty()) {
      seen += "--- openbox's output:\n" + ReadText(managerDir / "openbox.out") +
              ReadText(managerDir / "openbox.err");
    }
    return seen;
  }

  // Starts openbox on the display, with a configuration and cache of its own, and waits until it
  // has started. Its check window on the root comes at the start of its start-up, but a window
  // asked to be shown before the start-up is over stays in openbox's queue, not shown, until
  // the next event of the display arrives (on a virtual display with no one at it, never): so
  // it has started when it runs its start-up command, its last step before it waits for events.
  void StartManager(Child& manager) {
    managerDir = test::MakeRunFolder();
    const fs::path ready = managerDir / "started";
    manager.Start({"openbox", "--sm-disable", "--startup", "touch '" + ready.string() + "'"},
                  {"DISPLAY=" + display.Name(),
                   "XDG_CONFIG_HOME=" + (managerDir / "config").string(),
                   "XDG_CACHE_HOME=" + (managerDir / "cache").string()},
                  managerDir, managerDir / "openbox.out", managerDir / "openbox.err");
    const auto until = Clock::now() + kStartBound;
    while (!(fs::exists(ready) && ManagerRuns(display.Name())) && Clock::now() < until) {
      std::this_thread::sleep_for(milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(ready) && ManagerRuns(display.Name()))
        << "openbox did not start" << WhatWasSeen();
  }

  // The class of a window (WM_CLASS: its instance and class names), read from the server.
  static std::pair<std::string, std::string> WindowClass(const std::string& name,
                                                         const std::string& window) {
    std::pair<std::string, std::string> found;
    Display* x = XOpenDisplay(name.c_str());
    if (x == nullptr) return found;
    XClassHint hint{};
    if (XGetClassHint(x, static_cast<Window>(std::stoul(window)), &hint) != 0) {
      found = {hint.res_name != nullptr ? hint.res_name : "",
               hint.res_class != nullptr ? hint.res_class : ""};
      if (hint.res_name != nullptr) XFree(hint.res_name);
      if (hint.res_class != nullptr) XFree(hint.res_class);
    }
    XCloseDisplay(x);
    return found;
  }

  // A window on the root titled `title` (SDL's message box has a title and no class), or 0.
  static unsigned long TopWindowTitled(const std::string& name, const std::string& title,
                                       milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    Display* x = XOpenDisplay(name.c_str());
    if (x == nullptr) return 0;
    unsigned long found = 0;
    do {
      Window root = 0;
      Window parent = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
          XTextProperty text{};
          if (XGetWMName(x, children[i], &text) != 0 && text.value != nullptr) {
            if (reinterpret_cast<const char*>(text.value) == title) found = children[i];
            XFree(text.value);
          }
        }
        if (children != nullptr) XFree(children);
      }
      if (found == 0) std::this_thread::sleep_for(milliseconds(20));
    } while (found == 0 && Clock::now() < until);
    XCloseDisplay(x);
    return found;
  }

  fs::path bin;
  VirtualDisplay display;
  fs::path managerDir;  // openbox's folder, where one runs
};

TEST_F(WindowRun, WithoutADisplayItSaysSoAndAsksNothing) {
  const fs::path dir = test::MakeRunFolder();
  Child show;
  std::vector<std::string> env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  const auto leaks = LeakOptions();
  env.insert(env.end(), leaks.begin(), leaks.end());
  show.Start({"./korvid.exe"}, env, bin, dir / "out.txt", dir / "err.txt");
  show.Input("0\n");
  const auto code = show.Wait(milliseconds(10000));
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 69);
  EXPECT_EQ(ReadText(dir / "out.txt"), "") << "the questions were asked";
  const std::string err = ReadText(dir / "err.txt");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("DISPLAY"), std::string::npos) << err;
}

// A failure before the show is the run-time's own line on standard output (where the show has
// one), one line on standard error naming the file or the value and what is wrong, and, without
// a terminal as here (the menu starts it so), the same line in a message box.
TEST_F(WindowRun, AFailureBeforeTheShowIsOneLineAndAMessageBoxWithoutATerminal) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  struct Case {
    const char* what;
    std::function<std::vector<std::string>(const fs::path&)> options;
    int code;
    std::string out;   // in the show's own output
    std::string line;  // in the line, after "korvid.exe: "
  };
  const Case cases[] = {
      {"a folder without korvid.exe",
       [](const fs::path& dir) {
         fs::create_directory(dir / "empty");
         return std::vector<std::string>{"--sound", "none", "--dir", (dir / "empty").string()};
       },
       2, "Runtime error 002 at ", "/empty/korvid.exe: no such file"},
      {"an empty korvid.exe",
       [](const fs::path& dir) {
         fs::create_directory(dir / "short");
         std::ofstream(dir / "short" / "korvid.exe");
         return std::vector<std::string>{"--sound", "none", "--dir", (dir / "short").string()};
       },
       100, "Runtime error 100 at ", "/short/korvid.exe: too short (0 bytes)"},
      {"a --dir that is no folder",
       [](const fs::path&) { return std::vector<std::string>{"--dir", "/no/such/folder"}; }, 64,
       "", "--dir /no/such/folder: No such file or directory"},
      {"a rate left out",
       [](const fs::path&) { return std::vector<std::string>{"--sound", "sb:"}; }, 64, "",
       "--sound \"sb:\": the mixing rate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = test::MakeRunFolder();
    Child show;
    StartShow(show, dir, "SDL_RENDER_DRIVER", c.options(dir));
    show.CloseInput();
    const auto code = show.Wait(kStartBound);
    ASSERT_TRUE(code) << "still running" << WhatWasSeen(dir);
    EXPECT_EQ(*code, c.code);
    const std::string out = ReadText(dir / "out.txt");
    if (c.out.empty()) {
      EXPECT_EQ(out, "");
    } else {
      EXPECT_NE(out.find(c.out), std::string::npos) << out;
    }
    const std::string err = ReadText(dir / "err.txt");
    const std::string first = err.substr(0, err.find('\n'));
    EXPECT_EQ(first.rfind("korvid.exe: ", 0), 0u) << err;
    EXPECT_NE(first.find(c.line), std::string::npos) << err;
    if (c.code != 64) {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // The box, titled with the program's name, shows the same line.
    EXPECT_EQ(ReadText(dir / "box.txt"), "korvid.exe: " + first + "\n");
  }
}

// The real message box comes up on the display and waits for its OK, which Enter gives.
TEST_F(WindowRun, TheMessageBoxWaitsForItsOk) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = test::MakeRunFolder();
  Child show;
  StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "sb:"}, {"KORVID_MESSAGE_BOX_LOG"});
  const unsigned long box = TopWindowTitled(display.Name(), "korvid.exe", kStartBound);
  ASSERT_NE(box, 0u) << "no message box" << WhatWasSeen(dir);
  EXPECT_FALSE(show.Wait(milliseconds(300))) << "it did not wait for the box";
  Command(display.Name(), "xdotool key --window " + std::to_string(box) + " Return");
  const auto code = show.Wait(kEndBound);
  ASSERT_TRUE(code) << "still running after the box's OK" << WhatWasSeen(dir);
  EXPECT_EQ(*code, 64);
  EXPECT_NE(ReadText(dir / "err.txt").find("--sound \"sb:\""), std::string::npos);
}

// The window's class is the program's name as the menu entry knows it, and a window asked for
// larger than the screen is made to fit it, with a line that says so.
TEST_F(WindowRun, ItsClassIsKorvidAndATooLargeWindowFitsTheScreen) {
  NeedDisplay("1280x1024x24");
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = test::MakeRunFolder();
  Child show;
  StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "none", "--window", "16384x16384"});
  const std::string window = WaitForWindow(display.Name(), kStartBound);
  ASSERT_FALSE(window.empty()) << "no window" << WhatWasSeen(dir);
  EXPECT_EQ(WindowClass(display.Name(), window), std::make_pair(std::string("korvid"),
                                                                std::string("korvid")));
  std::istringstream geometry(
      Command(display.Name(), "xdotool getwindowgeometry --shell " + window));
  std::map<std::string, int> at;
  for (std::string line; std::getline(geometry, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) at[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
  }
  EXPECT_EQ(at["WIDTH"], 1280);
  EXPECT_EQ(at["HEIGHT"], 960);
  EXPECT_GE(at["X"], 0);
  EXPECT_GE(at["Y"], 0);
  const auto lines = WaitForLines(dir / "err.txt", "usable area", 1, kEndBound);
  ASSERT_EQ(lines.size(), 1u) << WhatWasSeen(dir);
  EXPECT_NE(lines[0].find("--window 16384x16384"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("1280x960"), std::string::npos) << lines[0];
  show.Signal(SIGTERM);
  const auto code = show.Wait(kEndBound);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 255);
}

TEST_F(WindowRun, ShowsTheFramesOfTheCaptureProgramAndEndsWhenTheWindowIsClosed) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;

  // The first frame worth comparing: one with something on it, in the first seconds.
  std::vector<std::string> probe;
  for (int frame = 35; frame <= 420; frame += 35) {
    probe.push_back("--png");
    probe.push_back(std::to_string(frame) + ":probe" + std::to_string(frame) + ".png");
  }
  const auto probed = test::RunCapture(probe);
  ASSERT_EQ(probed.exitCode, 0) << probed.err;
  int first = 35;
  bool somethingShown = false;
  for (int frame = 35; frame <= 420 && !somethingShown; frame += 35) {
    const auto png = ReadPng(probed.dir / ("probe" + std::to_string(frame) + ".png"));
    ASSERT_TRUE(png);
    int others = 0;
    MostCommonColour(*png, &others);
    if (others >= 320 * 400 / 200) {
      first = frame;
      somethingShown = true;
    }
  }
  // The window shows frame n about n frames after it opens, a little later where the start of
  // the renderer or a busy machine holds it up: the candidates reach back 40 frames.
  const int target = first + 40;
  const auto expected = CaptureFrames({}, target - 40, target + 10);
  ASSERT_EQ(expected.exitCode, 0) << expected.err;

  // The CPU's scaler (chosen where, as here, the only renderer rasterizes in software) and
  // SDL's OpenGL renderer, which a graphics card would run.
  for (const std::string renderer : {"", "opengl"}) {
    SCOPED_TRACE(renderer.empty() ? "cpu" : renderer);
    const fs::path dir = test::MakeRunFolder();
    Child show;
    StartShow(show, dir,
              renderer.empty() ? std::string("SDL_RENDER_DRIVER") : "SDL_RENDER_DRIVER=" + renderer);
    show.Input("0\n");
    const std::string window = WaitForWindow(display.Name(), kStartBound);
    ASSERT_FALSE(window.empty()) << "no window" << WhatWasSeen(dir);
    const auto opened = Clock::now();
    // Another shape than 4:3, so the picture is letterboxed.
    Command(display.Name(), "xdotool windowsize " + window + " 900 600");
    SleepUntil(opened, target);
    const auto shot = Screenshot(display.Name(), window, dir / "shot.png");
    ASSERT_TRUE(shot) << "no screenshot";
    EXPECT_EQ(shot->width, 900);
    EXPECT_EQ(shot->height, 600);

    int bestFrame = 0;
    const Match best = BestMatch(*shot, expected, target - 40, target + 10, bestFrame);
    const std::string which = "best frame " + std::to_string(bestFrame) + " of " +
                              std::to_string(target - 40) + " to " + std::to_string(target + 10);
    EXPECT_GT(best.samples, 100000) << which;
    EXPECT_GE(best.Share(), 0.995) << which;
    if (somethingShown) {
      EXPECT_GT(best.pictureSamples, 200) << which;
      EXPECT_GE(best.PictureShare(), 0.99) << which;
    }
    EXPECT_TRUE(best.barsBlack);
    std::printf("%s: matched %s: %.4f of %d samples, %.4f of %d in the picture\n",
                renderer.empty() ? "cpu" : renderer.c_str(), which.c_str(), best.Share(),
                best.samples, best.PictureShare(), best.pictureSamples);

    Command(display.Name(), "xdotool windowclose " + window);
    const auto code = show.Wait(kEndBound);
    ASSERT_TRUE(code) << "still running after its window was closed" << WhatWasSeen(dir);
    EXPECT_EQ(*code, 255) << ReadText(dir / "err.txt");
    EXPECT_FALSE(show.LeftProcessesBehind());
  }
}

// A key typed in the window during the first title line ends the title after that line, so
// that by frame 300 the show is in the part after it, as the capture program shows with the key.
TEST_F(WindowRun, AKeyTypedInTheWindowReachesTheShow) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const int target = 300;
  const auto expected = CaptureFrames({"--key", "70:space"}, target - 40, target + 10);
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  const auto without = CaptureFrames({}, target, target);
  ASSERT_EQ(without.exitCode, 0) << without.err;

  const fs::path dir = test::MakeRunFolder();
  Child show;
  StartShow(show, dir);
  show.Input("0\n");
  const std::string window = WaitForWindow(display.Name(), kStartBound);
  ASSERT_FALSE(window.empty()) << "no window" << WhatWasSeen(dir);
  const auto opened = Clock::now();
  SleepUntil(opened, 70);
  Command(display.Name(), "xdotool key --window " + window + " space");
  SleepUntil(opened, target);
  const auto shot = Screenshot(display.Name(), window, dir / "shot.png");
  ASSERT_TRUE(shot) << "no screenshot";
  int bestFrame = 0;
  const Match best = BestMatch(*shot, expected, target - 40, target + 10, bestFrame);
  EXPECT_GE(best.Share(), 0.995) << "best frame " << bestFrame;
  EXPECT_GE(best.PictureShare(), 0.99) << "best frame " << bestFrame;
  // Without the key the picture there is another one.
  int ignored = 0;
  EXPECT_LT(BestMatch(*shot, without, target, target, ignored).Share(), 0.9);

  show.Signal(SIGTERM);
  const auto code = show.Wait(kEndBound);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 255);
}

TEST_F(WindowRun, SignalsEndItAtOnceInTheDialogueAndInTheShow) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  struct Case {
    const char* when;
    bool answer;
    int signal;
  };
  for (const Case c : {Case{"in the dialogue", false, SIGINT}, Case{"in the show", true, SIGTERM},
                       Case{"in the show", true, SIGINT}}) {
    const fs::path dir = test::MakeRunFolder();
    Child show;
    StartShow(show, dir);
    if (c.answer) {
      show.Input("0\n");
      ASSERT_FALSE(WaitForWindow(display.Name(), kStartBound).empty())
          << "no window" << WhatWasSeen(dir);
    } else {
      const auto until = Clock::now() + kStartBound;
      while (ReadText(dir / "out.txt").empty() && Clock::now() < until) {
        std::this_thread::sleep_for(milliseconds(10));
      }
      ASSERT_FALSE(ReadText(dir / "out.txt").empty()) << "no question asked" << WhatWasSeen(dir);
    }
    show.Signal(c.signal);
    const auto code = show.Wait(kEndBound);
    ASSERT_TRUE(code) << "still running after signal " << c.signal << " " << c.when
                      << WhatWasSeen(dir);
    EXPECT_EQ(*code, 255) << c.when << "\n" << ReadText(dir / "err.txt");
    EXPECT_FALSE(show.LeftProcessesBehind());
    EXPECT_TRUE(WaitForWindow(display.Name(), milliseconds(0)).empty()) << "window left open";
  }
}

// Another program can make the window larger than any surface SDL can make (up to 32767 a
// side): the window draws a part the size of the screen in its middle, and goes on as before
// once it is small again. Moved so that its middle is on the screen, the part shows the show.
// With the CPU's scaler. SDL's OpenGL renderer draws a part the same way, but Mesa's software
// rasterizer takes the window's size from the X server itself, and a resize that comes between
// the window's look at the size and the driver's still reaches the driver, which fails at that
// size: that round would test Mesa's timing, not ours.
TEST_F(WindowRun, AHugeWindowShowsThePictureInItsMiddle) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  bool somethingShown = false;
  const int target = FirstFrameWithAPicture(somethingShown) + 40;
  const auto expected = CaptureFrames({}, target - 40, target + 10);
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  HugeWindowRound("", target, expected, somethingShown);
}

void WindowRun::HugeWindowRound(const std::string& renderer, int target,
                                const test::CaptureResult& expected, bool somethingShown) {
  const fs::path dir = test::MakeRunFolder();
  Child show;
  StartShow(show, dir,
            renderer.empty() ? std::string("SDL_RENDER_DRIVER") : "SDL_RENDER_DRIVER=" + renderer,
            {"--sound", "none"});
  const std::string window = WaitForWindow(display.Name(), kStartBound);
  ASSERT_FALSE(window.empty()) << ReadText(dir / "err.txt");
  const auto opened = Clock::now();
  Command(display.Name(), "xdotool windowsize " + window + " 32767 32767");
  // The screen is 1024 x 768: the part's corner is this far into the window.
  Command(display.Name(), "xdotool windowmove " + window + " -15871 -15999");
  SleepUntil(opened, target);
  Command(display.Name(), "import -window root PNG24:" + (dir / "screen.png").string());
  const auto screen = ReadPng(dir / "screen.png");
  ASSERT_TRUE(screen) << "no screenshot";
  ExpectShows(*screen, expected, target - 40, target + 10, somethingShown, "a huge window");

  Command(display.Name(), "xdotool windowsize " + window + " 640 480");
  Command(display.Name(), "xdotool windowmove " + window + " 0 0");
  std::this_thread::sleep_for(milliseconds(500));
  const auto ended = show.Wait(milliseconds(0));
  ASSERT_FALSE(ended) << "ended with " << *ended << ": " << ReadText(dir / "err.txt");
  const auto small = Screenshot(display.Name(), window, dir / "small.png");
  ASSERT_TRUE(small) << "no screenshot";
  EXPECT_EQ(small->width, 640);
  show.Signal(SIGTERM);
  const auto code = show.Wait(kEndBound);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 255) << ReadText(dir / "err.txt");
}

// Started with its standard output into a pipe that nobody reads any more (`korvid | head -c 1`)
// the show goes on: what it writes there is only a copy of what the window shows.
TEST_F(WindowRun, AStandardOutputThatGoesAwayDoesNotEndTheShow) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = test::MakeRunFolder();
  int gone[2];
  ASSERT_EQ(pipe(gone), 0);
  // As StartShow does, but with the pipe for standard output, its reader closed.
  std::vector<std::string> environment = {"DISPLAY=" + display.Name(), "WAYLAND_DISPLAY",
                                          "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"};
  const auto leaks = LeakOptions();
  environment.insert(environment.end(), leaks.begin(), leaks.end());
  Child piped;
  piped.Start({"./korvid.exe", "--sound", "none"}, environment, bin,
              "/proc/self/fd/" + std::to_string(gone[1]), dir / "err.txt");
  close(gone[0]);
  close(gone[1]);
  const std::string window = WaitForWindow(display.Name(), kStartBound);
  ASSERT_FALSE(window.empty()) << ReadText(dir / "err.txt");
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_FALSE(piped.Wait(milliseconds(0))) << "ended: " << ReadText(dir / "err.txt");
  piped.Signal(SIGTERM);
  const auto code = piped.Wait(kEndBound);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 255) << ReadText(dir / "err.txt");
}

// Full screen from the start, then F11: the picture fills the screen at 4:3, centred, and the
// window comes back at the size asked for, with the picture laid out for the window as it really
// is. Without a window manager nobody carries out SDL's request for full screen: the window
// covers the screen itself. With one (openbox), the manager does it.
TEST_F(WindowRun, FullScreenFillsTheScreenAndF11GivesTheWindowBack) {
  NeedDisplay("1280x720x24");  // wider than 4:3, so the picture stands between black bars
  if (IsSkipped() || HasFatalFailure()) return;
  bool somethingShown = false;
  const int target = FirstFrameWithAPicture(somethingShown) + 40;
  FullScreenRound("without a window manager", target, somethingShown);
  if (HasFatalFailure()) return;
  if (!OnPath("openbox")) {
    std::printf("openbox is not installed (Debian package openbox): no round with a manager\n");
    return;
  }
  Child manager;
  StartManager(manager);
  if (HasFatalFailure()) return;
  FullScreenRound("with openbox", target, somethingShown);
}

// A window manager that does not answer (here openbox, stopped once it has started) never shows
// the window, and SDL waits for it to inside its call that shows the window: a signal ends the
// show all the same, at once.
TEST_F(WindowRun, ASignalEndsItWhileAManagerThatDoesNotAnswerHoldsTheWindowBack) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  if (!OnPath("openbox")) GTEST_SKIP() << "openbox is not installed (Debian package openbox)";
  Child manager;
  StartManager(manager);
  if (HasFatalFailure()) return;
  manager.Signal(SIGSTOP);
  const fs::path dir = test::MakeRunFolder();
  Child show;
  StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "none"});
  const auto until = Clock::now() + kStartBound;
  while (Command(display.Name(), "xdotool search --name '^korvid$'").empty() &&
         Clock::now() < until) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_FALSE(Command(display.Name(), "xdotool search --name '^korvid$'").empty())
      << "no window made" << WhatWasSeen(dir);
  // Made, then asked to be shown a moment later: by now the show waits for it.
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_TRUE(WaitForWindow(display.Name(), milliseconds(0)).empty()) << "shown all the same";
  show.Signal(SIGTERM);
  const auto code = show.Wait(kEndBound);
  const std::string seen = code ? "" : WhatWasSeen(dir);  // with openbox still stopped
  manager.Signal(SIGCONT);
  ASSERT_TRUE(code) << "still running after SIGTERM" << seen;
  EXPECT_EQ(*code, 255) << WhatWasSeen(dir);
  EXPECT_FALSE(show.LeftProcessesBehind());
}

// F12 saves the frame on screen, Pause holds the show: the frame counter stands still while it
// is held, and the key that releases it does not reach the show, which goes on as if it had
// never stopped.
TEST_F(WindowRun, F12SavesTheFrameOnScreenAndPauseHoldsTheShow) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const fs::path dir = test::MakeRunFolder();
  const fs::path pictures = dir / "pictures";
  Child show;
  StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "none"}, PicturesIn(dir));
  const std::string window = WaitForWindow(display.Name(), kStartBound);
  ASSERT_FALSE(window.empty()) << "no window" << WhatWasSeen(dir);
  const auto opened = Clock::now();
  const auto key = [&](const std::string& name) {
    Command(display.Name(), "xdotool key --window " + window + " " + name);
  };
  const auto frameSaved = [&](size_t count) { return SavedFrame(dir, count); };

  // In the first title line, where a key would end the titles early.
  SleepUntil(opened, 70);
  key("Pause");
  std::this_thread::sleep_for(milliseconds(300));
  key("F12");
  const uint64_t held = frameSaved(1);
  ASSERT_GT(held, 0u) << WhatWasSeen(dir);
  std::this_thread::sleep_for(milliseconds(1000));
  key("F12");
  EXPECT_EQ(frameSaved(2), held) << "the frames went on while held";
  key("space");  // releases the show, and only that
  std::this_thread::sleep_for(milliseconds(3000));
  key("F12");
  const uint64_t after = frameSaved(3);
  EXPECT_GT(after, held + 100) << "the show did not go on";

  show.Signal(SIGTERM);
  const auto code = show.Wait(kEndBound);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 255);

  // The pictures are the capture program's of the same frames, without any key.
  char name[32];
  const auto saved = [&](uint64_t frame, const char* suffix) {
    std::snprintf(name, sizeof name, "korvid-%05llu%s.png", static_cast<unsigned long long>(frame),
                  suffix);
    return pictures / name;
  };
  const auto expected = test::RunCapture(
      {"--png", std::to_string(held) + ":held.png", "--png", std::to_string(after) + ":after.png"});
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  for (const auto& [frame, capture] : {std::pair{held, "held.png"}, std::pair{after, "after.png"}}) {
    const auto mine = ReadPng(saved(frame, ""));
    const auto theirs = ReadPng(expected.dir / capture);
    ASSERT_TRUE(mine && theirs) << saved(frame, "");
    EXPECT_EQ(mine->width, 320);
    EXPECT_EQ(mine->height, 400);
    EXPECT_TRUE(mine->rgb == theirs->rgb) << "frame " << frame << " is not the capture's";
    EXPECT_EQ(test::ReadFileBytes(saved(frame, "")), test::ReadFileBytes(expected.dir / capture))
        << "frame " << frame << ": not the file korvid-capture --png writes";
    const auto wide = ReadPng(saved(frame, "-4x3"));
    ASSERT_TRUE(wide) << saved(frame, "-4x3");
    EXPECT_EQ(wide->width, 1280);
    EXPECT_EQ(wide->height, 960);
    const Match m = Compare(*wide, *theirs);
    EXPECT_GE(m.Share(), 0.999) << "frame " << frame << " at 4:3";
    // The frame as on screen: the window's size, the look it draws there.
    const auto screen = ReadPng(saved(frame, "-screen"));
    ASSERT_TRUE(screen) << saved(frame, "-screen");
    const auto indexed = test::ReadIndexedPng(expected.dir / capture);
    ASSERT_TRUE(indexed);
    EXPECT_GE(screen->width, 320);
    EXPECT_TRUE(screen->rgb ==
                LookedScreen(*indexed, host::Look::kAuto, screen->width, screen->height))
        << "frame " << frame << " is not as on screen";
  }
  // Had the releasing key reached the show, the titles would have ended early.
  const auto keyed = test::RunCapture({"--key", std::to_string(held + 1) + ":space", "--png",
                                       std::to_string(after) + ":keyed.png"});
  ASSERT_EQ(keyed.exitCode, 0) << keyed.err;
  const auto withKey = ReadPng(keyed.dir / "keyed.png");
  const auto mine = ReadPng(saved(after, ""));
  ASSERT_TRUE(withKey && mine);
  EXPECT_FALSE(withKey->rgb == mine->rgb) << "frame " << after << " does not tell";
  for (const auto& entry : fs::directory_iterator(pictures)) {
    EXPECT_EQ(entry.path().extension(), ".png") << "left behind: " << entry.path();
  }
}

// The frame as the look draws it in a window of width x height, black around.
std::vector<uint8_t> LookedScreen(const test::IndexedFrame& frame, host::Look look, int width,
                                  int height) {
  const host::SharpLayout layout = host::LayoutSharp(width, height);
  const host::LookTables tables =
      host::LookTablesFor(look, layout.width, layout.height, layout.factorX, layout.factorY);
  uint32_t colours[256];
  host::DacToArgb(frame.dac, colours);
  std::vector<uint32_t> argb(static_cast<size_t>(width) * height, 0xFF000000u);
  host::DrawLook(tables, frame.picture.data(), colours,
                 argb.data() + static_cast<size_t>(layout.y) * width + layout.x, width);
  std::vector<uint8_t> rgb(argb.size() * 3);
  for (size_t i = 0; i < argb.size(); ++i) {
    for (int c = 0; c < 3; ++c) rgb[3 * i + c] = static_cast<uint8_t>(argb[i] >> (16 - 8 * c));
  }
  return rgb;
}

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 256;
  int largest = 0;
  for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

double MeanOf(const std::vector<uint8_t>& rgb) {
  double sum = 0;
  for (const uint8_t v : rgb) sum += v;
  return sum / static_cast<double>(rgb.size());
}

// The vga look on screen: at 1600 x 1200 the scan lines, three pixels apart, by the CPU and by
// OpenGL alike and as the look's tables draw them, as bright as the sharp look; F10 turns to the
// next look; at 1152 x 864 auto is the sharp look, pixel for pixel.
TEST_F(WindowRun, TheVgaLookShowsItsLinesWhereTheyFitOnEveryPath) {
  NeedDisplay("1920x1440x24");
  if (IsSkipped() || HasFatalFailure()) return;
  // The logo stands still from frame 710 to 1010.
  const auto capture = test::RunCapture({"--frames", "1-900", "--png", "900:logo.png"});
  ASSERT_EQ(capture.exitCode, 0) << capture.err;
  const auto logo = test::ReadIndexedPng(capture.dir / "logo.png");
  ASSERT_TRUE(logo);
  const auto vga = LookedScreen(*logo, host::Look::kVga, 1600, 1200);
  const auto sharp = LookedScreen(*logo, host::Look::kSharp, 1600, 1200);
  const auto smallSharp = LookedScreen(*logo, host::Look::kSharp, 1152, 864);
  ASSERT_NE(vga, sharp);
  std::vector<uint8_t> shown[2];
  for (const std::string renderer : {"", "opengl"}) {
    SCOPED_TRACE(renderer.empty() ? "cpu" : renderer);
    const fs::path dir = test::MakeRunFolder();
    Child show;
    StartShow(show, dir,
              renderer.empty() ? std::string("SDL_RENDER_DRIVER") : "SDL_RENDER_DRIVER=" + renderer,
              {"--sound", "none", "--window", "1600x1200"});
    const std::string window = WaitForWindow(display.Name(), kStartBound);
    ASSERT_FALSE(window.empty()) << ReadText(dir / "err.txt");
    const auto opened = Clock::now();
    const auto key = [&](const std::string& name) {
      Command(display.Name(), "xdotool key --window " + window + " " + name);
      std::this_thread::sleep_for(milliseconds(300));
    };
    SleepUntil(opened, 800);
    const auto shot = Screenshot(display.Name(), window, dir / "vga.png");
    ASSERT_TRUE(shot && shot->width == 1600 && shot->height == 1200);
    EXPECT_LE(LargestDifference(shot->rgb, vga), 2);
    shown[renderer.empty() ? 0 : 1] = shot->rgb;
    EXPECT_NEAR(MeanOf(shot->rgb), MeanOf(sharp), 0.03 * MeanOf(sharp));
    // Each row's brightness comes back three rows on, and differs from the next row's.
    double toNext = 0;
    double toThird = 0;
    const auto rowMean = [&](int y) {
      double sum = 0;
      for (int x = 100; x < 1500; ++x) sum += shot->At(x, y)[0] + shot->At(x, y)[1] + shot->At(x, y)[2];
      return sum;
    };
    for (int y = 0; y + 3 < 1200; ++y) {
      toNext += std::abs(rowMean(y) - rowMean(y + 1));
      toThird += std::abs(rowMean(y) - rowMean(y + 3));
    }
    EXPECT_LT(toThird, toNext / 2) << toThird << " against " << toNext;

    key("F10");  // auto, then sharp
    const auto sharpShot = Screenshot(display.Name(), window, dir / "sharp.png");
    ASSERT_TRUE(sharpShot);
    EXPECT_EQ(LargestDifference(sharpShot->rgb, sharp), 0);
    key("F10");
    key("F10");  // vga, then auto again
    Command(display.Name(), "xdotool windowsize " + window + " 1152 864");
    std::this_thread::sleep_for(milliseconds(700));
    const auto small = Screenshot(display.Name(), window, dir / "small.png");
    ASSERT_TRUE(small && small->width == 1152 && small->height == 864);
    EXPECT_EQ(LargestDifference(small->rgb, smallSharp), 0);

    show.Signal(SIGTERM);
    const auto code = show.Wait(kEndBound);
    ASSERT_TRUE(code);
    const std::string said = ReadText(dir / "err.txt");
    for (const char* line : {"look sharp: sharp pixels", "look vga: the scan lines",
                             "look auto: the scan lines"}) {
      EXPECT_NE(said.find(line), std::string::npos) << line << " not in: " << said;
    }
  }
  EXPECT_LE(LargestDifference(shown[0], shown[1]), 2) << "the CPU and OpenGL differ";
}

// The player in the window: a start at a chapter or a frame shows the capture program's picture
// of that frame; PageDown, PageUp, Home and the steps while paused land where the host's key
// table says; and a loop goes on past the show's end into the titles of its next round. F12
// tells each frame on screen, whose picture is the capture's of the run without keys.
TEST_F(WindowRun, ThePlayerStartsAnywhereItsKeysLandWhereTheTableSaysAndItLoops) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  constexpr const char* kTime = "12:00:00.00";
  struct Step {
    std::string keys;    // sent in turn; "back" steps back to `frame` from the frame on screen
    uint64_t frame;      // what F12 then saves; 0: any frame in round 2's titles
  };
  struct Session {
    std::vector<std::string> options;
    std::vector<Step> steps;
  };
  const Session sessions[] = {
      {{"--start", "plasma"},
       {{"Pause", 1339}, {"Next", 2403}, {"Next", 3153}, {"Next", 4193}, {"Next", 5307},
        {"Prior", 4193}, {"Left", 4192}, {"period", 4193}, {"Home", 1}, {"Next", 688}}},
      {{"--start", "1800"}, {{"Pause", 1800}, {"Prior", 1339}, {"Right", 1340}}},
      {{"--start", "6700", "--loop"}, {{"Pause", 6739}, {"space", 0}}},
  };
  for (const Session& session : sessions) {
    SCOPED_TRACE(session.options[1]);
    const fs::path dir = test::MakeRunFolder();
    Child show;
    std::vector<std::string> options = {"--sound", "none"};
    options.insert(options.end(), session.options.begin(), session.options.end());
    auto env = PicturesIn(dir);
    env.push_back(std::string("KORVID_TEST_TIME_OF_DAY=") + kTime);
    StartShow(show, dir, "SDL_RENDER_DRIVER", options, env);
    const std::string window = WaitForWindow(display.Name(), kStartBound);
    ASSERT_FALSE(window.empty()) << ReadText(dir / "err.txt");
    const auto key = [&](const std::string& name, int times = 1) {
      Command(display.Name(), "xdotool key --window " + window + " --repeat " +
                                  std::to_string(times) + " --delay 20 " + name);
    };
    size_t saved = 0;
    const auto shot = [&] {
      key("F12");
      return SavedFrame(dir, ++saved);
    };
    // F12 until the frame on screen is the one a jump went to (or, for 0, one of the titles of
    // the next round): a jump lands when its run gets there.
    const auto shotOf = [&](uint64_t want) {
      const auto until = Clock::now() + kStartBound;
      uint64_t frame = 0;
      for (;;) {
        frame = shot();
        const bool there = want != 0 ? frame == want : frame > 0 && frame < 688;
        if (frame == 0 || Clock::now() > until) return frame;
        if (there) {
          // Once more, now that the jump has landed, so that the picture kept under the frame's
          // name is the one the window settled on.
          std::this_thread::sleep_for(milliseconds(100));
          const uint64_t again = shot();
          if (want == 0 || again == want) return again;
          frame = again;
        }
        std::this_thread::sleep_for(milliseconds(100));
      }
    };
    std::vector<std::pair<uint64_t, uint64_t>> landed;  // F12's frame, the one wanted
    for (const Step& step : session.steps) {
      key(step.keys);
      uint64_t frame = 0;
      if (step.keys == "Pause") {
        // The start went on a few frames before the pause: back, or on, to it one by one.
        // Held once two shots show the same frame.
        frame = shot();
        for (uint64_t again = shot(); again != frame && again != 0; again = shot()) frame = again;
        ASSERT_GT(frame, 0u) << ReadText(dir / "err.txt");
        if (frame > step.frame) key("Left", static_cast<int>(frame - step.frame));
        if (frame < step.frame) key("Right", static_cast<int>(step.frame - frame));
      }
      frame = shotOf(step.frame);
      landed.push_back({frame, step.frame});
    }
    show.Signal(SIGTERM);
    const auto code = show.Wait(kEndBound);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 255);

    std::vector<std::string> args = {"--time-of-day", kTime};
    std::vector<uint64_t> asked;
    for (const auto& [frame, want] : landed) {
      if (want != 0) {
        EXPECT_EQ(frame, want) << ReadText(dir / "err.txt");
      } else {
        EXPECT_GT(frame, 0u) << "no frame of round 2";
        EXPECT_LT(frame, 688u) << "not in round 2's titles";
      }
      if (std::find(asked.begin(), asked.end(), frame) != asked.end()) continue;
      asked.push_back(frame);
      args.insert(args.end(), {"--png", std::to_string(frame) + ":f" + std::to_string(frame) +
                                            ".png"});
    }
    const auto expected = test::RunCapture(args);
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    for (const auto& [frame, want] : landed) {
      char name[32];
      std::snprintf(name, sizeof name, "korvid-%05llu.png",
                    static_cast<unsigned long long>(frame));
      EXPECT_EQ(test::ReadFileBytes(dir / "pictures" / name),
                test::ReadFileBytes(expected.dir / ("f" + std::to_string(frame) + ".png")))
          << "frame " << frame << " is not the capture's";
    }
  }
}

// The sound of a start or a jump is the whole run's from the sample of the frame it goes to:
// SDL's disk driver writes what the device takes, 8-bit mono at the mixing rate as the show asks
// for it.
TEST_F(WindowRun, AStartOrAJumpPlaysTheWholeRunsSoundFromThatFramesSample) {
  NeedDisplay();
  if (IsSkipped() || HasFatalFailure()) return;
  const auto whole = test::RunCapture({"--time-of-day", "12:00:00.00", "--wav", "show.wav"},
                                      "2\n16000\n");
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  const auto wav = test::ReadFileBytes(whole.dir / "show.wav");
  ASSERT_GT(wav.size(), 44u);
  struct Case {
    const char* start;
    const char* key;  // a jump after the start, or nothing
    uint64_t frame;   // where the sound comes from
  };
  // The disk driver writes its file anew each time the device opens: a jump's run opens it
  // again at its target.
  for (const Case c : {Case{"plasma", "", 1339}, Case{"4000", "", 4000},
                       Case{"plasma", "Next", 2403}}) {
    SCOPED_TRACE(std::string(c.start) + " " + c.key);
    const fs::path dir = test::MakeRunFolder();
    Child show;
    StartShow(show, dir, "SDL_RENDER_DRIVER", {"--sound", "sb:16000", "--start", c.start},
              {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (dir / "sound.raw").string(),
               "KORVID_TEST_TIME_OF_DAY=12:00:00.00"});
    const std::string window = WaitForWindow(display.Name(), kStartBound);
    ASSERT_FALSE(window.empty()) << ReadText(dir / "err.txt");
    if (*c.key != '\0') {
      std::this_thread::sleep_for(milliseconds(500));
      const auto before = fs::file_size(dir / "sound.raw");
      Command(display.Name(), "xdotool key --window " + window + " " + c.key);
      // The jump's run has opened the device again once the file starts over.
      const auto until = Clock::now() + kStartBound;
      while (fs::file_size(dir / "sound.raw") >= before && Clock::now() < until) {
        std::this_thread::sleep_for(milliseconds(20));
      }
    }
    std::this_thread::sleep_for(milliseconds(1500));
    show.Signal(SIGTERM);
    const auto code = show.Wait(kEndBound);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 255);
    const auto sound = test::ReadFileBytes(dir / "sound.raw");
    ASSERT_GT(sound.size(), 8000u) << "not half a second of sound";
    // The music starts with the answers, before the first frame: frame n's sample is the one
    // after n frames of music.
    const size_t from = 44 + static_cast<size_t>(c.frame * 16000 * 1796 / 125875);
    ASSERT_LE(from + sound.size(), wav.size());
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), wav.begin() + static_cast<long>(from)))
        << "not the whole run's sound from frame " << c.frame;
  }
}

}  // namespace
