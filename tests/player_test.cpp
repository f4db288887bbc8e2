// The player: the chapters, the host's keys, and a run that starts anywhere (a start, a jump, a
// loop's next round) being the whole run without keys from that frame on, picture and sound.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/capture/options.h"
#include "host/frame/frame_state.h"
#include "host/player/chapters.h"
#include "host/player/host_keys.h"
#include "host/player/lead_in.h"
#include "host/player/moment.h"
#include "host/player/show_runs.h"
#include "host/run/capture_sound.h"
#include "host/run/run_inputs.h"
#include "host/web/page_options.h"
#include "pc/program_exit.h"
#include "tests/support/capture_run.h"

namespace {

namespace fs = std::filesystem;
using host::HostAction;

constexpr const char* kTime = "12:00:00.00";
const pc::TimeOfDay kClock{12, 0, 0, 0};

struct WholeRun {
  test::CaptureResult run;
  std::vector<uint8_t> wav;  // the samples, without the header
};

// The whole run without keys, with the Sound Blaster at 16000 Hz.
const WholeRun& Whole() {
  static const WholeRun* whole = [] {
    auto* w = new WholeRun{
        test::RunCapture({"--time-of-day", kTime, "--wav", "show.wav"}, "2\n16000\n"), {}};
    const auto bytes = test::ReadFileBytes(w->run.dir / "show.wav");
    if (bytes.size() > 44) w->wav.assign(bytes.begin() + 44, bytes.end());
    return w;
  }();
  return *whole;
}

// Where the stages lie in a run without keys, found from its trace: the logo moves the start
// address away from the titles' 3840; the plasma is the first unchained frame of single scan
// lines; the grid begins the chained frames and the credits unchain them again; the scroller
// holds one palette from its first frame to the cloud's, the longest stretch of one palette in
// the chained frames.
std::vector<uint64_t> StagesOf(const test::CaptureResult& run) {
  const uint64_t last = run.trace.size();
  uint64_t logo = 1;
  while (logo <= last && run.Frame(logo).start == 3840) ++logo;
  uint64_t plasma = logo;
  while (plasma <= last && !(run.Frame(plasma).chain4 == 0 && run.Frame(plasma).maxScan == 0)) {
    ++plasma;
  }
  uint64_t grid = plasma;
  while (grid <= last && run.Frame(grid).chain4 == 0) ++grid;
  uint64_t credits = grid;
  while (credits <= last && run.Frame(credits).chain4 == 1) ++credits;
  uint64_t scroller = 0, cloud = 0;
  for (uint64_t f = grid; f < credits;) {
    uint64_t g = f;
    while (g + 1 < credits && run.Frame(g + 1).dacCrc == run.Frame(f).dacCrc) ++g;
    if (g - f > cloud - scroller) {
      scroller = f;
      cloud = g;
    }
    f = g + 1;
  }
  return {1, logo, plasma, grid, scroller, cloud, credits};
}

TEST(PlayerChapters, TheTableIsWhereTheShowsOwnRunHasItsStages) {
  const auto& run = Whole().run;
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.trace.size(), host::kLastFrame);
  const auto stages = StagesOf(run);
  ASSERT_EQ(stages.size(), host::kChapterCount);
  for (size_t i = 0; i < host::kChapterCount; ++i) {
    EXPECT_EQ(host::kChapters[i].first, stages[i]) << host::kChapters[i].name;
  }
}

TEST(PlayerChapters, PlacesAreChaptersOrFramesOfTheShow) {
  struct Case {
    const char* text;
    uint64_t frame;  // 0: refused
  };
  // A time names the frame on screen then: frame n from (n - 1) / 70.086 s on.
  const Case cases[] = {
      {"titles", 1},
      {"plasma", 1339},
      {"credits", 5307},
      {"1", 1},
      {"1800", 1800},
      {"6739", 6739},
      {"0", 0},
      {"6740", 0},
      {"Plasma", 0},
      {"", 0},
      {"12x", 0},
      {"-5", 0},
      {"60", 60},
      {"1:00", 4206},
      {"60s", 4206},
      {"1:00.5", 4241},
      {"60.5s", 4241},
      {"0:00", 1},
      {"0s", 1},
      {"0:19.10", 1339},
      {"0:19.09", 1338},
      {"19.0907s", 1338},
      {"19.0908s", 1339},
      {"1:05", 4556},
      {"1:36.15", 6739},
      {"96.15s", 6739},
      {"1:36.16", 0},
      {"2:00", 0},
      {"0:60", 0},
      {"1:5", 0},
      {"60.5", 0},
      {"1:00.", 0},
      {".5s", 0},
      {"s", 0},
      {"1:00s", 0},
      {"1:00:00", 0},
      {"+1:00", 0},
      {"1:00.1234567891", 0},
      {"99999999999s", 0},
      {"1000:00", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::ParseShowPlace(c.text).value_or(0), c.frame) << c.text;
  }
  EXPECT_NE(host::ShowPlaceExpected().find("titles, logo, plasma, grid, scroller, cloud, credits"),
            std::string::npos);
}

// Every frame's time as the programs show it is a place that names that frame again, and lies
// within the frame's time on screen.
TEST(PlayerChapters, EveryFramesTimePastesBackToThatFrame) {
  for (uint64_t frame = 1; frame <= host::kLastFrame; ++frame) {
    const std::string time = host::ShowTime(frame);
    ASSERT_EQ(host::ParseShowPlace(time).value_or(0), frame) << time;
    const double seconds =
        std::stoi(time.substr(0, time.find(':'))) * 60 + std::stod(time.substr(time.find(':') + 1));
    ASSERT_GE(seconds + 1e-9, host::FrameSeconds(frame)) << time;
    ASSERT_LT(seconds, host::FrameSeconds(frame + 1)) << time;
  }
  EXPECT_EQ(host::ShowTime(1), "0:00.00");
  EXPECT_EQ(host::ShowTime(4206), "1:00.00");
  EXPECT_EQ(host::ShowTime(host::kLastFrame), "1:36.14");
}

TEST(PlayerChapters, CaptureFramesTakeChapterNames) {
  struct Case {
    const char* value;
    uint64_t first, last;  // 0, 0: refused
  };
  const Case cases[] = {{"plasma", 1339, 2402},
                        {"plasma-grid", 1339, 3152},
                        {"credits", 5307, 6739},
                        {"titles-logo", 1, 1338},
                        {"1339-2338", 1339, 2338},
                        {"100-logo", 100, 1338},
                        {"grid-3000", 2403, 3000},
                        {"grid-plasma", 0, 0},
                        {"1:00-1:10", 4206, 4907},
                        {"60s-cloud", 4206, 5306},
                        {"0:19.10-2403", 1339, 2403},
                        {"1:00-0:59", 0, 0},
                        {"plasmas", 0, 0},
                        {"plasma-", 0, 0}};
  for (const Case& c : cases) {
    std::vector<std::string> args = {"korvid-capture", "--frames", c.value};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::string error;
    const auto options =
        host::ParseCaptureOptions(static_cast<int>(argv.size()), argv.data(), error);
    if (c.first == 0) {
      EXPECT_FALSE(options) << c.value;
      EXPECT_NE(error.find("titles, logo"), std::string::npos) << error;
    } else {
      ASSERT_TRUE(options) << c.value << ": " << error;
      EXPECT_EQ(options->frames.first, c.first) << c.value;
      EXPECT_EQ(options->frames.last, c.last) << c.value;
    }
  }
}

TEST(PlayerKeys, LandWhereTheTableSays) {
  struct Case {
    HostAction action;
    uint64_t from;
    uint64_t to;  // 0: nowhere
  };
  const Case cases[] = {
      {HostAction::kNextChapter, 1, 688},
      {HostAction::kNextChapter, 1338, 1339},
      {HostAction::kNextChapter, 1339, 2403},
      {HostAction::kNextChapter, 6000, 0},
      {HostAction::kChapterStart, 2000, 1339},
      {HostAction::kChapterStart, 1479, 1339},
      {HostAction::kChapterStart, 1478, 688},
      {HostAction::kChapterStart, 1339, 688},
      {HostAction::kChapterStart, 50, 1},
      {HostAction::kShowStart, 4000, 1},
      {HostAction::kStepBack, 1800, 1799},
      {HostAction::kStepBack, 1, 1},
      {HostAction::kStepForward, 1800, 1801},
      {HostAction::kPause, 1800, 0},
      {HostAction::kMute, 1800, 0},
      {HostAction::kVolumeUp, 1800, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::HostActionTarget(c.action, c.from).value_or(0), c.to)
        << static_cast<int>(c.action) << " from " << c.from;
  }
}

TEST(PlayerKeys, TheWindowAndThePageNameTheSameKeysAndStepOnlyWhilePaused) {
  struct Case {
    int usage;
    const char* code;
    bool paused;
    std::optional<HostAction> action;
  };
  const Case cases[] = {
      {0x4E, "PageDown", false, HostAction::kNextChapter},
      {0x4B, "PageUp", false, HostAction::kChapterStart},
      {0x4A, "Home", false, HostAction::kShowStart},
      {0x48, "Pause", false, HostAction::kPause},
      {0x4F, "ArrowRight", true, HostAction::kStepForward},
      {0x4F, "ArrowRight", false, std::nullopt},
      {0x37, "Period", true, HostAction::kStepForward},
      {0x50, "ArrowLeft", true, HostAction::kStepBack},
      {0x36, "Comma", true, HostAction::kStepBack},
      {0x36, "Comma", false, std::nullopt},
      {0x2C, "Space", true, std::nullopt},
      // Keys for every keyboard: P pauses as Pause does, M mutes, '-' and '+' set the volume.
      {0x13, "KeyP", false, HostAction::kPause},
      {0x13, "KeyP", true, HostAction::kPause},
      {0x10, "KeyM", false, HostAction::kMute},
      {0x7F, "AudioVolumeMute", true, HostAction::kMute},
      {0x2E, "Equal", false, HostAction::kVolumeUp},
      {0x57, "NumpadAdd", false, HostAction::kVolumeUp},
      {0x80, "AudioVolumeUp", false, HostAction::kVolumeUp},
      {0x2D, "Minus", false, HostAction::kVolumeDown},
      {0x56, "NumpadSubtract", true, HostAction::kVolumeDown},
      {0x81, "AudioVolumeDown", false, HostAction::kVolumeDown},
      {0x12, "KeyO", false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::HostActionAtUsage(c.usage, c.paused), c.action) << c.code;
    EXPECT_EQ(host::HostActionAtCode(c.code, c.paused), c.action) << c.code;
  }
}

TEST(PlayerPage, TheAddressStartsAndLoopsTheShow) {
  struct Case {
    const char* query;
    const char* fragment;
    uint64_t start;
    bool loop;
    bool ok;
  };
  const Case cases[] = {
      {"", "t=plasma", 1339, false, true},
      {"start=1800", "", 1800, false, true},
      {"loop&sound=sb", "t=credits", 5307, true, true},
      {"loop", "", 0, true, true},
      {"start=cloud", "", 4193, false, true},
      {"", "t=6739", 6739, false, true},
      {"t=2000", "", 2000, false, true},
      {"start=nowhere", "", 0, false, false},
      {"loop=no&sound=none", "", 0, false, true},
      {"loop=FALSE", "t=grid", 2403, false, true},
      {"loop=1", "", 0, true, true},
      {"", "t=0", 0, false, false},
      {"", "t=6740", 0, false, false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto options = host::ParsePageOptions(c.query, error, c.fragment);
    ASSERT_EQ(options.has_value(), c.ok) << c.query << " #" << c.fragment;
    if (!c.ok) {
      EXPECT_NE(error.find("titles, logo, plasma"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(options->start, c.start) << c.query << " #" << c.fragment;
    EXPECT_EQ(options->loop, c.loop) << c.query;
  }
}

// A host of the player's runs on the virtual clock: once a run is on its target, the frames'
// pictures and the sound the real output takes are recorded, as a window's would be shown and
// heard; `jumpAt` frames after the first run's arrival it jumps, and a few frames after the last
// arrival it stops.
class PlayerHost : public pc::Host, public pc::SoundOutput {
 public:
  struct Arrival {
    int round;
    uint64_t frame;
    uint32_t pictureCrc, dacCrc;
    uint64_t musicFrame;             // the frame the run's music started after
    std::vector<uint8_t> sound;      // what the real output took from the target on
    std::vector<uint32_t> pictures;  // the picture's CRC of each frame from the target on
  };

  // `runs`: how many runs arrive before it stops.
  PlayerHost(uint64_t jumpTo, uint64_t runs) : jumpTo_(jumpTo), rounds_(runs) {
    lead.SetLive(this);
  }

  void Begin(pc::Machine& machine, int round) {
    machine_ = &machine;
    round_ = round;
    state_ = std::make_unique<host::FrameState>(machine.vga);
    live_ = 0;
    musicFrame_ = 0;
    machine.onEvent = [this](std::string_view what) {
      if (what == "music start") musicFrame_ = machine_->Frame();
    };
  }

  void Retrace(pc::Machine& machine) override {
    const auto step = lead.Retrace(machine);
    if (step == host::LeadIn::Step::kVirtual) return;
    if (live_ == 0) {
      arrivals.push_back(
          {round_, machine.Frame(), state_->PictureCrc(), state_->DacCrc(), musicFrame_, {}, {}});
    }
    if (step == host::LeadIn::Step::kArrived) lead.GoLive();
    arrivals.back().pictures.push_back(state_->PictureCrc());
    ++live_;
    if (source_ != nullptr) {
      // What a device plays while this frame is on screen: up to the next frame's retrace.
      const uint64_t due =
          host::CaptureSound::SamplesAfter(machine.Frame() + 1 - musicFrame_, rate_) - base_;
      auto& sound = arrivals.back().sound;
      const size_t had = sound.size();
      sound.resize(due);
      source_->Render(sound.data() + had, due - had);
    }
    if (jumpTo_ != 0 && live_ == 5) {
      const uint64_t to = jumpTo_;
      jumpTo_ = 0;
      throw host::Rerun{to};
    }
    if (live_ == kLiveFrames && arrivals.size() >= rounds_) throw pc::ProgramExit{77};
  }
  pc::TimeOfDay Now(const pc::Machine& machine) override { return lead.Now(machine); }

  bool Present() override { return true; }
  bool Start(pc::SoundSource& source, int rate) override {
    source_ = &source;
    rate_ = rate;
    // From the music's start, or from the sample of the frame the lead-in arrived at.
    base_ = host::CaptureSound::SamplesAfter(machine_->Frame() - musicFrame_, rate);
    if (!arrivals.empty() && live_ == 0) base_ = 0;
    return true;
  }
  void Stop() override { source_ = nullptr; }

  static constexpr int kLiveFrames = 12;
  host::LeadIn lead;
  std::vector<Arrival> arrivals;

 private:
  uint64_t jumpTo_;
  uint64_t rounds_;
  pc::Machine* machine_ = nullptr;
  int round_ = 0;
  std::unique_ptr<host::FrameState> state_;
  int live_ = 0;
  uint64_t musicFrame_ = 0;
  pc::SoundSource* source_ = nullptr;
  int rate_ = 0;
  uint64_t base_ = 0;
};

struct StartCase {
  const char* name;
  uint64_t frame;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class PlayerStart : public ::testing::TestWithParam<StartCase> {};

std::string Hex(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// Picture, palette and the sound from there on are the whole run's at that frame, for a run
// that starts there and for one that jumps there from another.
TEST_P(PlayerStart, IsTheWholeRunFromThatFrame) {
  const WholeRun& whole = Whole();
  ASSERT_EQ(whole.run.exitCode, 0) << whole.run.err;
  const uint64_t target = GetParam().frame;
  for (const bool jump : {false, true}) {
    SCOPED_TRACE(jump ? "a jump from frame 3000" : "a start");
    PlayerHost player(jump ? target : 0, jump ? 2 : 1);
    host::ShowRunner runner;
    runner.host = &player;
    runner.lead = &player.lead;
    runner.folder = whole.run.dir;
    runner.begin = [&player](pc::Machine& machine, int round) { player.Begin(machine, round); };
    host::ShowPlan plan;
    plan.start = jump ? 3000 : target;
    plan.clock = kClock;
    std::istringstream in("2\n16000\n");
    std::ostringstream out;
    // The last frame's run ends with the show before the frames recorded.
    EXPECT_EQ(host::PlayShow(runner, plan, in, out), target == host::kLastFrame ? 0 : 77);
    ASSERT_EQ(player.arrivals.size(), jump ? 2u : 1u);
    const auto& at = player.arrivals.back();
    EXPECT_EQ(at.frame, target);
    EXPECT_EQ(Hex(at.pictureCrc), whole.run.Frame(target).pictureCrc);
    EXPECT_EQ(Hex(at.dacCrc), whole.run.Frame(target).dacCrc);
    // The sound from the target's retrace on: the whole run's from that frame's sample (from
    // the music's start at the titles, which start with it).
    const uint64_t from =
        target <= 1 ? 0 : host::CaptureSound::SamplesAfter(target - at.musicFrame, 16000);
    ASSERT_LE(from, whole.wav.size());
    const size_t compared = std::min(at.sound.size(), whole.wav.size() - from);
    if (target != host::kLastFrame) {
      ASSERT_GT(compared, 1000u);
    }
    EXPECT_TRUE(std::equal(at.sound.begin(), at.sound.begin() + static_cast<long>(compared),
                           whole.wav.begin() + static_cast<long>(from)))
        << "sample " << from;
    EXPECT_EQ(out.str(),
              "Sound Device?\n0=No Sound\n1=PC Speaker\n2=Soundblaster at 220H\n"
              "Mixing Rate?\n8000=286,386SX\n10000=slow 386\n16000=fast 386\n"
              "20000=faster\n")
        << "the questions once, however often the show runs";
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, PlayerStart,
                         ::testing::Values(StartCase{"titles", 1}, StartCase{"logo", 688},
                                           StartCase{"plasma", 1339}, StartCase{"midPlasma", 1800},
                                           StartCase{"grid", 2403}, StartCase{"scroller", 3153},
                                           StartCase{"cloud", 4193}, StartCase{"credits", 5307},
                                           StartCase{"lastFrame", 6739}),
                         [](const ::testing::TestParamInfo<StartCase>& each) {
                           return std::string(each.param.name);
                         });

// A loop's next round is the titles again, frame 1 as the whole run's, without the questions.
TEST(PlayerLoop, TheNextRoundStartsAtTheTitles) {
  const WholeRun& whole = Whole();
  PlayerHost player(0, 2);
  host::ShowRunner runner;
  runner.host = &player;
  runner.lead = &player.lead;
  runner.folder = whole.run.dir;
  runner.begin = [&player](pc::Machine& machine, int round) { player.Begin(machine, round); };
  host::ShowPlan plan;
  plan.start = 6730;
  plan.loop = true;
  plan.clock = kClock;
  std::istringstream in("2\n16000\n");
  std::ostringstream out;
  EXPECT_EQ(host::PlayShow(runner, plan, in, out), 77);
  ASSERT_EQ(player.arrivals.size(), 2u);
  EXPECT_EQ(player.arrivals[0].frame, 6730u);
  EXPECT_EQ(player.arrivals[1].round, 2);
  EXPECT_EQ(player.arrivals[1].frame, 1u);
  EXPECT_EQ(Hex(player.arrivals[1].pictureCrc), whole.run.Frame(1).pictureCrc);
  EXPECT_EQ(Hex(player.arrivals[1].dacCrc), whole.run.Frame(1).dacCrc);
}

struct MomentCase {
  const char* name;
  uint64_t start;
  std::vector<std::string> keys;  // as --key takes them
};

void PrintTo(const MomentCase& c, std::ostream* os) { *os << c.name; }

class PlayerMoment : public ::testing::TestWithParam<MomentCase> {};

// A start with keys is the capture program's run with those keys: the frame, the frames after it
// (a key at the start's own frame and keys after it arrive too) and the sound, sample for sample;
// and it is another picture than the run without keys shows there.
TEST_P(PlayerMoment, AStartWithKeysIsTheCaptureProgramsRunWithThem) {
  const MomentCase& c = GetParam();
  std::vector<std::string> args = {"--time-of-day", kTime, "--wav", "keys.wav"};
  std::vector<host::ScheduledKey> keys;
  for (const std::string& key : c.keys) {
    args.insert(args.end(), {"--key", key});
    host::ScheduledKey parsed;
    std::string error;
    ASSERT_TRUE(host::ParseScheduledKey(key, parsed, error)) << error;
    keys.push_back(parsed);
  }
  const auto capture = test::RunCapture(args, "2\n16000\n");
  ASSERT_EQ(capture.exitCode, 0) << capture.err;
  const auto bytes = test::ReadFileBytes(capture.dir / "keys.wav");
  ASSERT_GT(bytes.size(), 44u);
  const std::vector<uint8_t> wav(bytes.begin() + 44, bytes.end());

  PlayerHost player(0, 1);
  host::ShowRunner runner;
  runner.host = &player;
  runner.lead = &player.lead;
  runner.folder = capture.dir;
  runner.begin = [&player](pc::Machine& machine, int round) { player.Begin(machine, round); };
  host::ShowPlan plan;
  plan.start = c.start;
  plan.clock = kClock;
  plan.keys = keys;
  std::istringstream in("2\n16000\n");
  std::ostringstream out;
  EXPECT_EQ(host::PlayShow(runner, plan, in, out), 77);
  ASSERT_EQ(player.arrivals.size(), 1u);
  const auto& at = player.arrivals[0];
  ASSERT_EQ(at.frame, c.start);
  ASSERT_EQ(at.pictures.size(), static_cast<size_t>(PlayerHost::kLiveFrames));
  bool differs = false;
  for (size_t i = 0; i < at.pictures.size(); ++i) {
    const uint64_t frame = c.start + i;
    EXPECT_EQ(Hex(at.pictures[i]), capture.Frame(frame).pictureCrc) << "frame " << frame;
    differs = differs || capture.Frame(frame).pictureCrc != Whole().run.Frame(frame).pictureCrc;
  }
  EXPECT_TRUE(differs) << "the keys change nothing here: not a case";
  const uint64_t from = host::CaptureSound::SamplesAfter(c.start - at.musicFrame, 16000);
  ASSERT_LT(from + at.sound.size(), wav.size());
  EXPECT_TRUE(std::equal(at.sound.begin(), at.sound.end(), wav.begin() + static_cast<long>(from)))
      << "sample " << from;
}

INSTANTIATE_TEST_SUITE_P(
    Moments, PlayerMoment,
    ::testing::Values(
        // Three keys in the plasma: its fourth variant, then on.
        MomentCase{"plasmaVariants", 1672, {"1391", "1460:up", "1502"}},
        // A key at the start's own frame cuts the grid short from the next frame on.
        MomentCase{"keyAtTheStart", 2600, {"2600"}},
        // Keys before and after the start: the titles cut short, the logo then, and a key that
        // ends the plasma's first variant after the start.
        MomentCase{"keysBeforeAndAfter", 1400, {"300:enter", "1402:a", "1405:f1"}}),
    [](const ::testing::TestParamInfo<MomentCase>& each) { return std::string(each.param.name); });

// The keys of a moment as the page's keys= and the programs' --key name them, and back.
TEST(PlayerMoment, KeysAreNamedAsKeyTakesThem) {
  std::vector<host::ScheduledKey> keys;
  std::string error;
  ASSERT_TRUE(host::ParseKeyList("1391,1460:up,1502:ESC,1600:f10,1700:q,1701:0", keys, error))
      << error;
  EXPECT_EQ(host::KeyList(keys), "1391,1460:up,1502:escape,1600:f10,1700:q,1701:0");
  EXPECT_EQ(host::KeyArguments(keys),
            "--key 1391 --key 1460:up --key 1502:escape --key 1600:f10 --key 1700:q --key 1701:0");
  ASSERT_TRUE(host::ParseKeyList("", keys, error));
  EXPECT_TRUE(keys.empty());
  struct Wrong {
    const char* list;
    const char* said;
  };
  for (const Wrong& w :
       {Wrong{"1391,", "keys=\"1391,\": a comma ends the list"}, Wrong{"1391,,5", "got \"\""},
        Wrong{"0", "got \"0\""}, Wrong{"12:nokey", "unknown key name \"nokey\""}}) {
    EXPECT_FALSE(host::ParseKeyList(w.list, keys, error)) << w.list;
    EXPECT_NE(error.find(w.said), std::string::npos) << w.list << ": " << error;
  }
  // A stroke without a name of its own is named by its place, else a space: the show takes any.
  struct Stroke {
    pc::KeyStroke key;
    const char* name;
  };
  for (const Stroke& k :
       {Stroke{{0x39, ' '}, "space"}, Stroke{{0x1E, 'A'}, "a"}, Stroke{{0x1E, 0x01}, "a"},
        Stroke{{0x48, 0}, "up"}, Stroke{{0x1C, 0x0D}, "enter"}, Stroke{{0x0C, '-'}, "space"},
        Stroke{{0x44, 0}, "f10"}, Stroke{{0x0B, '0'}, "0"}}) {
    EXPECT_EQ(host::KeyStrokeName(k.key), k.name) << k.name;
  }
  host::TakenKeys taken;
  taken.Add(100, {0x39, ' '});
  taken.Add(200, {0x48, 0});
  taken.Add(200, {0x39, ' '});
  EXPECT_EQ(host::KeyList(taken.Until(199)), "100");
  EXPECT_EQ(host::KeyList(taken.Until(200)), "100,200:up,200");
}

// The page's address names a moment as the window's options do: the keys beside the start, in
// the query or the fragment.
TEST(PlayerPage, TheAddressNamesAMomentWithItsKeys) {
  struct Case {
    const char* query;
    const char* fragment;
    uint64_t start;
    const char* keys;  // as KeyList gives them; nullptr: refused
  };
  const Case cases[] = {
      {"", "t=1672&keys=1391,1460:up,1502", 1672, "1391,1460:up,1502"},
      {"", "keys=1391&t=1672", 1672, "1391"},
      {"start=1672&keys=1391%2C1460%3Aup", "", 1672, "1391,1460:up"},
      {"sound=none", "t=1:00", 4206, ""},
      {"start=60s", "", 4206, ""},
      {"", "t=1672&keys=", 1672, ""},
      {"", "t=1672&keys=1391,nokey", 0, nullptr},
      {"keys=12:nokey", "", 0, nullptr},
  };
  for (const Case& c : cases) {
    std::string error;
    std::vector<std::string> wrong;
    const auto options = host::ParsePageOptions(c.query, error, c.fragment, &wrong);
    ASSERT_EQ(options.has_value(), c.keys != nullptr) << c.query << " #" << c.fragment;
    if (!options) {
      // The page without it is the address without that pair, of the query or the fragment.
      ASSERT_EQ(wrong.size(), 1u);
      EXPECT_EQ(wrong[0], *c.fragment != '\0' ? "#keys=1391,nokey" : std::string(c.query));
      EXPECT_NE(error.find("keys="), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(options->start, c.start) << c.query << " #" << c.fragment;
    EXPECT_EQ(host::KeyList(options->keys), c.keys) << c.query << " #" << c.fragment;
  }
}

// Both programs print the table and run nothing; a wrong start is one line naming the chapters,
// and so are options that cannot go together.
TEST(PlayerPrograms, PrintTheChaptersAndRefuseAWrongStartInOneLine) {
  const fs::path dir = test::MakeRunFolder();
  struct Case {
    std::string command;
    int exit;
    std::string out;     // the whole standard output
    std::string errHas;  // in the first line of standard error; "" for none
  };
  const std::string table = host::ChapterTable();
  const Case cases[] = {
      {"korvid-capture --chapters", 0, table, ""},
      {"korvid.exe --chapters", 0, table, ""},
      {"korvid.exe --start nowhere", 64, "",
       "--start \"nowhere\": expected a frame from 1 to 6739, a time to 1:36.15 (as 1:00.5 or "
       "60s)"},
      {"korvid.exe --start 0", 64, "", "titles, logo, plasma, grid, scroller, cloud, credits"},
      {"korvid.exe --start 1:36.16", 64, "", "--start \"1:36.16\": expected a frame"},
      {"korvid.exe --start plasma --start grid", 64, "",
       "--start \"grid\": the show has one start, and --start \"plasma\" came first"},
      {"korvid.exe --chapters --start foo", 64, "", "--start \"foo\": expected a frame"},
      {"korvid.exe --chapters --start plasma", 64, "",
       "--chapters lists the chapters and plays nothing; it does not go with --start"},
      {"korvid.exe --key 100 --chapters", 64, "", "does not go with --key"},
      {"korvid.exe --key 100:nokey", 64, "", "--key \"100:nokey\": unknown key name \"nokey\""},
      {"korvid-capture --frames nowhere", 64, "", "the chapters: titles, logo"},
  };
  for (const Case& c : cases) {
    const std::string command =
        "cd '" + dir.string() +
        "' && DISPLAY=:nowhere KORVID_MESSAGE_BOX_LOG=box.txt '" KORVID_BIN_DIR "/" +
        c.command.substr(0, c.command.find(' ')) + "'" + c.command.substr(c.command.find(' ')) +
        " < /dev/null > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.command;
    EXPECT_EQ(WEXITSTATUS(status), c.exit) << c.command;
    const auto out = test::ReadFileBytes(dir / "out.txt");
    const auto err = test::ReadFileBytes(dir / "err.txt");
    const std::string errText(err.begin(), err.end());
    EXPECT_EQ(std::string(out.begin(), out.end()), c.out) << c.command;
    if (c.errHas.empty()) {
      EXPECT_EQ(errText, "") << c.command;
    } else {
      const std::string first = errText.substr(0, errText.find('\n'));
      EXPECT_NE(first.find(c.errHas), std::string::npos) << c.command << ": " << errText;
      EXPECT_NE(errText.find("\nUsage: "), std::string::npos) << c.command << ": " << errText;
    }
  }
  EXPECT_NE(table.find("plasma     1339  0:19.10\n"), std::string::npos) << table;
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 7);
}

}  // namespace
