#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "host/window/sdl_audio.h"
#include "pc/music_kit.h"
#include "tests/support/capture_run.h"

namespace {

namespace fs = std::filesystem;

TEST(SdlAudio, AsksForBlocksOfAPowerOfTwoSamplesUnderSeventeenMilliseconds) {
  for (const int rate : {4000, 8000, 10000, 16000, 20000, 22050, 25000}) {
    const int block = host::SdlAudio::BlockSamples(rate);
    EXPECT_EQ(block & (block - 1), 0) << rate;
    EXPECT_LE(block * 1000, rate * 17) << rate;
    EXPECT_GE(block * 1000 * 2, rate * 17) << rate;  // and not needlessly small
  }
}

// SDL's disk driver stands in for a sound card: it takes the samples at the device's pace and
// writes them to a file.
TEST(SdlAudio, PlaysTheMusicUntilTheKitStopsAndNotAfter) {
  const fs::path dir = test::MakeRunFolder();
  const fs::path file = dir / "device.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    host::SdlAudio audio;
    pc::MusicKit kit;
    kit.SetOutput(&audio);
    kit.Detect();
    ASSERT_EQ(kit.Start(pc::kSoundBlaster, 16000, 0, 4, dir / "korvid.001"), pc::kMusicPlaying);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fs::file_size(file) < 8000 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kit.Stop();
    const auto played = fs::file_size(file);
    EXPECT_GE(played, 8000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fs::file_size(file), played) << "sound after the stop";
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  const auto samples = test::ReadFileBytes(file);
  EXPECT_GT(std::count_if(samples.begin(), samples.end(), [](uint8_t v) { return v != 0x80; }),
            static_cast<long>(samples.size() / 2));
  fs::remove_all(dir);
}

// Held (the show paused), the device takes nothing from the music, which stands where it was:
// with any silence the device played meanwhile taken out, a held run plays the same samples as
// one never held.
TEST(SdlAudio, AHoldKeepsTheMusicWhereItWas) {
  const fs::path dir = test::MakeRunFolder();
  uintmax_t heldFrom = 0;  // what the device wrote while held lies between these
  uintmax_t heldTo = 0;
  const auto play = [&](const fs::path& file, bool hold) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    host::SdlAudio audio;
    pc::MusicKit kit;
    kit.SetOutput(&audio);
    kit.Detect();
    EXPECT_EQ(kit.Start(pc::kSoundBlaster, 16000, 0, 4, dir / "korvid.001"), pc::kMusicPlaying);
    const auto until = [&](uintmax_t size) {
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (fs::file_size(file) < size && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    };
    if (hold) {
      until(6000);
      audio.Hold(true);
      heldFrom = fs::file_size(file);
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // 24,000 samples
      heldTo = fs::file_size(file);
      audio.Hold(false);
    }
    until(24000);
    kit.Stop();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  };
  play(dir / "straight.raw", false);
  play(dir / "held.raw", true);
  const auto sound = [](const fs::path& file) {
    std::vector<uint8_t> samples = test::ReadFileBytes(file);
    samples.erase(std::remove(samples.begin(), samples.end(), uint8_t{0x80}), samples.end());
    return samples;
  };
  const auto whileHeld = test::ReadFileBytes(dir / "held.raw");
  ASSERT_LE(heldTo, whileHeld.size());
  // The file lags the device by its write buffer (4 KB) and a block under way.
  const auto music = std::count_if(whileHeld.begin() + static_cast<long>(heldFrom),
                                   whileHeld.begin() + static_cast<long>(heldTo),
                                   [](uint8_t v) { return v != 0x80; });
  EXPECT_LT(music, 8000) << "music played while held";
  const auto straight = sound(dir / "straight.raw");
  const auto held = sound(dir / "held.raw");
  const size_t compared = std::min(straight.size(), held.size());
  ASSERT_GT(compared, 5000u);
  EXPECT_TRUE(
      std::equal(straight.begin(), straight.begin() + static_cast<long>(compared), held.begin()))
      << "the held run's music is not the same";
  fs::remove_all(dir);
}

}  // namespace
