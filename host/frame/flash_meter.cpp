#include "host/frame/flash_meter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace host {

namespace {

constexpr float kLuminanceStep = 0.1f;
constexpr float kRedStep = 20.0f;
// A general transition counts only where its darker end is darker than this.
constexpr float kDarkerBelow = 0.8f;

// A DAC value as the 8-bit sRGB the pictures are written in, made linear (WCAG's formula).
double Linear(uint8_t dac) {
  const double c = static_cast<double>((dac << 2) | (dac >> 4)) / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(uint8_t red, uint8_t green, uint8_t blue) {
  return 0.2126 * Linear(red) + 0.7152 * Linear(green) + 0.0722 * Linear(blue);
}

double RedValue(uint8_t red, uint8_t green, uint8_t blue) {
  const double r = Linear(red), g = Linear(green), b = Linear(blue);
  if (r + g + b <= 0 || r / (r + g + b) < 0.8) return 0;
  return std::max(0.0, (r - g - b) * 320);
}

FlashMeter::FlashMeter(size_t pixels) : pixels_(pixels), previous_(pixels) {
  general_.pixels.resize(pixels);
  red_.pixels.resize(pixels);
}

FlashMeter::StepResult FlashMeter::Step(Swing& s, float value, bool general, uint32_t frame) {
  // Big enough: 10% or more of luminance, more than 20 of red.
  const auto big = [general](float size) {
    return general ? size >= kLuminanceStep : size > kRedStep;
  };
  bool completed = false;
  const auto count = [&] {
    if (s.counted || !big(std::abs(s.extreme - s.turn))) return;
    if (general && std::min(s.turn, s.extreme) >= kDarkerBelow) return;
    s.counted = completed = true;
    s.at[s.next] = frame;
    s.next = static_cast<uint8_t>((s.next + 1) % 7);
    if (s.held < 7) ++s.held;
  };
  if (s.direction == 0) {
    // Until the first big swing, turn and extreme hold the lowest and the highest value.
    if (value < s.turn) s.turn = value;
    if (value > s.extreme) s.extreme = value;
    if (big(value - s.turn)) {
      s.direction = 1;
      s.extreme = value;
      count();
    } else if (big(s.extreme - value)) {
      s.direction = -1;
      s.turn = s.extreme;
      s.extreme = value;
      count();
    }
  } else if ((value - s.extreme) * static_cast<float>(s.direction) >= 0) {
    // The swing goes on: a transition once it is big enough.
    s.extreme = value;
    count();
  } else if (big(std::abs(value - s.extreme))) {
    // It turns: a new swing from the extreme of the last.
    s.turn = s.extreme;
    s.extreme = value;
    s.direction = static_cast<int8_t>(-s.direction);
    s.counted = false;
    count();
  }
  // at[next] is the oldest of the seven.
  return {completed, s.held == 7 && frame - s.at[s.next] <= kSecondFrames};
}

void FlashMeter::Measure::Close(uint64_t frame, size_t completed, size_t flickering, size_t total) {
  while (!turns.empty() && frame - turns.front() > kSecondFrames) turns.pop_front();
  const double area = static_cast<double>(completed + pending) / static_cast<double>(total);
  if (area >= kArea) {
    turns.push_back(frame);
    pending = 0;
  } else {
    pending = completed;
  }
  flicker = static_cast<double>(flickering) / static_cast<double>(total);
}

void FlashMeter::Frame(std::span<const uint8_t> picture, std::span<const uint8_t, 768> dac) {
  std::array<float, 256> luminance;
  std::array<float, 256> red;
  std::array<bool, 256> changed;
  for (size_t i = 0; i < 256; ++i) {
    luminance[i] =
        static_cast<float>(RelativeLuminance(dac[3 * i], dac[3 * i + 1], dac[3 * i + 2]));
    red[i] = static_cast<float>(RedValue(dac[3 * i], dac[3 * i + 1], dac[3 * i + 2]));
    changed[i] = luminance[i] != luminance_[i] || red[i] != redValues_[i];
  }
  const size_t n = std::min(pixels_, picture.size());
  const auto frame = static_cast<uint32_t>(frame_);
  size_t generalDone = 0, generalFlicker = 0, redDone = 0, redFlicker = 0;
  const auto flickering = [frame](const Swing& s) {
    return s.held == 7 && frame - s.at[s.next] <= kSecondFrames;
  };
  for (size_t p = 0; p < n; ++p) {
    const uint8_t index = picture[p];
    Swing& g = general_.pixels[p];
    Swing& r = red_.pixels[p];
    if (frame_ == 0) {
      g.turn = g.extreme = luminance[index];
      r.turn = r.extreme = red[index];
      previous_[p] = index;
      continue;
    }
    if (index == previous_[p] && !changed[index]) {
      // The same value again changes no swing.
      generalFlicker += flickering(g);
      redFlicker += flickering(r);
      continue;
    }
    previous_[p] = index;
    const StepResult a = Step(g, luminance[index], true, frame);
    const StepResult b = Step(r, red[index], false, frame);
    generalDone += a.completed;
    generalFlicker += a.flickering;
    redDone += b.completed;
    redFlicker += b.flickering;
  }
  if (pixels_ != 0) {
    general_.Close(frame_, generalDone, generalFlicker, pixels_);
    red_.Close(frame_, redDone, redFlicker, pixels_);
  }
  luminance_ = luminance;
  redValues_ = red;
  ++frame_;
}

}  // namespace host
