#include "tools/tune/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace tune {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A fixed noise source, so that every build makes the same samples.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

size_t Even(double seconds) {
  const auto n = static_cast<size_t>(seconds * kSampleRate);
  return n + (n % 2);
}

// Scales to 8 bits with the peak at `peak` of full scale.
std::vector<int8_t> ToBytes(const std::vector<double>& wave, double peak = 0.98) {
  double top = 1e-9;
  for (const double v : wave) top = std::max(top, std::abs(v));
  std::vector<int8_t> bytes(wave.size());
  for (size_t i = 0; i < wave.size(); ++i) {
    const long v = std::lround(wave[i] / top * peak * 127.0);
    bytes[i] = static_cast<int8_t>(std::clamp(v, -127L, 127L));
  }
  return bytes;
}

// A one-shot: silent first word, a short fade at the end so that it stops without a click.
Sample OneShot(std::vector<double> wave) {
  const size_t fade = std::min<size_t>(wave.size(), 40);
  for (size_t i = 0; i < fade; ++i) {
    wave[wave.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
  }
  Sample sample;
  sample.data = ToBytes(wave);
  sample.data[0] = 0;
  sample.data[1] = 0;
  return sample;
}

Sample Kick() {
  std::vector<double> wave(Even(0.30));
  Noise noise(0x1234567);
  double phase = 0;
  for (size_t i = 0; i < wave.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double frequency = 46 + 130 * std::exp(-t / 0.028);
    phase += kTwoPi * frequency / kSampleRate;
    const double body = std::sin(phase) * std::exp(-t / 0.17);
    const double click = noise.Next() * 0.35 * std::exp(-t / 0.0025);
    wave[i] = std::tanh(1.8 * (body + click));
  }
  return OneShot(std::move(wave));
}

Sample Snare() {
  std::vector<double> wave(Even(0.22));
  Noise noise(0x2468ACE);
  double last = 0;
  for (size_t i = 0; i < wave.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double tone = 0.55 * std::sin(kTwoPi * 185 * t) * std::exp(-t / 0.045) +
                        0.30 * std::sin(kTwoPi * 330 * t) * std::exp(-t / 0.03);
    const double white = noise.Next();
    const double rattle = (white - 0.6 * last) * std::exp(-t / 0.075);
    last = white;
    wave[i] = tone + 0.8 * rattle;
  }
  return OneShot(std::move(wave));
}

Sample Hat(double seconds, double decay, uint32_t seed) {
  std::vector<double> wave(Even(seconds));
  Noise noise(seed);
  double a = 0, b = 0;
  for (size_t i = 0; i < wave.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double white = noise.Next();
    // Two differences leave the top of the noise: the metal of a cymbal.
    const double high = white - 2 * a + b;
    b = a;
    a = white;
    wave[i] = high * std::exp(-t / decay);
  }
  return OneShot(std::move(wave));
}

// A looped instrument: `head` bytes of onset, then a loop of `loop` bytes, where wave(n, level)
// gives byte n of the endless tone and level its loudness and brightness from 1 (the onset) to
// 0 (the held tone). The loop is the held tone itself, so it joins without a seam.
Sample Looped(size_t head, size_t loop, const std::function<double(size_t, double)>& wave,
              double onset) {
  std::vector<double> data(head + loop);
  for (size_t i = 0; i < data.size(); ++i) {
    const double level =
        i < head ? std::exp(-onset * static_cast<double>(i) / static_cast<double>(head)) *
                       (1.0 - static_cast<double>(i) / static_cast<double>(head))
                 : 0.0;
    data[i] = wave(i, level);
  }
  Sample sample;
  sample.data = ToBytes(data, 0.97);
  sample.loopStart = head;
  sample.loopLength = loop;
  return sample;
}

Sample Bass() {
  constexpr size_t kCycle = 64;
  return Looped(
      24 * kCycle, kCycle,
      [](size_t n, double level) {
        const double phase = kTwoPi * static_cast<double>(n % kCycle) / kCycle;
        // A saw whose upper harmonics fade as the pluck dies away.
        const double darkness = 0.38 - 0.33 * level;
        double v = 0;
        for (int k = 1; k <= 24; ++k) {
          v += std::sin(k * phase) / k * std::exp(-darkness * (k - 1));
        }
        v += 0.35 * std::sin(phase);  // weight in the fundamental
        return v * (0.72 + 0.28 * level);
      },
      2.0);
}

double Pulse(double phase, double duty, int harmonics) {
  double v = 0;
  for (int k = 1; k <= harmonics; ++k) {
    v += std::sin(std::numbers::pi * k * duty) / k * std::cos(k * phase);
  }
  return v;
}

Sample Lead() {
  // 128 cycles of one voice against 129 of another in one loop: a chorus that beats once per
  // 128 cycles (3.4 times a second on A-2).
  constexpr size_t kLoop = 4096;
  return Looped(
      512, kLoop,
      [](size_t n, double level) {
        const double t = static_cast<double>(n % kLoop) / kLoop;
        const double a = Pulse(kTwoPi * 128 * t, 0.30, 15);
        const double b = Pulse(kTwoPi * 129 * t, 0.30, 15);
        return (a + 0.65 * b) * (0.78 + 0.22 * level);
      },
      3.0);
}

Sample Pluck() {
  constexpr size_t kCycle = 32;
  return Looped(
      56 * kCycle, kCycle,
      [](size_t n, double level) {
        const double phase = kTwoPi * static_cast<double>(n % kCycle) / kCycle;
        double v = 0.15 * std::sin(2 * phase);
        for (int k = 1; k <= 11; k += 2) {
          v += std::sin(k * phase) / std::pow(k, 1.25 + 0.5 * (1 - level));
        }
        return v * (0.42 + 0.58 * level);
      },
      3.5);
}

}  // namespace

std::optional<Sample> MakeSample(const std::string& kind) {
  if (kind == "kick") return Kick();
  if (kind == "snare") return Snare();
  if (kind == "hat") return Hat(0.08, 0.016, 0x0BADF00D);
  if (kind == "openhat") return Hat(0.30, 0.085, 0x00C0FFEE);
  if (kind == "bass") return Bass();
  if (kind == "lead") return Lead();
  if (kind == "pluck") return Pluck();
  return std::nullopt;
}

}  // namespace tune
