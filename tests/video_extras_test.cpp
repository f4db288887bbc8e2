// What the web and upload videos carry beyond the archive's pictures and sound: the tags, the
// chapters, the captions and a sound at -14 LUFS.

#include "host/capture/video_extras.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/capture/video_pipe.h"
#include "host/player/captions.h"
#include "host/player/chapters.h"
#include "pc/music_kit.h"
#include "tests/support/capture_run.h"

namespace {

using host::FrameMilliseconds;

bool HaveFfmpeg() { return host::FindOnPath("ffmpeg") && host::FindOnPath("ffprobe"); }

// GTEST_SKIP returns from the function it stands in, so this has to be used in the test body
// itself; in a helper the test would go on.
#define SKIP_WITHOUT_FFMPEG()                                             \
  if (!HaveFfmpeg())                                                      \
  GTEST_SKIP() << "ffmpeg and ffprobe are not installed (Debian package " \
                  "ffmpeg): the video is not tested"

// Makes one shell word: a quote in the text closes the string, adds an escaped quote and opens it
// again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Standard output (and, with `errors`, standard error) of a shell command.
std::string Output(const std::string& command, bool errors = false) {
  std::string out;
  std::FILE* pipe = ::popen((command + (errors ? " 2>&1" : "")).c_str(), "r");
  // A pipe that can't be opened looks like a command that printed nothing. The exit status isn't
  // passed on either, so callers judge by the text.
  if (pipe == nullptr) return out;
  char buffer[1 << 16];
  // Appending by count keeps zero bytes in place, which Samples needs for the raw sound it reads
  // this way.
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(VideoExtras, TheMetadataHoldsTheTagsAndTheChaptersOfTheShowOrOfAClip) {
  const std::string whole = host::VideoMetadata(1, host::kLastFrame, true);
  EXPECT_EQ(whole.rfind(";FFMETADATA1\ntitle=Out of Orbit\nartist=MQ\ndate=1996\n", 0), 0u);
  EXPECT_EQ(Count(whole, "[CHAPTER]"), host::kChapterCount);
  const char* titles[] = {"Titles", "Logo", "Plasma", "Grid", "Scroller", "Cloud", "Credits"};
  for (size_t i = 0; i < host::kChapterCount; ++i) {
    // END is the time of the frame after the chapter's last, not of the last itself, so that this
    // frame's own duration still belongs to the chapter.
    const std::string entry =
        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" +
        std::to_string(FrameMilliseconds(host::kChapters[i].first)) +
        "\nEND=" + std::to_string(FrameMilliseconds(host::ChapterLast(i) + 1)) +
        "\ntitle=" + titles[i] + "\n";
    EXPECT_NE(whole.find(entry), std::string::npos) << entry;
  }
  // Frames 600 to 750: the end of the titles and the start of the logo, from 0.
  EXPECT_EQ(host::VideoMetadata(600, 750, true),
            ";FFMETADATA1\ntitle=Out of Orbit\nartist=MQ\ndate=1996\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1255\ntitle=Titles\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1255\nEND=2154\ntitle=Logo\n");
  EXPECT_EQ(host::VideoMetadata(600, 750, false),
            ";FFMETADATA1\ntitle=Out of Orbit\nartist=MQ\ndate=1996\n");
}

TEST(VideoExtras, ArchivesHaveNoneAndKeysLeaveTheTags) {
  const auto archive = host::ExtrasFor(host::VideoProfile::kArchive, {}, false);
  EXPECT_TRUE(archive.metadata.empty());
  EXPECT_TRUE(archive.captions.empty());
  EXPECT_FALSE(archive.gain);
  const auto web = host::ExtrasFor(host::VideoProfile::kWeb, {}, false);
  EXPECT_EQ(web.captions, host::CaptionsWebVtt());
  EXPECT_TRUE(web.gain);
  // The last argument tells of a key in the run. A key can cut a part short and move what follows,
  // so chapters and captions placed by frame number are dropped, while the tags and the gain stay.
  const auto keyed = host::ExtrasFor(host::VideoProfile::kUpload, {}, true);
  // An empty range stands for the whole show, frame 1 to kLastFrame.
  EXPECT_EQ(keyed.metadata, host::VideoMetadata(1, host::kLastFrame, false));
  EXPECT_TRUE(keyed.captions.empty());
  EXPECT_TRUE(keyed.gain);
  // The plasma shows no text: its clip has no captions to carry.
  EXPECT_TRUE(host::ExtrasFor(host::VideoProfile::kWeb, {1339, 2402}, false).captions.empty());
}

// The frames 600 to 750 with the Sound Blaster at 16000 Hz.
const std::vector<std::string> kClip = {"--frames", "600-750", "--time-of-day", "12:00:00.00"};
// The answers to the program's questions: 2 picks the Sound Blaster, then comes the rate. The 0
// used for a silent run is followed by no rate.
const std::string kWithSound = "2\n16000\n";

struct Shared {
  const char* name;
  const char* file;
  const char* captionCodec;
  std::string answers;  // without sound the texts come on the pipes after the pictures'
};

// Empty, since the parameter holds all a case needs. Its cases run as Containers/SharedVideo,
// apart from the plain SharedVideo tests below.
class SharedVideo : public ::testing::TestWithParam<Shared> {};

TEST_P(SharedVideo, CarriesTheTagsTheChaptersAndTheCaptionsOfItsClip) {
  SKIP_WITHOUT_FFMPEG();
  auto args = kClip;
  args.insert(args.end(), {"--video-for", "web", "--video", GetParam().file});
  const auto run = test::RunCapture(args, GetParam().answers);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string video = Quote((run.dir / GetParam().file).string());
  const std::string tags = Output(
      "ffprobe -v error -show_entries format_tags -of "
      "default=nw=1 " +
      video);
  for (const char* tag : {"title=Out of Orbit", "artist=MQ", "date=1996"}) {
    // Matroska's tags are in capitals but for the title.
    std::string upper = tag;
    // Only the key is raised, up to the equals sign: artist=MQ becomes ARTIST=MQ. Each tag in the
    // list has to contain one, or the loop would run off the string.
    for (size_t i = 0; upper[i] != '='; ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
    EXPECT_TRUE(tags.find(tag) != std::string::npos || tags.find(upper) != std::string::npos)
        << tag << " in " << tags;
  }
  const std::string chapters = Output("ffprobe -v error -show_chapters -of csv " + video);
  const auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  const auto marks = lines(chapters);
  ASSERT_EQ(marks.size(), 2u) << chapters;
  // The clip has 151 frames, both ends counted, in 2154 ms, or about 14.27 ms each. Titles gets 88
  // of them (1255 ms) and Logo the other 63 (899 ms).
  EXPECT_NE(marks[0].find(",0.000000,"), std::string::npos) << marks[0];
  EXPECT_NE(marks[0].find(",1.255000,Titles"), std::string::npos) << marks[0];
  EXPECT_NE(marks[1].find(",1.255000,"), std::string::npos) << marks[1];
  EXPECT_NE(marks[1].find(",2.154000,Logo"), std::string::npos) << marks[1];

  // Comparing the whole output also proves that there is just one caption stream, as a second
  // would add lines.
  EXPECT_EQ(Output("ffprobe -v error -select_streams s -show_entries stream=codec_name:"
                   "stream_tags=language -of default=nw=1:nk=1 " +
                   video),
            std::string(GetParam().captionCodec) + "\neng\n");
  // The caption of the third title line, which the clip begins in, from the clip's start to
  // the end of the line's last lit frame: 87 frames.
  const std::string cues = Output("ffmpeg -v error -nostdin -i " + video + " -map 0:s -f webvtt -");
  EXPECT_NE(cues.find("OUT OF ORBIT"), std::string::npos) << cues;
  unsigned m1 = 0, s1 = 0, ms1 = 0, m2 = 0, s2 = 0, ms2 = 0;
  const auto arrow = cues.find(" --> ");
  ASSERT_NE(arrow, std::string::npos) << cues;
  // Steps back from the first arrow to the start of its line; with no newline before it, npos + 1
  // wraps to 0, the start of the text. The times are read as minutes, seconds and milliseconds,
  // without hours.
  ASSERT_EQ(std::sscanf(cues.c_str() + cues.rfind('\n', arrow) + 1, "%u:%u.%u --> %u:%u.%u", &m1,
                        &s1, &ms1, &m2, &s2, &ms2),
            6)
      << cues;
  const int span =
      static_cast<int>((m2 * 60 + s2) * 1000 + ms2) - static_cast<int>((m1 * 60 + s1) * 1000 + ms1);
  EXPECT_EQ(span, static_cast<int>(FrameMilliseconds(687) - FrameMilliseconds(600))) << cues;
  std::filesystem::remove_all(run.dir);
}

INSTANTIATE_TEST_SUITE_P(Containers, SharedVideo,
                         ::testing::Values(Shared{"Mp4", "w.mp4", "mov_text", kWithSound},
                                           Shared{"Webm", "w.webm", "webvtt", kWithSound},
                                           Shared{"SilentWebm", "w.webm", "webvtt", "0\n"}),
                         [](const ::testing::TestParamInfo<Shared>& p) {
                           return std::string(p.param.name);
                         });

TEST(SharedVideo, AKeyedRunKeepsTheTagsAlone) {
  SKIP_WITHOUT_FFMPEG();
  auto args = kClip;
  args.insert(args.end(), {"--video-for", "upload", "--video", "k.mp4", "--key", "700"});
  const auto run = test::RunCapture(args, kWithSound);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string video = Quote((run.dir / "k.mp4").string());
  // Key 700 lies inside the clip, yet the Titles chapter before it goes as well: a keyed run drops
  // the chapters as a whole.
  EXPECT_EQ(Output("ffprobe -v error -show_chapters -of csv " + video), "");
  EXPECT_EQ(
      Output("ffprobe -v error -select_streams s -show_entries stream=index -of csv " + video), "");
  // A title that can be read shows that ffprobe opened the file, so the two empty answers above
  // mean that nothing is there.
  EXPECT_NE(
      Output("ffprobe -v error -show_entries format_tags=title -of default=nw=1:nk=1 " + video), "")
      << "no title";
  std::filesystem::remove_all(run.dir);
}

// The sound of a file as 48 kHz mono 16-bit samples.
std::vector<int16_t> Samples(const std::filesystem::path& file) {
  const std::string bytes = Output("ffmpeg -v error -nostdin -i " + Quote(file.string()) +
                                   " -map 0:a -f s16le -ac 1 -ar 48000 -");
  // Two bytes to a sample; copying them as they are takes a little-endian host, as the format is
  // s16le.
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The web video's sound is the archive's, louder, to the sample: the limiter's delay is taken out.
TEST(SharedVideo, TheSoundIsTheArchivesLouderAndInStep) {
  SKIP_WITHOUT_FFMPEG();
  const std::vector<std::string> clip = {"--frames", "1339-1638", "--time-of-day", "12:00:00.00"};
  auto archiveArgs = clip;
  archiveArgs.insert(archiveArgs.end(), {"--video-scale", "1x1", "--video", "a.mp4"});
  auto webArgs = clip;
  webArgs.insert(webArgs.end(),
                 {"--video-for", "web", "--video-rate", "native", "--video", "w.mp4"});
  const auto archive = test::RunCapture(archiveArgs, kWithSound);
  const auto web = test::RunCapture(webArgs, kWithSound);
  ASSERT_EQ(archive.exitCode, 0) << archive.err;
  ASSERT_EQ(web.exitCode, 0) << web.err;
  const auto quiet = Samples(archive.dir / "a.mp4");
  const auto loud = Samples(web.dir / "w.mp4");
  ASSERT_EQ(quiet.size(), loud.size());
  // The window below ends at sample 120000 and the shift adds up to 480, so 144000 samples keep
  // the indexes in range.
  ASSERT_GT(quiet.size(), 48000u * 3);
  // One second from 1.5 s in, against the other shifted by up to 10 ms either way.
  const size_t from = 72000, length = 48000;
  int best = 0;
  double bestSum = -1e300;
  // For each shift the products of the two sounds are summed; the sum is highest where the waves
  // line up. Taking every second sample halves the work.
  for (int lag = -480; lag <= 480; ++lag) {
    double sum = 0;
    for (size_t i = from; i < from + length; i += 2) {
      sum += static_cast<double>(quiet[i]) * loud[static_cast<size_t>(static_cast<int>(i) + lag)];
    }
    if (sum > bestSum) {
      bestSum = sum;
      best = lag;
    }
  }
  EXPECT_EQ(best, 0);
  double a = 0, b = 0;
  for (size_t i = from; i < from + length; ++i) {
    a += static_cast<double>(quiet[i]) * quiet[i];
    b += static_cast<double>(loud[i]) * loud[i];
  }
  // These are energies, not amplitudes, so the factor is 10: twice the amplitude gives b / a = 4
  // and about 6 dB.
  const double gain = 10 * std::log10(b / a);
  const double wanted = host::LoudnessGain(pc::kSoundBlaster);
  EXPECT_LE(gain, wanted + 0.2);
  EXPECT_GE(gain, wanted - 1.0);  // less where the limiter holds the peaks
  std::filesystem::remove_all(archive.dir);
  std::filesystem::remove_all(web.dir);
}

// The answers steer the run and the device picks the gain, so the two have to name the same
// source: 1 for the speaker, 2 for the Sound Blaster.
struct Device {
  const char* name;
  const char* answers;
  int16_t device;
};

class Loudness : public ::testing::TestWithParam<Device> {};

// The whole run's sound through the web video's filter and AAC: -14 LUFS within 1 LU, its true
// peak under -1 dBTP, at the rates from the lowest to the highest.
TEST_P(Loudness, TheGainBringsTheWholeShowToFourteenLufs) {
  SKIP_WITHOUT_FFMPEG();
  const auto run =
      test::RunCapture({"--wav", "s.wav", "--time-of-day", "12:00:00.00"}, GetParam().answers);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto wav = Quote((run.dir / "s.wav").string());
  const auto m4a = Quote((run.dir / "s.m4a").string());
  // The gain is looked up by device alone, so one value has to suit both of its rates.
  const std::string filter = host::LoudnessFilter(host::LoudnessGain(GetParam().device));
  // With -v error ffmpeg prints nothing when all goes well, so any text at all, caught from
  // standard error too, fails the test.
  ASSERT_EQ(Output("ffmpeg -v error -nostdin -i " + wav + " -af " + Quote(filter) +
                       " -c:a aac -b:a 128k -ar 48000 " + m4a,
                   true),
            "");
  // ebur128 reports through ffmpeg's log on standard error, so the log level is left alone here
  // and only the banner and the progress lines are turned off.
  const std::string said = Output(
      "ffmpeg -hide_banner -nostats -nostdin -i " + m4a + " -af ebur128=peak=true -f null -", true);
  const auto summary = said.find("Summary:");
  ASSERT_NE(summary, std::string::npos) << said;
  double integrated = 0, peak = 0;
  // Searching from the summary on passes over anything logged before it. The blank in the format
  // takes any amount of padding.
  ASSERT_EQ(std::sscanf(said.c_str() + said.find("I:", summary), "I: %lf", &integrated), 1);
  // The capital matters: the search for Peak: passes over the heading True peak: and stops at the
  // value line below it.
  ASSERT_EQ(std::sscanf(said.c_str() + said.find("Peak:", said.find("True peak:", summary)),
                        "Peak: %lf", &peak),
            1);
  EXPECT_NEAR(integrated, -14.0, 1.0);
  EXPECT_LE(peak, -1.0);
  std::filesystem::remove_all(run.dir);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, Loudness,
    ::testing::Values(Device{"SoundBlaster16000", "2\n16000\n", pc::kSoundBlaster},
                      Device{"SoundBlaster4000", "2\n4000\n", pc::kSoundBlaster},
                      Device{"Speaker16000", "1\n16000\n", pc::kPcSpeaker},
                      Device{"Speaker25000", "1\n25000\n", pc::kPcSpeaker}),
    [](const ::testing::TestParamInfo<Device>& p) { return std::string(p.param.name); });

}  // namespace
