/*
 * Starts openbox on a virtual display and holds the test until its check window is there and its
 * start-up command has made a file, with that file, its settings and its output in one run folder.
 */
#include "tests/support/window_manager.h"

#include "tests/support/capture_run.h"
#include "tests/support/wait_for.h"
#include "tests/support/x_window.h"

namespace test {

::testing::AssertionResult WindowManager::Start(const VirtualDisplay& display) {
  dir_ = MakeRunFolder();
  const std::filesystem::path ready = dir_ / "started";
  openbox_.Start({"openbox", "--sm-disable", "--startup", "touch '" + ready.string() + "'"},
                 {"DISPLAY=" + display.Name(), "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                  "XDG_CACHE_HOME=" + (dir_ / "cache").string()},
                 dir_, dir_ / "openbox.out", dir_ / "openbox.err");
  auto started = WaitFor(
      "openbox to start", kStartBound,
      [&](std::string& saw) {
        const bool named = ManagerRuns(display);
        const bool ran = std::filesystem::exists(ready);
        saw = std::string(named ? "its check window" : "no check window") + ", " +
              (ran ? "its start-up command run" : "its start-up command not run");
        return named && ran;
      },
      std::chrono::milliseconds(20));
  // Read only after giving up, so that it holds what openbox wrote during the whole wait.
  if (!started) started << "\n--- openbox's output:\n" << Output();
  return started;
}

std::string WindowManager::Output() const {
  // Before Start the folder's path is empty, and the two names would be looked up in the test's
  // current directory.
  if (dir_.empty()) return {};
  return ReadFileText(dir_ / "openbox.out") + ReadFileText(dir_ / "openbox.err");
}

}  // namespace test
