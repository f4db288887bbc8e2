/*
 * Starts pc::MusicKit on sound outputs written for the tests and judges it by the start status,
 * the trouble messages and the unsigned 8-bit samples it renders, where 0x80 is silence. In the
 * fixture tests a successful start hands HandOutput the kit's SoundSource, and Pull renders from
 * it on the test's own thread, so the sound moves on just as far as a test pulls. ThreadOutput
 * renders from a second thread instead, to overlap starts and stops with rendering.
 * SpeakerCharacter is also measured alone, with sines, and the module built in memory is checked
 * against libxmp.
 */
#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pc/music_kit.h"
#include "pc/sound_speaker.h"
#include "tests/support/capture_run.h"

namespace {

namespace fs = std::filesystem;

// A sound output the test pulls by hand.
class HandOutput : public pc::SoundOutput {
 public:
  bool present = true;
  // When false, Start still counts the attempt but fails and takes neither source nor rate.
  bool opens = true;
  // Counts attempts, failed ones included, so 0 shows that the kit gave up before it reached the
  // output.
  int starts = 0;
  int stops = 0;
  int rate = 0;
  // Borrowed from the kit. It is null before a successful start and after Stop, so Pull may be
  // called only between the two.
  pc::SoundSource* source = nullptr;

  bool Present() override { return present; }
  bool Start(pc::SoundSource& s, int r) override {
    ++starts;
    if (!opens) return false;
    source = &s;
    rate = r;
    return true;
  }
  void Stop() override {
    ++stops;
    source = nullptr;
  }

  std::vector<uint8_t> Pull(size_t count) {
    // 0x55 is neither silence nor zero, and Loud counts it, so a byte that Render leaves unwritten
    // spoils a test for silence.
    std::vector<uint8_t> samples(count, 0x55);
    source->Render(samples.data(), samples.size());
    return samples;
  }
};

// A small four-channel M.K. module: a looped square wave (16-byte cycle) struck at row 0 of
// its one pattern, with a second note on channel 2 from row 32 to the last row.
std::vector<uint8_t> SmallModule() {
  // 20 bytes of title, 31 sample headers of 30 bytes, song length, restart byte, 128 positions and
  // the 4-byte tag: 20 + 930 + 2 + 128 + 4 = 1084.
  std::vector<uint8_t> m(1084, 0);
  const char title[] = "test";
  std::copy(title, title + 4, m.begin());
  uint8_t* sample = &m[20];
  std::copy(title, title + 4, sample);
  sample[22] = 0;
  // Lengths are big-endian counts of two-byte words, so 32 means 64 bytes.
  sample[23] = 32;  // 64 bytes
  sample[25] = 64;  // volume
  sample[26] = 0;
  sample[27] = 0;  // repeat from the start
  sample[28] = 0;
  sample[29] = 32;  // the whole sample
  // The other 30 samples are empty; a repeat length of one word is the format's usual way to say
  // that a sample does not loop.
  for (int i = 1; i < 31; ++i) m[static_cast<size_t>(20 + 30 * i + 29)] = 1;
  m[950] = 1;    // song length
  m[951] = 127;  // restart byte
  const char mk[] = "M.K.";
  std::copy(mk, mk + 4, m.begin() + 1080);
  std::vector<uint8_t> pattern(1024, 0);
  // A cell is four bytes, four cells to a row: row 32, channel index 1 begins at (32 * 4 + 1) * 4
  // = 516. The period is split over the first two bytes, 428 = 0x1AC giving 0x01 and 0xAC; the
  // sample number's low half sits in the top of the third byte.
  auto note = [&](int row, int channel, uint16_t period) {
    uint8_t* cell = &pattern[static_cast<size_t>((row * 4 + channel) * 4)];
    cell[0] = static_cast<uint8_t>(period >> 8);
    cell[1] = static_cast<uint8_t>(period & 0xFF);
    cell[2] = 0x10;  // sample 1, no effect
  };
  note(0, 0, 428);
  // Half the period of the first note, so an octave higher.
  note(32, 1, 214);
  // Effect C sets the volume, and the parameter byte behind it is still 0. Without this the looped
  // sample would sound on into the second pass, which would then differ from the first.
  pattern[(63 * 4 + 1) * 4 + 2] = 0x0C;  // channel 2 falls silent before the song repeats
  m.insert(m.end(), pattern.begin(), pattern.end());
  // Sample data is signed and follows the patterns: eight bytes of +96, then eight of -96, four
  // cycles in all.
  for (int i = 0; i < 64; ++i) m.push_back(i % 16 < 8 ? 0x60 : 0xA0);
  return m;
}

class MusicKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::MakeRunFolder();
    kit.SetOutput(&output);
    kit.onTrouble = [this](std::string_view what) { troubles.emplace_back(what); };
  }
  void TearDown() override {
    // Also runs after tests that started nothing or stopped already, where Stop has nothing to do.
    kit.Stop();
    fs::remove_all(dir);
  }

  fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path goes to the kit.
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return dir / name;
  }

  uint16_t Start(const fs::path& file, int16_t device = pc::kSoundBlaster, int16_t rate = 16000,
                 uint16_t mode = pc::kPlayModeRepeat) {
    // Detect goes ahead of each start, so a test may change output.present between two starts and
    // have it count.
    kit.Detect();
    return kit.Start(device, rate, 0, mode, file);
  }

  // Counts samples more than 16 away from the middle, 0x80: 0x6F and 0x91 count, 0x70 and 0x90 do
  // not.
  static size_t Loud(const std::vector<uint8_t>& samples) {
    return static_cast<size_t>(std::count_if(samples.begin(), samples.end(),
                                             [](uint8_t v) { return v < 0x70 || v > 0x90; }));
  }

  fs::path dir;
  // Declared before the kit and so destroyed after it, because the kit keeps its address.
  HandOutput output;
  pc::MusicKit kit;
  std::vector<std::string> troubles;
};

TEST_F(MusicKitTest, PlaysOurTuneOnTheSoundBlaster) {
  ASSERT_EQ(Start(fs::path(KORVID_BIN_DIR) / "korvid.001"), pc::kMusicPlaying);
  EXPECT_TRUE(kit.Playing());
  EXPECT_EQ(output.rate, 16000);
  // The first seconds are the quiet intro; the drums come in at 7.7 s.
  const auto samples = output.Pull(16000 * 10);
  // Drums fill about 2.3 of the ten seconds, some 36800 of 160000 samples, so the bar is low: more
  // than 8000 loud ones.
  EXPECT_GT(Loud(samples), samples.size() / 20);
  EXPECT_TRUE(troubles.empty());
}

TEST_F(MusicKitTest, PlaysASmallModuleWrittenHere) {
  ASSERT_EQ(Start(Write("small.mod", SmallModule()), pc::kSoundBlaster, 8000), pc::kMusicPlaying);
  const auto samples = output.Pull(8000);
  EXPECT_GT(Loud(samples), samples.size() / 2);
}

TEST_F(MusicKitTest, ModulesThatCannotBeLoadedGiveStatusOneAndLeaveTheKitStopped) {
  const auto whole = test::ReadFileBytes(fs::path(KORVID_BIN_DIR) / "korvid.001");
  std::vector<uint8_t> random(20000);
  // A fixed seed gives the same bytes on every run.
  std::mt19937 generator(6);
  for (auto& b : random) b = static_cast<uint8_t>(generator());
  std::vector<uint8_t> eightChannels = SmallModule();
  // Just the tag at offset 1080 changes; the rest is the module that plays in the other tests.
  std::copy_n("8CHN", 4, eightChannels.begin() + 1080);
  // Modules that load and could make no sound.
  std::vector<uint8_t> noPositions = SmallModule();
  noPositions[950] = 0;
  std::vector<uint8_t> noSamples = SmallModule();
  // Clears both length bytes of every header. The 64 bytes of sample data still end the file but
  // belong to no sample.
  for (size_t i = 0; i < 31; ++i) noSamples[20 + 30 * i + 22] = noSamples[20 + 30 * i + 23] = 0;
  struct Bad {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string why;
  };
  // 600 bytes stop short of the tag at 1080, 5000 get past the 1084-byte header, and samples.mod
  // lacks one last byte, so even the smallest cut must be noticed.
  const std::vector<Bad> files = {
      {"empty.mod", {}, "not a module"},
      {"header.mod", {whole.begin(), whole.begin() + 600}, "not a module"},
      {"patterns.mod", {whole.begin(), whole.begin() + 5000}, "cut short"},
      {"samples.mod", {whole.begin(), whole.end() - 1}, "cut short"},
      {"random.mod", random, "not a four-channel module"},
      {"eight.mod", eightChannels, "not a four-channel module"},
      {"positions.mod", noPositions, "the song has no positions"},
      {"sampleless.mod", noSamples, "every sample is empty"},
  };
  for (const auto& [name, bytes, why] : files) {
    troubles.clear();
    EXPECT_EQ(Start(Write(name, bytes)), pc::kMusicNotLoaded) << name;
    EXPECT_FALSE(kit.Playing()) << name;
    // The module must be judged before the output is opened, or a bad file would leave a device
    // running.
    EXPECT_EQ(output.starts, 0) << name;
    ASSERT_EQ(troubles.size(), 1u) << name;
    EXPECT_EQ(troubles[0], name + ": " + why + "; the show runs silent");
  }
  // These two cannot go through Write: one is a folder and the other must not exist.
  fs::create_directory(dir / "folder.mod");
  for (const auto& [name, why] :
       {std::pair<std::string, std::string>{"folder.mod", "is a folder, not a module"},
        {"missing.mod", "not found"}}) {
    troubles.clear();
    EXPECT_EQ(Start(dir / name), pc::kMusicNotLoaded);
    ASSERT_EQ(troubles.size(), 1u) << name;
    EXPECT_EQ(troubles[0], name + ": " + why + "; the show runs silent");
  }
  // No start reached the output, so this Stop must not reach it either.
  kit.Stop();
  EXPECT_EQ(output.stops, 0);
}

TEST_F(MusicKitTest, AModuleTooBigForTheMemoryGivesStatusFour) {
  const fs::path big = dir / "big.mod";
  // resize_file needs a file that exists, so one byte is put in first; the size then goes one past
  // the limit.
  std::ofstream(big, std::ios::binary).put(0);
  fs::resize_file(big, pc::kMaxModuleBytes + 1);  // sparse: no disk and no memory used
  EXPECT_EQ(Start(big), pc::kMusicOutOfMemory);
  EXPECT_FALSE(kit.Playing());
}

TEST_F(MusicKitTest, ASecondStartGivesStatusTwoAndTheFirstMusicPlaysOn) {
  const auto file = Write("small.mod", SmallModule());
  ASSERT_EQ(Start(file, pc::kSoundBlaster, 8000), pc::kMusicPlaying);
  // Asks for another device and rate, so a refused start that still touched the output would show
  // in starts or rate.
  EXPECT_EQ(Start(file, pc::kPcSpeaker, 16000), pc::kMusicAlreadyPlaying);
  EXPECT_TRUE(kit.Playing());
  EXPECT_EQ(output.starts, 1);
  EXPECT_EQ(output.rate, 8000);
}

TEST_F(MusicKitTest, StopLetsTheOutputGoOnceAndThenDoesNothing) {
  kit.Stop();
  EXPECT_EQ(output.stops, 0);
  ASSERT_EQ(Start(Write("small.mod", SmallModule())), pc::kMusicPlaying);
  // Kept here because HandOutput forgets its source in Stop. The kit is still alive, so the
  // pointer stays good. The buffer it fills below begins as zeros, which shows that the 0x80 bytes
  // were written.
  pc::SoundSource* source = output.source;
  kit.Stop();
  kit.Stop();
  EXPECT_EQ(output.stops, 1);
  EXPECT_FALSE(kit.Playing());
  // Asked after the stop, the kit gives silence.
  std::vector<uint8_t> samples(100, 0);
  source->Render(samples.data(), samples.size());
  EXPECT_EQ(samples, std::vector<uint8_t>(100, 0x80));
}

TEST_F(MusicKitTest, WithoutAWorkingOutputTheMusicDoesNotStart) {
  const auto file = Write("small.mod", SmallModule());
  // An absent output is not even tried; one that is present but does not open is tried once. Each
  // failure reports one trouble, and Stop must not be passed on to an output that never started.
  output.present = false;
  EXPECT_EQ(Start(file), pc::kMusicNotLoaded);
  EXPECT_EQ(output.starts, 0);
  output.present = true;
  output.opens = false;
  EXPECT_EQ(Start(file), pc::kMusicNotLoaded);
  EXPECT_EQ(output.starts, 1);
  EXPECT_FALSE(kit.Playing());
  kit.Stop();
  EXPECT_EQ(output.stops, 0);
  EXPECT_EQ(troubles.size(), 2u);
  // This kit has no output, no Detect and no trouble handler, and must still answer with a status.
  pc::MusicKit alone;
  EXPECT_EQ(alone.Start(pc::kSoundBlaster, 16000, 0, 4, file), pc::kMusicNotLoaded);
}

TEST_F(MusicKitTest, ChannelVolumesOfZeroSilenceTheMusic) {
  kit.SetVolumes({0, 0, 0, 0});
  ASSERT_EQ(Start(Write("small.mod", SmallModule()), pc::kSoundBlaster, 8000), pc::kMusicPlaying);
  const auto samples = output.Pull(8000);
  EXPECT_EQ(Loud(samples), 0u);
}

TEST_F(MusicKitTest, PlayModeFourStartsTheSongAgainFromItsFirstPosition) {
  // One pattern at speed 6, tempo 125: 64 x 6 ticks of 160 samples at 8000 Hz.
  constexpr size_t kSong = 64 * 6 * 160;
  ASSERT_EQ(Start(Write("small.mod", SmallModule()), pc::kSoundBlaster, 8000), pc::kMusicPlaying);
  const auto samples = output.Pull(kSong + 8000);
  // The first 1000 samples of each pass are left out, so the seam between the passes is not
  // compared. The ranges are 1000 to 8000 and 62440 to 69440, 7000 samples each.
  const std::vector<uint8_t> first(samples.begin() + 1000, samples.begin() + 8000);
  const std::vector<uint8_t> again(samples.begin() + kSong + 1000, samples.end());
  EXPECT_EQ(first, again);
}

TEST_F(MusicKitTest, AnotherPlayModePlaysTheSongOnceThenSilenceNotZeroBytes) {
  constexpr size_t kSong = 64 * 6 * 160;
  ASSERT_EQ(Start(Write("small.mod", SmallModule()), pc::kSoundBlaster, 8000, 0),
            pc::kMusicPlaying);
  // Stops 100 samples before the end of the song, so the next pull straddles it; its first 100
  // samples are skipped below, and the rest must be 0x80.
  auto samples = output.Pull(kSong - 100);
  EXPECT_GT(Loud(samples), samples.size() / 2);
  samples = output.Pull(8000);
  EXPECT_EQ(std::vector<uint8_t>(samples.begin() + 100, samples.end()),
            std::vector<uint8_t>(8000 - 100, 0x80));
}

TEST_F(MusicKitTest, BlocksOfAnySizeGiveTheSameSound) {
  const auto file = Write("small.mod", SmallModule());
  // The speaker's filters carry state from sample to sample, and a tick here lasts about 220
  // samples, so state lost at the edge of a block would change the sound.
  ASSERT_EQ(Start(file, pc::kPcSpeaker, 11025), pc::kMusicPlaying);
  const auto whole = output.Pull(30000);
  kit.Stop();
  ASSERT_EQ(Start(file, pc::kPcSpeaker, 11025), pc::kMusicPlaying);
  std::vector<uint8_t> pieces;
  // Blocks of 1, 4, 13, 40, 121 and so on, the last one trimmed to end at exactly 30000 samples.
  for (size_t size = 1; pieces.size() < whole.size(); size = size * 3 + 1) {
    const auto piece = output.Pull(std::min(size, whole.size() - pieces.size()));
    pieces.insert(pieces.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(pieces, whole);
}

TEST(SpeakerCharacter, HasAsManyLevelsAsTheTimerCountsInASample) {
  // The PC's timer counts 1193182 times a second, and the whole counts in one sample are the
  // levels, at most 256: 1193182 / 16000 = 74.6 gives 74, 1193182 / 4000 = 298 is held to 256, and
  // 4661 Hz falls just short of 256.
  const std::vector<std::pair<int, int>> rates = {
      {4000, 256}, {4661, 255}, {8000, 149}, {10000, 119}, {16000, 74}, {20000, 59}, {25000, 47}};
  for (const auto& [rate, levels] : rates) {
    EXPECT_EQ(pc::SpeakerCharacter::Levels(rate), levels) << rate;
  }
}

TEST_F(MusicKitTest, ThePcSpeakerPlaysOurTuneOnNoMoreLevelsThanItHas) {
  const fs::path tune = fs::path(KORVID_BIN_DIR) / "korvid.001";
  for (const int16_t rate : {int16_t{8000}, int16_t{16000}, int16_t{25000}}) {
    ASSERT_EQ(Start(tune, pc::kPcSpeaker, rate), pc::kMusicPlaying);
    const auto samples = output.Pull(static_cast<size_t>(rate) * 20);
    const std::set<uint8_t> values(samples.begin(), samples.end());
    EXPECT_LE(static_cast<int>(values.size()), kit.Levels()) << rate;
    // A lower bound too, so that a nearly silent mix does not pass: at 16000 Hz there are 74
    // levels, and at least 25 must occur.
    EXPECT_GT(static_cast<int>(values.size()), kit.Levels() / 3) << rate;
    // Never pinned at the ends: the mix fits the speaker.
    EXPECT_EQ(values.count(0) + values.count(255), 0u) << rate;
    // Without this the next start would be refused as already playing.
    kit.Stop();
  }
  // The Sound Blaster plays the same tune on many more values.
  ASSERT_EQ(Start(tune, pc::kSoundBlaster, 16000), pc::kMusicPlaying);
  const auto samples = output.Pull(16000 * 20);
  EXPECT_GT(std::set<uint8_t>(samples.begin(), samples.end()).size(), 100u);
}

// The loudness of a sine through the speaker, against its loudness in.
double SpeakerGain(double frequency, int rate) {
  pc::SpeakerCharacter speaker(rate);
  const size_t n = static_cast<size_t>(rate);
  std::vector<int16_t> in(n);
  for (size_t i = 0; i < n; ++i) {
    in[i] = static_cast<int16_t>(
        6000 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
  }
  std::vector<uint8_t> out(n);
  speaker.Convert(in.data(), out.data(), n);
  double sumIn = 0, sumOut = 0;
  // The half second measured holds whole cycles of each frequency used, 15 of them at 30 Hz, so
  // the averages are not skewed by a broken cycle.
  for (size_t i = n / 2; i < n; ++i) {  // after the filters have settled
    sumIn += (in[i] / 32768.0) * (in[i] / 32768.0);
    // Maps 0 to 255 onto -1 to 1; the middle lies between 127 and 128.
    const double o = (out[i] - 127.5) / 127.5;
    sumOut += o * o;
  }
  return std::sqrt(sumOut / sumIn);
}

TEST(SpeakerCharacter, PassesTheMiddleAndCutsTheDeepBassAndTheTop) {
  const double middle = SpeakerGain(1000, 16000);
  EXPECT_GT(middle, 1.0);
  // 0.35 is about 9 dB down. The 7000 Hz tone lies just under 8000 Hz, the highest that 16000
  // samples a second can carry.
  EXPECT_LT(SpeakerGain(30, 16000), middle * 0.35);
  EXPECT_LT(SpeakerGain(7000, 16000), middle * 0.35);
}

// A sound output with its own thread, pulling as an audio device does.
class ThreadOutput : public pc::SoundOutput {
 public:
  bool Present() override { return true; }
  bool Start(pc::SoundSource& source, int /*rate*/) override {
    // Set before the thread exists, or its loop could see false and end at once.
    running_ = true;
    thread_ = std::thread([this, &source] {
      uint8_t block[512];
      while (running_) {
        // Called without mutex_ held, so a render can overlap whatever the kit does on the test's
        // thread. The lock below covers just the count.
        source.Render(block, sizeof block);
        std::lock_guard lock(mutex_);
        ++pulls_;
        pulled_.notify_all();
      }
    });
    return true;
  }
  void Stop() override {
    running_ = false;
    // Waits for a render in progress, so the source is no longer used once Stop returns. A kit
    // that held a lock Render needs while calling Stop would hang here.
    thread_.join();
  }
  void WaitForPulls(int count) {
    std::unique_lock lock(mutex_);
    pulled_.wait(lock, [&] { return pulls_ >= count; });
  }

 private:
  std::atomic<bool> running_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable pulled_;
  // Runs on through all starts of this output; nothing sets it back.
  int pulls_ = 0;
};

TEST(MusicKit, StartsAndStopsWhileAnotherThreadRendersWithoutRaces) {
  // Outlives the kits, one of which is made and destroyed in each round. On odd rounds the kit's
  // destructor must stop the output: otherwise the next Start would assign to a thread still
  // joinable, which ends the program.
  ThreadOutput output;
  const fs::path tune = fs::path(KORVID_BIN_DIR) / "korvid.001";
  for (int round = 0; round < 5; ++round) {
    pc::MusicKit kit;
    kit.SetOutput(&output);
    kit.Detect();
    ASSERT_EQ(kit.Start(round % 2 == 0 ? pc::kPcSpeaker : pc::kSoundBlaster, 22050, 0, 4, tune),
              pc::kMusicPlaying);
    // The count asked for rises by 20 a round because pulls_ is a running total.
    output.WaitForPulls((round + 1) * 20);
    if (round % 2 == 0) kit.Stop();  // otherwise the kit stops as it goes
  }
}

TEST(MusicKit, TheSmallModuleOfTheseTestsIsAProtrackerModuleToLibxmp) {
  const auto small = SmallModule();
  xmp_context context = xmp_create_context();
  // libxmp returns 0 on success. The names and counts read through info belong to the loaded
  // module, so they are checked before it is released.
  ASSERT_EQ(xmp_load_module_from_memory(context, small.data(), static_cast<long>(small.size())), 0);
  xmp_module_info info{};
  xmp_get_module_info(context, &info);
  EXPECT_STREQ(info.mod->type, "Protracker M.K.");
  EXPECT_EQ(info.mod->chn, 4);
  xmp_release_module(context);
  xmp_free_context(context);
}

}  // namespace
