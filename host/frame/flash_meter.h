#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace host {

// Flashes by the rule of WCAG 2.3.1 (three flashes or below threshold), measured over a run's
// frames at the adapter's 70.086 a second.
//
// A pixel's transition is a swing of its relative luminance by 0.1 or more (of white's 1.0)
// from one extreme to the next, whose darker end is below 0.8: the general kind. A red
// transition is a swing by more than 20 of (R - G - B) x 320 of a saturated red (R / (R + G + B)
// of 0.8 or more, in linear light; a colour that is no saturated red counts as 0, so a swing
// between a red and any other colour counts at the red's full value). A slow change counts as
// much as a sudden one: a transition is the whole swing between two turns, however many frames
// it takes, and it is complete in the frame it reaches its size.
//
// The picture makes a transition where pixels covering a quarter of it or more complete theirs
// together: in one frame, or in two frames running (those of a frame that made no transition of
// the picture count with the next frame's). A flash is a pair of opposing transitions; more
// than three flashes in a second, seven transitions of the picture within 71 frames (0.999 s
// from the first to the last), break the rule. Pixels that swing out of step, as moving bands
// of colour do, never add up to the picture's transition; how much of the picture flickers so
// (each of its pixels with seven transitions in a second, at whatever moments) is measured too.
class FlashMeter {
 public:
  // Frames within one second: a transition and the six after it within 71 frames break the rule.
  static constexpr uint64_t kSecondFrames = 70;
  static constexpr double kArea = 0.25;
  static constexpr int kMostTransitions = 6;

  explicit FlashMeter(size_t pixels);

  // The next frame: its picture (one palette index a pixel) and its DAC (768 6-bit values).
  void Frame(std::span<const uint8_t> picture, std::span<const uint8_t, 768> dac);

  // For the frame just measured, general and red: the picture's transitions in the second up
  // to it (more than kMostTransitions break the rule), and the part of the picture (0 to 1)
  // whose pixels each had seven transitions in that second.
  int GeneralTransitions() const { return general_.InSecond(); }
  int RedTransitions() const { return red_.InSecond(); }
  double GeneralFlicker() const { return general_.flicker; }
  double RedFlicker() const { return red_.flicker; }
  bool Exceeds() const {
    return GeneralTransitions() > kMostTransitions || RedTransitions() > kMostTransitions;
  }
  uint64_t Frames() const { return frame_; }

 private:
  // One pixel's swings of one measure: the last turn, the extreme of the swing under way and
  // the frames of its last seven transitions.
  struct Swing {
    float turn = 0;
    float extreme = 0;
    int8_t direction = 0;  // 0 until the first swing is big enough
    bool counted = false;  // the swing under way is a transition already
    uint8_t next = 0;      // where the next transition's frame goes in `at`
    uint8_t held = 0;
    uint32_t at[7] = {};
  };
  // One measure over the picture.
  struct Measure {
    std::vector<Swing> pixels;
    size_t pending = 0;  // pixels of the frame before that made no transition of the picture
    std::deque<uint64_t> turns;  // the frames of the picture's transitions in the last second
    double flicker = 0;
    int InSecond() const { return static_cast<int>(turns.size()); }
    void Close(uint64_t frame, size_t completed, size_t flickering, size_t total);
  };
  // The pixel's next value: whether it completes a transition now, and whether it has had seven
  // within the last second.
  struct StepResult {
    bool completed;
    bool flickering;
  };
  static StepResult Step(Swing& swing, float value, bool general, uint32_t frame);

  size_t pixels_;
  // The frame before: a pixel whose index and colour stay as they were only ages.
  std::vector<uint8_t> previous_;
  std::array<float, 256> luminance_{};
  std::array<float, 256> redValues_{};
  Measure general_;
  Measure red_;
  uint64_t frame_ = 0;
};

// The relative luminance of a DAC colour (6-bit values), after WCAG: sRGB made linear.
double RelativeLuminance(uint8_t red, uint8_t green, uint8_t blue);
// WCAG's measure of red: (R - G - B) x 320 in linear light, clipped at 0, for a saturated red
// (R / (R + G + B) of 0.8 or more); 0 for any other colour.
double RedValue(uint8_t red, uint8_t green, uint8_t blue);

}  // namespace host
