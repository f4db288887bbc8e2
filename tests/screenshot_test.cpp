// F12's pictures as the writer saves them, away from the window: the frame on screen exactly,
// three files or none, never over another file, nothing followed or waited for, nothing left
// behind when stopped or when the disk is full, one line for every outcome.

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/files/png_file.h"
#include "host/look/picture.h"
#include "host/window/screenshot.h"
#include "tests/support/capture_run.h"
#include "tests/support/indexed_png.h"

namespace {

namespace fs = std::filesystem;

fs::path FreshFolder() {
  char made[] = "/tmp/korvid-screenshot-XXXXXX";
  EXPECT_NE(mkdtemp(made), nullptr);
  return made;
}

// A frame whose picture is not flat (so its PNGs are of some size) and its palette.
host::ScreenshotJob Job(uint64_t number, int width, int height) {
  host::ScreenshotJob job;
  job.number = number;
  uint32_t noise = 12345;
  for (size_t i = 0; i < job.frame.picture.size(); ++i) {
    noise = noise * 1103515245u + 12345u;
    job.frame.picture[i] = static_cast<uint8_t>((i / 320 + i % 320) / 3 + (noise >> 28));
  }
  for (size_t i = 0; i < job.frame.dac.size(); ++i) job.frame.dac[i] = static_cast<uint8_t>(i % 64);
  job.frame.frame = number;
  job.view.look = host::Look::kSharp;
  job.view.layout = host::LayoutSharp(width, height);
  job.view.width = width;
  job.view.height = height;
  job.view.screenWidth = width;
  job.view.screenHeight = height;
  return job;
}

std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

struct Rgb {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
};

std::optional<Rgb> ReadRgb(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  Rgb out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  out.bytes.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr)) return std::nullopt;
  return out;
}

// The screen picture as the look draws it in the window: black around the picture.
std::vector<uint8_t> Looked(const host::ScreenshotJob& job) {
  uint32_t colours[256];
  host::DacToArgb(job.frame.dac.data(), colours);
  const auto& layout = job.view.layout;
  const host::LookTables tables = host::LookTablesFor(job.view.look, layout.width, layout.height,
                                                      layout.factorX, layout.factorY);
  std::vector<uint32_t> argb(static_cast<size_t>(job.view.width) * job.view.height, 0xFF000000u);
  host::DrawLook(tables, job.frame.picture.data(), colours,
                 argb.data() + static_cast<ptrdiff_t>(layout.y) * job.view.width + layout.x,
                 job.view.width);
  std::vector<uint8_t> rgb;
  for (const uint32_t pixel : argb) {
    for (const int shift : {16, 8, 0}) rgb.push_back(static_cast<uint8_t>(pixel >> shift));
  }
  return rgb;
}

TEST(Screenshot, TheThreePicturesAreTheFrameOnScreenAndTheLineNamesThem) {
  const fs::path folder = FreshFolder();
  auto job = Job(1514, 800, 500);
  job.view.look = host::Look::kAuto;
  const auto result = host::SaveScreenshot(job, folder);
  ASSERT_TRUE(result.saved) << result.line;
  EXPECT_EQ(result.line, "frame 1514 saved as " + (folder / "korvid-01514.png").string() + ", " +
                             (folder / "korvid-01514-4x3.png").string() + " and " +
                             (folder / "korvid-01514-screen.png").string());
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"korvid-01514.png", "korvid-01514-4x3.png",
                                                    "korvid-01514-screen.png"}));
  // The indexed picture is the file the capture program writes for the same frame.
  uint8_t palette[768];
  for (size_t i = 0; i < 768; ++i) {
    const uint8_t v = job.frame.dac[i];
    palette[i] = static_cast<uint8_t>(v << 2 | v >> 4);
  }
  std::FILE* capture = std::fopen((folder / "capture.png").c_str(), "wb");
  ASSERT_NE(capture, nullptr);
  ASSERT_TRUE(host::WriteIndexedPng(capture, job.frame.picture.data(), 320, 400, palette));
  std::fclose(capture);
  EXPECT_EQ(test::ReadFileBytes(result.indexed), test::ReadFileBytes(folder / "capture.png"));
  const auto wide = ReadRgb(result.wide);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->width, 1280);
  EXPECT_EQ(wide->height, 960);
  const auto screen = ReadRgb(result.screen);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->width, 800);
  EXPECT_EQ(screen->height, 500);
  EXPECT_TRUE(screen->bytes == Looked(job)) << "not as on screen";
  fs::remove_all(folder);
}

// A second picture of the same frame (pause, F12, F10, F12) and whatever else stands at a name
// get pictures of their own: nothing is replaced, a link is not followed, a FIFO not opened.
TEST(Screenshot, NothingIsReplacedFollowedOrWaitedFor) {
  const fs::path folder = FreshFolder();
  const fs::path outside = FreshFolder();
  std::ofstream(outside / "precious") << "keep";
  // At the names F12 would take, and at the names its temporaries once had.
  fs::create_symlink(outside / "precious", folder / "korvid-00007-2-4x3.png");
  ASSERT_EQ(mkfifo((folder / "korvid-00007-3.png").c_str(), 0600), 0);
  fs::create_symlink(outside / "precious", folder / "korvid-00007-4.png.part");
  ASSERT_EQ(mkfifo((folder / "korvid-00007-4-screen.png.part").c_str(), 0600), 0);
  fs::create_symlink(outside / "nowhere", folder / "korvid-00007-4-4x3.png.part");

  auto first = Job(7, 640, 480);
  auto second = Job(7, 640, 480);
  second.view.look = host::Look::kVga;  // another look, another picture
  second.frame.picture[0] ^= 1;
  std::vector<host::ScreenshotResult> results;
  auto saving = std::async(std::launch::async, [&] {
    results.push_back(host::SaveScreenshot(first, folder));
    results.push_back(host::SaveScreenshot(second, folder));
    results.push_back(host::SaveScreenshot(first, folder));
  });
  ASSERT_EQ(saving.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "held by a FIFO";
  const char* expected[] = {"korvid-00007", "korvid-00007-4", "korvid-00007-5"};
  for (size_t i = 0; i < results.size(); ++i) {
    ASSERT_TRUE(results[i].saved) << results[i].line;
    EXPECT_EQ(results[i].indexed, folder / (std::string(expected[i]) + ".png"));
    EXPECT_EQ(results[i].screen, folder / (std::string(expected[i]) + "-screen.png"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(results[i].wide)));
  }
  EXPECT_NE(test::ReadFileBytes(results[0].indexed), test::ReadFileBytes(results[1].indexed));
  EXPECT_EQ(test::ReadFileBytes(results[0].indexed), test::ReadFileBytes(results[2].indexed));
  EXPECT_EQ(test::ReadFileBytes(outside / "precious"), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
  EXPECT_FALSE(fs::exists(outside / "nowhere"));
  EXPECT_TRUE(fs::is_fifo(folder / "korvid-00007-3.png"));
  for (const auto& name : Entries(folder)) {
    EXPECT_NE(name[0], '.') << "a temporary left behind: " << name;
  }
  fs::remove_all(folder);
  fs::remove_all(outside);
}

// The disk full while the third picture is written: none of the three is kept, and the one line
// says why (libpng says nothing of its own).
TEST(Screenshot, AFullDiskKeepsNoneAndSaysItInOneLine) {
  const fs::path sizes = FreshFolder();
  auto job = Job(42, 1600, 1200);
  job.view.look = host::Look::kVga;
  const auto measured = host::SaveScreenshot(job, sizes);
  ASSERT_TRUE(measured.saved) << measured.line;
  const auto wide = fs::file_size(measured.wide);
  const auto screen = fs::file_size(measured.screen);
  ASSERT_GT(screen, wide + 4096) << "the screen picture is not the largest";
  ASSERT_GT(wide, fs::file_size(measured.indexed));
  fs::remove_all(sizes);

  const fs::path folder = FreshFolder();
  // No file may grow beyond what the 4x3 picture needs: the screen picture finds no room.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = before;
  limit.rlim_cur = static_cast<rlim_t>((wide + screen) / 2);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  testing::internal::CaptureStderr();
  const auto result = host::SaveScreenshot(job, folder);
  const std::string said = testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.line, "cannot save the screenshot of frame 42: " +
                             (folder / "korvid-00042-screen.png").string() + ": " +
                             std::strerror(EFBIG));
  EXPECT_EQ(said, "");
  EXPECT_TRUE(Entries(folder).empty()) << *Entries(folder).begin();
  fs::remove_all(folder);
}

// A window made larger than the screen from outside: F12 is refused in one line before anything
// is drawn.
TEST(Screenshot, BeyondTheScreensSizeItIsRefused) {
  const fs::path folder = FreshFolder();
  auto job = Job(9, 32767, 32767);
  job.view.screenWidth = 1920;
  job.view.screenHeight = 1080;
  const auto result = host::SaveScreenshot(job, folder);
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.line,
            "cannot save the screenshot of frame 9: the window is 32767 x 32767, larger than the "
            "screen's 1920 x 1080");
  EXPECT_TRUE(Entries(folder).empty());
  auto fits = Job(9, 1920, 1080);
  fits.view.screenWidth = 1920;
  fits.view.screenHeight = 1080;
  EXPECT_FALSE(host::ScreenRefusal(fits.view));
  fs::remove_all(folder);
}

// The writer saves the presses in turn, its results wait for the display's thread; abandoned at
// the end (a close, a signal) it stops what it writes at once and leaves nothing behind.
TEST(Screenshot, TheWriterSavesInTurnAndAbandonedLeavesNothing) {
  const fs::path folder = FreshFolder();
  std::atomic<int> told{0};
  {
    host::ScreenshotWriter writer(folder, [&told] { ++told; });
    for (const uint64_t number : {3u, 3u, 4u}) {
      writer.Submit(std::make_unique<host::ScreenshotJob>(Job(number, 640, 480)));
    }
    std::vector<host::ScreenshotResult> results;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (results.size() < 3 && std::chrono::steady_clock::now() < until) {
      for (auto& r : writer.TakeResults()) results.push_back(std::move(r));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(told.load(), 3);
    EXPECT_EQ(results[0].indexed.filename(), "korvid-00003.png");
    EXPECT_EQ(results[1].indexed.filename(), "korvid-00003-2.png");
    EXPECT_EQ(results[2].indexed.filename(), "korvid-00004.png");
    EXPECT_EQ(writer.Abandon(), 0u) << "nothing left to write";
  }
  fs::remove_all(folder);
  fs::create_directory(folder);

  for (const int delayMs : {0, 5, 30, 120}) {
    SCOPED_TRACE(delayMs);
    host::ScreenshotWriter writer(folder);
    // Large pictures, so that the abandon finds one being written.
    for (int i = 0; i < 3; ++i) {
      writer.Submit(std::make_unique<host::ScreenshotJob>(Job(100 + i, 6000, 4500)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    const auto from = std::chrono::steady_clock::now();
    const size_t unsaved = writer.Abandon();
    EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::milliseconds(1000))
        << "the close waited for the pictures";
    const auto results = writer.TakeResults();
    EXPECT_EQ(unsaved + results.size(), 3u);
    for (const auto& result : results) {
      EXPECT_TRUE(result.saved) << result.line;
      fs::remove(result.indexed);
      fs::remove(result.wide);
      fs::remove(result.screen);
    }
    EXPECT_TRUE(Entries(folder).empty()) << *Entries(folder).begin();
    writer.Submit(std::make_unique<host::ScreenshotJob>(Job(200, 640, 480)));
    EXPECT_TRUE(writer.TakeResults().empty()) << "taken after the end";
  }
  // A storm of presses: those beyond the few waiting are refused, each in its line.
  {
    host::ScreenshotWriter writer(folder);
    constexpr size_t kStorm = 40;
    for (size_t i = 0; i < kStorm; ++i) {
      writer.Submit(std::make_unique<host::ScreenshotJob>(Job(300 + i, 4000, 3000)));
    }
    const auto refused = writer.TakeResults();
    EXPECT_GE(refused.size(), kStorm - host::ScreenshotWriter::kMostWaiting - 1);
    for (const auto& result : refused) {
      EXPECT_FALSE(result.saved);
      EXPECT_NE(result.line.find("are still being written"), std::string::npos) << result.line;
    }
    const size_t unsaved = writer.Abandon();
    EXPECT_EQ(refused.size() + unsaved + writer.TakeResults().size(), kStorm);
  }
  fs::remove_all(folder);
  fs::create_directory(folder);
  EXPECT_EQ(host::UnsavedScreenshots(2), "2 screenshots were not saved: the program ended first");
  fs::remove_all(folder);
}

}  // namespace
