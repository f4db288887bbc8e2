// The flash meter by WCAG 2.3.1: small pictures that flash or do not, and the whole show.

#include "host/frame/flash_meter.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "host/player/flashes.h"
#include "host/run/capture_host.h"
#include "pc/machine.h"
#include "tests/support/capture_run.h"

namespace {

using host::FlashMeter;

constexpr size_t kPixels = 100;

// Colours of the small pictures: black, white, a saturated red, a grey about as light as that
// red (0.205), a light grey (0.83) and a grey 0.05 above the red's grey.
enum : uint8_t { kBlack, kWhite, kRed, kRedGrey, kLight, kNearGrey };

std::array<uint8_t, 768> Dac() {
  std::array<uint8_t, 768> dac{};
  const auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
    dac[3 * i] = r;
    dac[3 * i + 1] = g;
    dac[3 * i + 2] = b;
  };
  set(kWhite, 63, 63, 63);
  set(kRed, 63, 0, 0);
  set(kRedGrey, 31, 31, 31);
  set(kLight, 58, 58, 58);
  set(kNearGrey, 34, 34, 34);
  return dac;
}

// A picture for frame f (from 0) of a run of small pictures.
using Maker = std::function<std::vector<uint8_t>(int f)>;

// Pixel p is `on` where `lit(p, f)` and `off` elsewhere.
Maker Toggle(uint8_t off, uint8_t on, std::function<bool(size_t p, int f)> lit) {
  return [=](int f) {
    std::vector<uint8_t> picture(kPixels);
    for (size_t p = 0; p < kPixels; ++p) picture[p] = lit(p, f) ? on : off;
    return picture;
  };
}

// Every `period` frames the pixels below `area` (of 100) change, all at once.
Maker Blinking(uint8_t off, uint8_t on, int period, size_t area = kPixels) {
  return Toggle(off, on, [=](size_t p, int f) { return p < area && (f / period) % 2 == 1; });
}

struct Measured {
  int general = 0;  // the most transitions of the picture in a second
  int red = 0;
  double flicker = 0;
  bool exceeds = false;
};

Measured Measure(const Maker& make, int frames = 350) {
  FlashMeter meter(kPixels);
  const auto dac = Dac();
  Measured m;
  for (int f = 0; f < frames; ++f) {
    meter.Frame(make(f), dac);
    m.general = std::max(m.general, meter.GeneralTransitions());
    m.red = std::max(m.red, meter.RedTransitions());
    m.flicker = std::max(m.flicker, meter.GeneralFlicker());
    m.exceeds = m.exceeds || meter.Exceeds();
  }
  return m;
}

TEST(FlashMeter, LuminanceIsWcagsOfTheDacColours) {
  EXPECT_DOUBLE_EQ(host::RelativeLuminance(0, 0, 0), 0);
  EXPECT_NEAR(host::RelativeLuminance(63, 63, 63), 1, 1e-12);
  EXPECT_NEAR(host::RelativeLuminance(63, 0, 0), 0.2126, 1e-12);
  EXPECT_NEAR(host::RelativeLuminance(31, 31, 31), 0.205, 1e-3);
  EXPECT_NEAR(host::RelativeLuminance(58, 58, 58), 0.831, 1e-3);
  EXPECT_NEAR(host::RedValue(63, 0, 0), 320, 1e-9);
  EXPECT_NEAR(host::RedValue(63, 20, 20), 267.3, 0.1);  // R/(R+G+B) 0.86 in linear light
  EXPECT_EQ(host::RedValue(63, 40, 40), 0);             // 0.58: no saturated red
  EXPECT_EQ(host::RedValue(31, 31, 31), 0);
}

TEST(FlashMeter, CountsFlashesThatCoverAQuarterOfThePicture) {
  struct Case {
    const char* name;
    Maker make;
    int general, red;
    bool exceeds;
  };
  const Case cases[] = {
      // Seven transitions within 71 frames break the rule: every 11 frames they do, every 12
      // they are six.
      {"whole picture every 11 frames", Blinking(kBlack, kWhite, 11), 7, 0, true},
      {"whole picture every 12 frames", Blinking(kBlack, kWhite, 12), 6, 0, false},
      {"whole picture every 5 frames", Blinking(kBlack, kWhite, 5), 15, 0, true},
      {"a quarter of it", Blinking(kBlack, kWhite, 5, 25), 15, 0, true},
      {"less than a quarter", Blinking(kBlack, kWhite, 5, 24), 0, 0, false},
      // Between light colours, the darker 0.8 or more, nothing flashes.
      {"light on white", Blinking(kLight, kWhite, 5), 0, 0, false},
      // A change under 0.1 is none.
      {"two near greys", Blinking(kRedGrey, kNearGrey, 5), 0, 0, false},
      // Red against a grey as light: no change of luminance, a change of red.
      {"red on its grey", Blinking(kRedGrey, kRed, 5), 0, 15, true},
      {"red on black", Blinking(kBlack, kRed, 5), 15, 15, true},
      {"twice a second", Blinking(kBlack, kWhite, 35), 3, 0, false},
      // Half the flashing part changes a frame after the other half: they flash together.
      {"a frame apart",
       Toggle(kBlack, kWhite,
              [](size_t p, int f) { return p < 30 && ((f - (p < 15 ? 0 : 1)) / 5) % 2 == 1; }),
       15, 0, true},
      // Each pixel flashes, every 10 frames, but out of step with the others, as moving bands
      // do: a frame's changes cover a tenth of the picture.
      {"out of step",
       Toggle(kBlack, kWhite,
              [](size_t p, int f) { return ((f + static_cast<int>(p % 20)) / 10) % 2 == 1; }),
       0, 0, false},
  };
  for (const Case& c : cases) {
    const Measured m = Measure(c.make);
    EXPECT_EQ(m.general, c.general) << c.name;
    EXPECT_EQ(m.red, c.red) << c.name;
    EXPECT_EQ(m.exceeds, c.exceeds) << c.name;
  }
  // The bands out of step flicker all over the picture, seven times a second.
  EXPECT_EQ(Measure(cases[11].make).flicker, 1.0);
}

// A gradual change is one transition, however many frames it takes.
TEST(FlashMeter, ASwingCountsOnceWhenItIsBigEnough) {
  // Black, then a step up each frame through near-black greys to white and back at once.
  const auto up = [](int f) {
    const auto grey = static_cast<uint8_t>(f < 63 ? f : 0);
    return std::vector<uint8_t>(kPixels, grey);
  };
  FlashMeter meter(kPixels);
  std::array<uint8_t, 768> dac{};
  for (int i = 0; i < 64; ++i)
    dac[3 * i] = dac[3 * i + 1] = dac[3 * i + 2] = static_cast<uint8_t>(i);
  int most = 0;
  for (int f = 0; f < 64; ++f) {
    meter.Frame(up(f), dac);
    most = std::max(most, meter.GeneralTransitions());
  }
  EXPECT_EQ(most, 2);  // up, over many frames, and down at once
}

class FlashSink : public host::FrameSink {
 public:
  explicit FlashSink(std::vector<uint64_t>& exceeding, int& most)
      : meter_(pc::Vga::kPictureSize), exceeding_(&exceeding), most_(&most) {}
  void Frame(uint64_t frame, pc::Machine& machine, host::FrameState& state) override {
    meter_.Frame(state.Picture(), machine.vga.DacData());
    if (meter_.Exceeds()) exceeding_->push_back(frame);
    *most_ = std::max({*most_, meter_.GeneralTransitions(), meter_.RedTransitions()});
  }

 private:
  FlashMeter meter_;
  std::vector<uint64_t>* exceeding_;
  int* most_;
};

// The table the page warns from is the meter's finding over the run without keys.
TEST(FlashMeter, TheShowsStretchesAreWhatTheMeterFinds) {
  std::vector<uint64_t> exceeding;
  int most = 0;
  const auto dir = test::MakeRunFolder();
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  host::CaptureHost capture({}, pc::TimeOfDay{12, 0, 0, 0});
  capture.AddSink(std::make_unique<FlashSink>(exceeding, most));
  std::istringstream in("0\n");
  std::ostringstream out;
  pc::Machine machine(capture, in, out);
  capture.Attach(machine);
  const int code = pc::RunProgram(machine, KorvidMain);
  std::filesystem::current_path(before);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(capture.LastFrame(), 6739u);

  std::vector<host::FlashStretch> found;
  for (const uint64_t f : exceeding) {
    if (!found.empty() && found.back().last + 1 == f) {
      found.back().last = f;
    } else {
      found.push_back({f, f});
    }
  }
  ASSERT_EQ(found.size(), host::kFlashStretches.size());
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].first, host::kFlashStretches[i].first);
    EXPECT_EQ(found[i].last, host::kFlashStretches[i].last);
  }
  EXPECT_EQ(most, 3);
  EXPECT_EQ(host::FlashesJson(), "[]");
}

}  // namespace
