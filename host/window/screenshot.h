#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/look/look.h"
#include "host/look/sharp_layout.h"
#include "host/window/frame_mailbox.h"

namespace host {

// The 4:3 screenshot's size: each picture pixel 4 wide and 2.4 high, as the sharp scaler draws
// it on a 1280 x 960 screen.
inline constexpr int kScreenshotWidth = 1280;
inline constexpr int kScreenshotHeight = 960;

// Where F12 puts its screenshots: the user's pictures folder (xdg-user-dir PICTURES) where there
// is one, else the working directory.
std::filesystem::path PicturesFolder();

// How the window shows its frame, for drawing the screen picture away from the window: the look
// drawn, where the picture lies in the window's pixels, their size, and the screen's (every
// display's bounds together).
struct ScreenView {
  Look look = Look::kSharp;
  SharpLayout layout{};
  int width = 0;
  int height = 0;
  int screenWidth = 0;
  int screenHeight = 0;
};

// One press of F12: what its three pictures are made of, copied from the window when pressed.
struct ScreenshotJob {
  DisplayFrame frame;   // the picture and the palette on screen
  uint64_t number = 0;  // the frame on screen, in the files' names
  ScreenView view;
};

// What became of a press: saved, the files' names and the line that says so; or the line that
// says why not.
struct ScreenshotResult {
  bool saved = false;
  uint64_t number = 0;
  std::filesystem::path indexed;  // korvid-NNNNN.png
  std::filesystem::path wide;     // korvid-NNNNN-4x3.png
  std::filesystem::path screen;   // korvid-NNNNN-screen.png
  std::string line;
};

// Why F12 cannot take the frame on screen as `view` shows it, or nothing: a screen picture is at
// most the screen's size (a window made larger from outside is refused).
std::optional<std::string> ScreenRefusal(const ScreenView& view);

// Saves the job's three pictures into `folder`, all or none: korvid-NNNNN.png, the 320 x 400
// indexed picture as `korvid-capture --png` writes it, korvid-NNNNN-4x3.png, the 1280 x 960 RGB
// picture, and korvid-NNNNN-screen.png, the frame as it is on screen, in the window's size and
// look. They never replace a file: where a name is taken (a picture of the same frame saved
// before, or anything else) the three are korvid-NNNNN-2.png and so on. Each is written to a
// temporary file of its own, made new, and named only once all three are complete. `stop`,
// when it becomes true, ends the writing with nothing left behind.
ScreenshotResult SaveScreenshot(const ScreenshotJob& job, const std::filesystem::path& folder,
                                const std::atomic<bool>* stop = nullptr);

// The line for presses of F12 whose pictures were not saved at the end.
std::string UnsavedScreenshots(size_t count);

// F12's pictures, saved on a thread of their own in the order of the presses, so that the window
// goes on drawing meanwhile. The results wait for the display's thread; `onResult` (when given)
// is called on the writer's thread after each, to wake it.
class ScreenshotWriter {
 public:
  // At most this many presses wait; more are refused until some are written.
  static constexpr size_t kMostWaiting = 8;

  // `folder`: where the pictures go; empty for PicturesFolder(), asked on the writer's thread.
  explicit ScreenshotWriter(std::filesystem::path folder = {}, std::function<void()> onResult = {});
  // Abandons what is left.
  ~ScreenshotWriter();
  ScreenshotWriter(const ScreenshotWriter&) = delete;
  ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

  // Any thread. Queues a press; nothing (and the job is dropped) once abandoned. The line of a
  // refusal (too many waiting) comes as a result.
  void Submit(std::unique_ptr<ScreenshotJob> job);
  // The results since the last call, in the order of the presses.
  std::vector<ScreenshotResult> TakeResults();
  // Any thread, at the end: the presses waiting are dropped and the one being written stops, its
  // files removed; returns once the writer's thread has ended, with how many were not saved.
  // Later calls return 0.
  size_t Abandon();

 private:
  void Run();
  void Post(ScreenshotResult result);

  std::filesystem::path folder_;
  std::function<void()> onResult_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<ScreenshotJob>> waiting_;
  bool writing_ = false;     // a job is being written
  bool stoppedOne_ = false;  // Abandon stopped one being written
  std::vector<ScreenshotResult> results_;
  std::mutex abandonMutex_;  // one Abandon at a time
  std::thread thread_;
};

}  // namespace host
