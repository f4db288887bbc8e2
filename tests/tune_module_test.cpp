/*
 * Checks the module korvid.001 twice: its own bytes against the Protracker layout, and the sound
 * libxmp makes of it. One fixture reads the file into memory before each test and turns sample
 * numbers into header offsets, so that header, patterns and sample data can be walked by
 * arithmetic. The other keeps nothing between calls: each rendering loads the file afresh, plays
 * it to its first repeat and returns the samples, from which length, peak and loudness are worked
 * out.
 */
#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/capture_run.h"

namespace {

namespace fs = std::filesystem;

// Three octaves, a row of twelve semitones each. An octave up halves the period, so the first
// column reads 856, 428, 214.
const std::set<unsigned> kPeriods = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                     428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                     214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Words are stored high byte first: 01h 02h reads as 258. The caller keeps at + 1 inside the
// buffer.
unsigned Word(const std::vector<uint8_t>& b, size_t at) { return (b[at] << 8) | b[at + 1]; }

// The module's bytes as its header lays them out.
class OurTuneFile : public ::testing::Test {
 protected:
  // The header takes 1084 bytes: 20 of title, 31 sample records of 30, length and restart bytes,
  // 128 order entries and the four-byte mark. A failed ASSERT here keeps the test body from
  // running.
  void SetUp() override {
    bytes = test::ReadFileBytes(fs::path(KORVID_BIN_DIR) / "korvid.001");
    ASSERT_GE(bytes.size(), 1084u);
  }
  size_t Sample(int i) const { return 20 + 30 * static_cast<size_t>(i); }
  size_t Length(int i) const { return 2 * Word(bytes, Sample(i) + 22); }
  unsigned Patterns() const {
    return 1u + *std::max_element(bytes.begin() + 952, bytes.begin() + 1080);
  }

  std::vector<uint8_t> bytes;
};

TEST_F(OurTuneFile, IsAProtrackerModuleByTheFormatsRules) {
  EXPECT_EQ(std::string(bytes.begin() + 1080, bytes.begin() + 1084), "M.K.");
  const unsigned length = bytes[950];
  ASSERT_GE(length, 1u);
  ASSERT_LE(length, 128u);
  EXPECT_EQ(bytes[951], 127) << "restart byte";
  for (size_t i = length; i < 128; ++i) EXPECT_EQ(bytes[952 + i], 0) << "order entry " << i;
  // Every stored pattern is played.
  std::set<unsigned> played(bytes.begin() + 952, bytes.begin() + 952 + length);
  // The set drops repeats; its size equals the highest number plus 1 only if no number from 0 up
  // is left out.
  EXPECT_EQ(played.size(), Patterns());

  // A pattern takes 64 rows of 4 channels at 4 bytes, 1024 in all; the sample data follows the
  // last one.
  size_t data = 1084 + 1024 * Patterns();
  size_t total = data;
  for (int i = 0; i < 31; ++i) total += Length(i);
  EXPECT_EQ(bytes.size(), total);
  for (int i = 0; i < 31; ++i) {
    const size_t at = Sample(i);
    const unsigned volume = bytes[at + 25];
    const size_t repeatStart = 2 * Word(bytes, at + 26);
    const size_t repeatLength = 2 * Word(bytes, at + 28);
    EXPECT_LE(volume, 64u) << "sample " << i + 1;
    EXPECT_EQ(bytes[at + 24], 0) << "finetune of sample " << i + 1;
    EXPECT_GE(repeatLength, 2u) << "sample " << i + 1;
    // A repeat of one word means no loop. A player goes on repeating that first word after the
    // sound ends, so both its bytes have to be silent.
    if (repeatLength == 2) {
      EXPECT_EQ(repeatStart, 0u) << "one-shot " << i + 1;
      if (Length(i) > 0) {
        EXPECT_EQ(bytes[data], 0) << "one-shot " << i + 1;
        EXPECT_EQ(bytes[data + 1], 0) << "one-shot " << i + 1;
      }
    } else {
      EXPECT_LE(repeatStart + repeatLength, Length(i)) << "loop of sample " << i + 1;
    }
    data += Length(i);
  }
}

TEST_F(OurTuneFile, PlaysOnlyPeriodsOfTheTableAndSamplesThatExist) {
  std::set<unsigned> samplesUsed;
  for (size_t at = 1084; at < 1084 + 1024 * Patterns(); at += 4) {
    // The sample number is split round the period: bytes 13h 58h 2Ch 40h give period 358h (856),
    // sample 12h (18), effect C and volume 64.
    const unsigned period = ((bytes[at] & 0x0F) << 8) | bytes[at + 1];
    const unsigned sample = (bytes[at] & 0xF0) | (bytes[at + 2] >> 4);
    if (period != 0) {
      EXPECT_TRUE(kPeriods.count(period)) << period << " at " << at;
    }
    if (sample != 0) {
      samplesUsed.insert(sample);
      EXPECT_GT(Length(static_cast<int>(sample) - 1), 0u) << "sample " << sample;
    }
    // Volumes set by effect C stay within 64.
    if ((bytes[at + 2] & 0x0F) == 0xC) {
      EXPECT_LE(bytes[at + 3], 64) << at;
    }
  }
  EXPECT_GE(samplesUsed.size(), 5u);
}

TEST_F(OurTuneFile, LoadsInLibxmpAsAProtrackerModuleOfFourChannelsRepeatingFromTheStart) {
  xmp_context context = xmp_create_context();
  ASSERT_EQ(xmp_load_module_from_memory(context, bytes.data(), static_cast<long>(bytes.size())), 0);
  xmp_module_info info{};
  xmp_get_module_info(context, &info);
  EXPECT_STREQ(info.mod->type, "Protracker M.K.");
  EXPECT_EQ(info.mod->chn, 4);
  EXPECT_EQ(info.mod->rst, 0);
  xmp_release_module(context);
  xmp_free_context(context);
}

// The tune as libxmp plays it once through, 16-bit mono, each channel alone and all together.
class OurTuneSound : public ::testing::Test {
 protected:
  static constexpr int kRate = 11025;

  static std::vector<int16_t> Render(int solo, int* totalMs = nullptr) {
    const auto bytes = test::ReadFileBytes(fs::path(KORVID_BIN_DIR) / "korvid.001");
    xmp_context context = xmp_create_context();
    EXPECT_EQ(xmp_load_module_from_memory(context, bytes.data(), static_cast<long>(bytes.size())),
              0);
    std::vector<int16_t> samples;
    if (xmp_start_player(context, kRate, XMP_FORMAT_MONO) == 0) {
      // Muting needs a started player. A solo of -1 mutes nothing.
      for (int c = 0; c < 4; ++c) xmp_channel_mute(context, c, solo >= 0 && c != solo ? 1 : 0);
      xmp_frame_info info{};
      while (xmp_play_frame(context) == 0) {
        xmp_get_frame_info(context, &info);
        // The count rises once the song has begun again; leaving before the insert keeps that
        // repeated frame out.
        if (info.loop_count > 0) break;
        const auto* frame = static_cast<const int16_t*>(info.buffer);
        samples.insert(samples.end(), frame, frame + info.buffer_size / 2);
      }
      if (totalMs != nullptr) *totalMs = info.total_time;
      xmp_end_player(context);
    }
    xmp_release_module(context);
    xmp_free_context(context);
    return samples;
  }

  // Root mean square as a share of full scale; an empty vector gives 0, as the divisor is at least
  // 1.
  static double Rms(const std::vector<int16_t>& s) {
    double sum = 0;
    for (const int16_t v : s) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(std::max<size_t>(s.size(), 1))) / 32768.0;
  }
};

TEST_F(OurTuneSound, LastsAboutTwoMinutesLongerThanTheShowWithoutClipping) {
  int totalMs = 0;
  const auto mix = Render(-1, &totalMs);
  const double seconds = static_cast<double>(mix.size()) / kRate;
  EXPECT_GT(seconds, 110.0);
  EXPECT_LT(seconds, 135.0);
  EXPECT_NEAR(totalMs / 1000.0, seconds, 0.5);
  int peak = 0;
  for (const int16_t v : mix) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_LT(peak, 32767 * 9 / 10);  // headroom to spare
  EXPECT_GT(Rms(mix), 0.05);        // and not faint
}

TEST_F(OurTuneSound, EveryChannelPlaysItsPartThroughTheSong) {
  // Drums, bass, lead and chords, each heard on its own in most of the song's ten-second
  // stretches (the lead and the drums rest in the intro).
  for (int channel = 0; channel < 4; ++channel) {
    const auto alone = Render(channel);
    int heard = 0;
    int stretches = 0;
    // Only full stretches count, so a remainder under ten seconds is left out. A tune of 115
    // seconds has 11, of which 11 * 3 / 4 = 8 must be heard.
    for (size_t at = 0; at + 10 * kRate <= alone.size(); at += 10 * kRate, ++stretches) {
      const std::vector<int16_t> stretch(alone.begin() + static_cast<long>(at),
                                         alone.begin() + static_cast<long>(at + 10 * kRate));
      if (Rms(stretch) > 0.01) ++heard;
    }
    EXPECT_GE(heard, stretches * 3 / 4) << "channel " << channel + 1;
  }
}

}  // namespace
