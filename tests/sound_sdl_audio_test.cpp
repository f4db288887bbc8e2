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

}  // namespace
