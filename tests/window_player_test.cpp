// The window as a player: its bar, its messages and its paused sign drawn over the picture, the
// previews a drag along the strip shows, the sound's volume, and the show's side of a drag and of
// a step past the last frame.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/frame/frame_state.h"
#include "host/player/chapters.h"
#include "host/player/show_runs.h"
#include "host/run/run_inputs.h"
#include "host/window/overlay_layer.h"
#include "host/window/player_bar.h"
#include "host/window/player_overlay.h"
#include "host/window/preview_frames.h"
#include "host/window/sdl_audio.h"
#include "host/window/show_link.h"
#include "host/window/window_host.h"
#include "pc/rom_font.h"
#include "tests/support/capture_run.h"

namespace {

using Part = host::PlayerBar::Part;

host::PlayerBar BarFor(int width, int height) {
  host::PlayerBar bar;
  bar.Layout(width, height, host::LayoutSharp(width, height));
  return bar;
}

TEST(WindowPlayerBar, StandsInTheBlackBelowThePictureWhereThereIsRoomElseOverItsFoot) {
  struct Case {
    int width, height;
    int x, y, barWidth, barHeight;
  };
  const Case cases[] = {
      {1024, 900, 0, 834, 1024, 35},      // 66 rows of black below the picture
      {1280, 1024, 0, 989, 1280, 35},     // 32 rows: too few
      {1920, 1080, 240, 1010, 1440, 70},  // none, and a bar of two units
      {3840, 2160, 480, 2020, 2880, 140},
  };
  for (const Case& c : cases) {
    const auto bar = BarFor(c.width, c.height);
    EXPECT_EQ(bar.X(), c.x) << c.width << "x" << c.height;
    EXPECT_EQ(bar.Y(), c.y) << c.width << "x" << c.height;
    EXPECT_EQ(bar.Width(), c.barWidth) << c.width << "x" << c.height;
    EXPECT_EQ(bar.Height(), c.barHeight) << c.width << "x" << c.height;
  }
}

// A press anywhere along the strip names the frame under it, a chapter's name drawn there or not:
// the names take no taps.
TEST(WindowPlayerBar, TheStripNamesTheFrameUnderThePointerWhateverNameIsDrawnThere) {
  const auto bar = BarFor(1024, 900);
  const int y = bar.Y() + 3 + 7;  // the strip's middle row
  int first = -1;
  int last = -1;
  uint64_t previous = 0;
  for (int x = 0; x < 1024; ++x) {
    if (bar.At(x, y) != Part::kStrip) continue;
    if (first < 0) first = x;
    last = x;
    const uint64_t frame = bar.FrameAt(x);
    ASSERT_GE(frame, previous) << "column " << x;
    previous = frame;
    ASSERT_LE(std::abs(bar.XOf(frame) - x), 1) << "column " << x;
  }
  ASSERT_GE(first, 0);
  EXPECT_EQ(bar.FrameAt(first), 1u);
  EXPECT_EQ(bar.FrameAt(last), host::kLastFrame);
  EXPECT_EQ(bar.FrameAt(first - 50), 1u) << "beyond its ends, the end's frame";
  EXPECT_EQ(bar.FrameAt(last + 50), host::kLastFrame);
  // 60% along lands near frame 4043, in the cloud, whose name is drawn there: not its start.
  const int at60 = first + (last - first) * 6 / 10;
  const uint64_t frame = bar.FrameAt(at60);
  EXPECT_NEAR(static_cast<double>(frame), 4043.8, 8.0);
  EXPECT_EQ(bar.At(at60, y), Part::kStrip);
  // Where the scroller's name is drawn, the frames of that place.
  const int scroller = (bar.XOf(3153) + bar.XOf(4193)) / 2;
  EXPECT_NEAR(static_cast<double>(bar.FrameAt(scroller)), (3153 + 4193) / 2.0, 8.0);
}

TEST(WindowPlayerBar, ItsButtonsAreWhereTheyAreDrawnAndThePauseButtonShowsThePause) {
  const auto bar = BarFor(1920, 1080);
  const int u = bar.Unit();
  const int row = bar.Y() + (3 + 14 + 3 + 6) * u;  // the controls' middle
  EXPECT_EQ(bar.At(bar.X() + 12 * u, row), Part::kPause);
  EXPECT_EQ(bar.At(bar.X() + bar.Width() - 12 * u, row), Part::kFullScreen);
  EXPECT_EQ(bar.At(bar.X() + bar.Width() - 50 * u, row), Part::kLook);
  EXPECT_EQ(bar.At(bar.X() + bar.Width() / 2, row), Part::kNone) << "the position takes nothing";
  EXPECT_EQ(bar.At(bar.X() + 12 * u, bar.Y() - 1), Part::kNone);
  EXPECT_FALSE(bar.Contains(bar.X() - 1, row));

  host::BarState state;
  state.frame = 1800;
  state.look = "auto";
  const auto playing = bar.Draw(state, Part::kNone);
  state.paused = true;
  const auto paused = bar.Draw(state, Part::kNone);
  state.frame = 1801;
  const auto later = bar.Draw(state, Part::kNone);
  EXPECT_EQ(playing.width, bar.Width());
  EXPECT_EQ(playing.height, bar.Height());
  EXPECT_NE(playing, paused);
  EXPECT_NE(paused, later) << "the position is drawn";
  const auto hovered = bar.Draw(state, Part::kLook);
  EXPECT_NE(hovered, later);
}

TEST(WindowPlayerOverlay, TheBarStaysTwoSecondsAfterThePointerAndAMessageFadesAfterOneAndAHalf) {
  constexpr int64_t kMs = 1'000'000;
  host::PlayerOverlay overlay;
  overlay.Layout(1024, 900, host::LayoutSharp(1024, 900));
  host::BarState state;
  const int64_t t0 = 1'000 * kMs;
  EXPECT_TRUE(overlay.Layers(t0, state).empty()) << "nothing before the pointer moves";
  EXPECT_EQ(overlay.NextChange(t0), 0);

  overlay.Stir(t0);
  ASSERT_EQ(overlay.Layers(t0 + 1999 * kMs, state).size(), 1u);
  EXPECT_EQ(overlay.Layers(t0 + 1999 * kMs, state)[0].y, 834) << "the bar";
  EXPECT_EQ(overlay.NextChange(t0 + 10 * kMs), t0 + 2000 * kMs);
  EXPECT_TRUE(overlay.Layers(t0 + 2000 * kMs, state).empty());
  overlay.SetDragging(true);
  EXPECT_EQ(overlay.Layers(t0 + 9000 * kMs, state).size(), 1u) << "all through a drag";
  overlay.SetDragging(false);

  const int64_t t1 = 20'000 * kMs;
  overlay.Say("paused", t1);
  const auto alpha = [&](int64_t at) {
    const auto layers = overlay.Layers(at, state);
    return layers.empty() ? -1 : static_cast<int>(layers[0].pixels[0] >> 24);
  };
  EXPECT_EQ(alpha(t1), 0xC0);
  EXPECT_EQ(alpha(t1 + 1499 * kMs), 0xC0);
  EXPECT_EQ(overlay.NextChange(t1 + 10 * kMs), t1 + 1500 * kMs);
  EXPECT_GT(alpha(t1 + 1600 * kMs), 0);
  EXPECT_LT(alpha(t1 + 1600 * kMs), 0xC0);
  EXPECT_LT(alpha(t1 + 1800 * kMs), alpha(t1 + 1600 * kMs));
  EXPECT_EQ(alpha(t1 + 1900 * kMs), -1) << "gone";
  EXPECT_EQ(overlay.NextChange(t1 + 1900 * kMs), 0);

  // The paused sign stays while paused, but not in a drag, which shows the frames.
  state.paused = true;
  ASSERT_EQ(overlay.Layers(t1 + 5000 * kMs, state).size(), 1u);
  EXPECT_EQ(overlay.NextChange(t1 + 5000 * kMs), 0) << "nothing to change by itself";
  overlay.SetDragging(true);
  EXPECT_EQ(overlay.Layers(t1 + 5000 * kMs, state).size(), 1u) << "the bar only";
}

TEST(WindowOverlayLayer, TextIsTheMachinesFontAndLayersBlendByTheirAlpha) {
  host::OverlayLayer layer(0, 0, 32, 20);
  layer.Text(2, 3, 2, "A", 0xFF102030u);
  for (int row = 0; row < 8; ++row) {
    const uint8_t bits = pc::kRomFont['A' * 8 + row];
    for (int col = 0; col < 8; ++col) {
      const bool on = (bits & (0x80 >> col)) != 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const uint32_t p =
              layer.pixels[static_cast<size_t>(3 + row * 2 + dy) * 32 + 2 + col * 2 + dx];
          ASSERT_EQ(p, on ? 0xFF102030u : 0u) << row << "," << col;
        }
      }
    }
  }
  // Cut at its right end: a glyph past it is not drawn at all.
  host::OverlayLayer cut(0, 0, 32, 8);
  cut.Text(0, 0, 1, "MMMMMM", 0xFFFFFFFFu, 12);
  for (int y = 0; y < 8; ++y) {
    for (int x = 12; x < 32; ++x) ASSERT_EQ(cut.pixels[static_cast<size_t>(y) * 32 + x], 0u);
  }

  // Over a grey output of 4 x 2: opaque, half and clear pixels, one layer partly outside.
  std::vector<uint32_t> out(8, 0xFF808080u);
  host::OverlayLayer over(-1, 0, 4, 1);
  over.pixels = {0xFFFF0000u, 0xFF00FF00u, 0x800000FFu, 0x00FFFFFFu};
  host::BlendLayers({over}, out.data(), 4, 4, 2);
  EXPECT_EQ(out[0], 0xFF00FF00u);
  EXPECT_EQ(out[1], 0xFF4040C0u);
  EXPECT_EQ(out[2], 0xFF808080u) << "clear";
  EXPECT_EQ(out[4], 0xFF808080u) << "outside the layer";
  EXPECT_EQ(host::Faded(0xC0123456u, 128), 0x60123456u);
}

TEST(WindowPreviews, KeepEveryThirtySecondFrameOfOneRoundAndGiveTheNearest) {
  host::PreviewFrames previews;
  previews.SetClock(4320000);
  EXPECT_FALSE(previews.Wants(31));
  EXPECT_TRUE(previews.Wants(32));
  pc::Vga::Picture picture{};
  pc::Vga::Dac dac{};
  for (const uint64_t frame : {32u, 64u, 96u}) {
    picture[0] = static_cast<uint8_t>(frame);
    previews.Keep(frame, picture, dac);
  }
  EXPECT_FALSE(previews.Wants(64)) << "kept already";
  host::DisplayFrame out;
  struct Case {
    uint64_t frame, within, nearest;  // 0: none
  };
  for (const Case c :
       {Case{70, 16, 64}, Case{81, 16, 96}, Case{80, 16, 64}, Case{1, 16, 0}, Case{16, 16, 32},
        Case{120, 16, 0}, Case{112, 16, 96}, Case{113, 16, 0}, Case{15, 16, 0}}) {
    const bool found = previews.Nearest(c.frame, c.within, out);
    EXPECT_EQ(found ? out.frame : 0, c.nearest) << c.frame;
    if (found) {
      EXPECT_EQ(out.picture[0], c.nearest) << c.frame;
    }
  }
  previews.SetClock(4320000);
  EXPECT_TRUE(previews.Nearest(64, 0, out)) << "the same round keeps them";
  previews.SetClock(4320100);
  EXPECT_FALSE(previews.Nearest(64, 100, out)) << "another round's cloud is not this one's";
}

TEST(WindowSound, TheVolumeScalesTheSwingAboutTheSilenceAndAllOfItIsTheSamplesAsTheyAre) {
  std::vector<Uint8> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<Uint8>(i);
  auto full = all;
  host::SdlAudio::Scale(full.data(), full.size(), 100);
  EXPECT_EQ(full, all);
  auto none = all;
  host::SdlAudio::Scale(none.data(), none.size(), 0);
  EXPECT_EQ(std::set<Uint8>(none.begin(), none.end()), std::set<Uint8>{0x80});
  auto half = all;
  host::SdlAudio::Scale(half.data(), half.size(), 50);
  EXPECT_EQ(half[0x80], 0x80);
  EXPECT_EQ(half[0xFF], 0x80 + 64);  // 127 / 2, rounded away from the silence
  EXPECT_EQ(half[0x00], 0x80 - 64);
  EXPECT_EQ(half[0x82], 0x81);
}

// The show's side of the window against a display side the test plays: it grants the window's
// wishes and takes the frames the show hands over.
class WindowPlayerRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0); }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

  static constexpr const char* kTime = "12:00:00.00";

  static const test::CaptureResult& WholeRun() {
    static const auto* run = new test::CaptureResult(test::RunCapture({"--time-of-day", kTime}));
    return *run;
  }

  // Plays the show on its own thread from `start` (with keys), its window kept open.
  void Play(uint64_t start, std::vector<host::ScheduledKey> keys = {}) {
    runner.host = &windowHost;
    runner.lead = &windowHost.Lead();
    runner.folder = WholeRun().dir;
    runner.begin = [this](pc::Machine&, int) { windowHost.BeginRun(); };
    plan.start = start;
    plan.clock = pc::TimeOfDay{12, 0, 0, 0};
    plan.keys = std::move(keys);
    shown = std::async(std::launch::async, [this] {
      std::istringstream in("0\n");
      std::ostringstream out;
      return host::PlayShow(runner, plan, in, out);
    });
  }

  // Plays the display's side until `done` or 10 s; whether `done` came.
  template <typename Done>
  bool Until(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (link.PendingWindowWish()) link.GrantWindowWish();
      std::unique_ptr<host::DisplayFrame> frame = std::move(taken);
      if (link.frames.Take(frame)) {
        frames.push_back(frame->frame);
        last = std::make_unique<host::DisplayFrame>(*frame);
      }
      taken = std::move(frame);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  void TearDown() override {
    link.RequestEnd();
    if (shown.valid()) {
      Until([&] { return shown.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }
  }

  static std::string Crc(const host::DisplayFrame& frame) {
    return test::Crc32Hex(frame.picture.data(), frame.picture.size());
  }

  host::ShowLink link;
  host::WindowHost windowHost{link};
  host::ShowRunner runner;
  host::ShowPlan plan;
  std::future<int> shown;
  std::unique_ptr<host::DisplayFrame> taken;
  std::unique_ptr<host::DisplayFrame> last;
  std::vector<uint64_t> frames;
};

// Held, a drag to a later frame goes on unseen to exactly that frame of the run without keys and
// shows it, keeping the previews on the way; a later frame again goes on from there.
TEST_F(WindowPlayerRun, ADragForwardShowsExactlyTheFrameUnderThePointerAndKeepsPreviews) {
  const auto& whole = WholeRun();
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  link.Hold();
  Play(1800);
  ASSERT_TRUE(Until([&] { return link.LastRetrace() == 1800 && last && last->frame == 1800; }));
  link.SetScrubbing(true);
  for (const uint64_t target : {2000u, 2001u, 2900u}) {
    SCOPED_TRACE(target);
    frames.clear();
    link.AdvanceTo(target);
    ASSERT_TRUE(Until([&] { return last->frame == target; }));
    EXPECT_EQ(frames, std::vector<uint64_t>{target}) << "nothing shown on the way";
    EXPECT_EQ(Crc(*last), whole.Frame(target).pictureCrc);
    EXPECT_EQ(link.LastRetrace(), target);
  }
  host::DisplayFrame preview;
  for (uint64_t frame = 1824; frame <= 2900; frame += 32) {
    ASSERT_TRUE(link.previews.Nearest(frame, 0, preview)) << frame;
    EXPECT_EQ(Crc(preview), whole.Frame(frame).pictureCrc) << frame;
  }
  EXPECT_FALSE(link.previews.Nearest(1792, 0, preview)) << "a start's lead-in keeps none";
  // An advance backwards asks nothing of the show: a jump goes there, held, and keeps previews.
  link.AdvanceTo(1000);
  link.RequestJump(1000);
  ASSERT_TRUE(Until([&] { return last->frame == 1000; }));
  EXPECT_EQ(Crc(*last), whole.Frame(1000).pictureCrc);
  ASSERT_TRUE(link.previews.Nearest(992, 0, preview));
  EXPECT_EQ(Crc(preview), whole.Frame(992).pictureCrc);
}

// A run with keys has other frames than those a drag shows: held, it does not go on to them.
TEST_F(WindowPlayerRun, ARunWithKeysKeepsNoPreviewsAndDoesNotGoOnInADrag) {
  host::ScheduledKey key;
  std::string error;
  ASSERT_TRUE(host::ParseScheduledKey("1391", key, error));
  link.Hold();
  Play(1400, {key});
  ASSERT_TRUE(Until([&] { return last && last->frame == 1400; }));
  EXPECT_EQ(host::KeyList(link.KeysUntil(1400)), "1391");
  link.SetScrubbing(true);
  link.AdvanceTo(1500);
  ASSERT_TRUE(Until([&] { return link.AdvanceTarget() == 0; })) << "let go by the show";
  EXPECT_EQ(link.LastRetrace(), 1400u);
  host::DisplayFrame preview;
  EXPECT_FALSE(link.previews.Nearest(1408, 100, preview));
}

// Paused, a step past the show's last frame leaves that frame on screen, paused; released, the
// show ends as it ends.
TEST_F(WindowPlayerRun, AStepPastTheLastFrameStaysPausedThere) {
  link.Hold();
  Play(host::kLastFrame - 2);
  ASSERT_TRUE(Until([&] { return link.LastRetrace() == host::kLastFrame - 2; }));
  for (int i = 0; i < 5; ++i) link.Step();
  ASSERT_TRUE(Until([&] { return link.AtEnd(); }));
  EXPECT_EQ(link.LastRetrace(), host::kLastFrame);
  EXPECT_EQ(shown.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_TRUE(link.PendingWindowWish() == std::nullopt) << "the window stays open";
  link.Release();
  ASSERT_TRUE(
      Until([&] { return shown.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(shown.get(), 0);
}

}  // namespace
