// Prints what the window's CPU scaler costs over the whole show, without a display: every frame
// of a run on the virtual clock goes through the scaler at 1152 x 864 (or the size given), as
// the window draws it, and the figures come stretch by stretch of 500 frames: the time the
// scaler takes, the share of a core that is at the show's 70.086 frames a second, the output
// pixels written and the rectangles sent. With `vga`, the vga look's CPU drawing instead (at a
// size where its lines show). Run in the folder of korvid.exe:
//   cd build/check/bin && ../bench/korvid-bench-scaler [WIDTHxHEIGHT] [sharp|vga]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/driver.h"
#include "host/look/look.h"
#include "host/look/sharp_layout.h"
#include "host/look/sharp_scaler.h"
#include "host/run/capture_host.h"
#include "pc/machine.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint64_t kStretch = 500;
constexpr double kFrameSeconds = 1796.0 / 125875.0;

struct Stretch {
  double seconds = 0;
  uint64_t drawn = 0;  // frames whose picture or palette changed
  uint64_t pixels = 0;
  uint64_t rects = 0;
};

// Draws each changed frame as the window does: the palette through the DAC, the picture
// through the scaler into a window-sized surface.
class ScalerSink : public host::FrameSink {
 public:
  ScalerSink(const host::SharpLayout& layout, bool vga)
      : surface_(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height)),
        pitch_(layout.width), vga_(vga) {
    scaler_.Configure(layout);
    vgaScaler_.Configure(layout.width, layout.height);
  }

  void Frame(uint64_t frame, pc::Machine& machine, host::FrameState& state) override {
    const pc::Vga& vga = machine.vga;
    if (frame / kStretch >= stretches_.size()) stretches_.resize(frame / kStretch + 1);
    if (!vga.GraphicsMode()) return;
    if (vga.DisplayGeneration() == display_ && vga.DacGeneration() == dac_) return;
    display_ = vga.DisplayGeneration();
    dac_ = vga.DacGeneration();
    const auto& picture = state.Picture();
    Stretch& s = stretches_[frame / kStretch];
    const auto start = Clock::now();
    uint32_t colours[256];
    host::DacToArgb(vga.DacData().data(), colours);
    if (vga_) {
      vgaScaler_.Draw(picture.data(), colours, surface_.data(), pitch_);
    } else {
      scaler_.Draw(picture.data(), colours, surface_.data(), pitch_);
    }
    s.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    ++s.drawn;
    if (vga_) {
      for (const auto& area : vgaScaler_.Changed()) {
        s.pixels += static_cast<uint64_t>(area.width) * static_cast<uint64_t>(area.height);
      }
      s.rects += vgaScaler_.Changed().size();
      return;
    }
    for (const auto& area : scaler_.Changed()) {
      s.pixels += static_cast<uint64_t>(area.width) * static_cast<uint64_t>(area.height);
    }
    s.rects += scaler_.Changed().size();
  }

  const std::vector<Stretch>& Stretches() const { return stretches_; }

 private:
  host::SharpScaler scaler_;
  host::VgaScaler vgaScaler_;
  std::vector<uint32_t> surface_;
  ptrdiff_t pitch_;
  bool vga_;
  uint64_t display_ = 0;
  uint64_t dac_ = 0;
  std::vector<Stretch> stretches_;
};

}  // namespace

int main(int argc, char** argv) {
  int width = 1152;
  int height = 864;
  const bool vga = argc > 2 && std::string_view(argv[2]) == "vga";
  if ((argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) ||
      (argc > 2 && !vga && std::string_view(argv[2]) != "sharp")) {
    std::fprintf(stderr, "usage: korvid-bench-scaler [WIDTHxHEIGHT] [sharp|vga]\n");
    return 64;
  }
  const host::SharpLayout layout = host::LayoutSharp(width, height, 1 << 15);
  host::CaptureHost capture({}, pc::TimeOfDay{12, 0, 0, 0});
  auto owned = std::make_unique<ScalerSink>(layout, vga);
  ScalerSink* sink = owned.get();
  capture.AddSink(std::move(owned));
  std::istringstream in("0\n");
  std::ostringstream out;
  pc::Machine machine(capture, in, out);
  capture.Attach(machine);
  if (pc::RunProgram(machine, KorvidMain) != 0) {
    std::fprintf(stderr, "the show did not end normally (run it in the folder of korvid.exe)\n");
    return 1;
  }
  Stretch total;
  std::printf(
      "CPU %s look at %dx%d over the whole show (%llu frames), by stretch of %llu "
      "frames:\n",
      vga ? "vga" : "sharp", layout.width, layout.height,
      static_cast<unsigned long long>(machine.Frame()), static_cast<unsigned long long>(kStretch));
  const double full = static_cast<double>(layout.width) * layout.height;
  for (size_t i = 0; i < sink->Stretches().size(); ++i) {
    const Stretch& s = sink->Stretches()[i];
    std::printf(
        "  from %5zu: %4llu frames drawn, %6.1f ms, %5.2f%% of a core, %5.1f whole "
        "pictures of pixels, %5.1f rectangles a frame\n",
        i * kStretch, static_cast<unsigned long long>(s.drawn), s.seconds * 1e3,
        s.seconds / (kStretch * kFrameSeconds) * 100.0, static_cast<double>(s.pixels) / full,
        s.drawn ? static_cast<double>(s.rects) / static_cast<double>(s.drawn) : 0.0);
    total.seconds += s.seconds;
    total.drawn += s.drawn;
    total.pixels += s.pixels;
  }
  const double showSeconds = static_cast<double>(machine.Frame()) * kFrameSeconds;
  std::printf(
      "whole show: %.1f ms in the scaler, %.2f%% of a core over the show's %.1f s; "
      "%llu frames drawn, %.0f whole pictures of pixels\n",
      total.seconds * 1e3, total.seconds / showSeconds * 100.0, showSeconds,
      static_cast<unsigned long long>(total.drawn), static_cast<double>(total.pixels) / full);

  // The worst case for the scaler, a whole redraw of a picture whose every pixel differs from
  // its neighbours (as after a palette change), best of a few rounds.
  std::vector<uint8_t> busy(pc::Vga::kPictureSize);
  for (size_t i = 0; i < busy.size(); ++i) busy[i] = static_cast<uint8_t>(i * 7 / 320 + i);
  uint32_t colours[256];
  for (uint32_t i = 0; i < 256; ++i) colours[i] = 0xFF000000u | i * 0x010203u;
  host::SharpScaler scaler;
  scaler.Configure(layout);
  host::VgaScaler vgaScaler;
  vgaScaler.Configure(layout.width, layout.height);
  std::vector<uint32_t> surface(static_cast<size_t>(layout.width) *
                                static_cast<size_t>(layout.height));
  const auto redraw = [&] {
    if (vga) {
      vgaScaler.Invalidate();
      vgaScaler.Draw(busy.data(), colours, surface.data(), layout.width);
    } else {
      scaler.Invalidate();
      scaler.Draw(busy.data(), colours, surface.data(), layout.width);
    }
  };
  double best = 1e9;
  for (int round = 0; round < 200; ++round) {
    const auto start = Clock::now();
    redraw();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  // The same, one a frame with the thread asleep in between, as the window draws: on some
  // machines (virtual ones) a thread that wakes 70 times a second finds its caches cold.
  std::vector<double> paced;
  for (int round = 0; round < 70; ++round) {
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(static_cast<int64_t>(kFrameSeconds * 1e9)));
    const auto start = Clock::now();
    redraw();
    paced.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(paced.begin(), paced.end());
  std::printf(
      "whole redraw of a picture of all different pixels: %.3f ms back to back, "
      "%.3f ms (median) one a frame\n",
      best * 1e3, paced[paced.size() / 2] * 1e3);
  return 0;
}
