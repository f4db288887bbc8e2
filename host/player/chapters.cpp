#include "host/player/chapters.h"

#include <cstdio>

#include "host/files/long_options.h"

namespace host {

size_t ChapterAt(uint64_t frame) {
  size_t at = 0;
  while (at + 1 < kChapterCount && kChapters[at + 1].first <= frame) ++at;
  return at;
}

uint64_t ChapterLast(size_t chapter) {
  return chapter + 1 < kChapterCount ? kChapters[chapter + 1].first - 1 : kLastFrame;
}

std::optional<size_t> ChapterNamed(std::string_view name) {
  for (size_t i = 0; i < kChapterCount; ++i) {
    if (kChapters[i].name == name) return i;
  }
  return std::nullopt;
}

namespace {

// A frame lasts 800 x 449 clocks of 25.175 MHz: 1796/125875 of a second.
constexpr uint64_t kFrameClocks = 1796;
constexpr uint64_t kClocksPerSecond = 125875;
// Enough for any time of the show, few enough that the arithmetic stays in 64 bits.
constexpr uint64_t kMostSeconds = 99999;
constexpr size_t kMostDecimals = 9;

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The frame on screen at whole + fraction / 10^decimals seconds; 0 after the last.
uint64_t FrameAtSeconds(uint64_t whole, uint64_t fraction, size_t decimals) {
  uint64_t scale = 1;
  for (size_t i = 0; i < decimals; ++i) scale *= 10;
  const uint64_t before = (whole * scale + fraction) * kClocksPerSecond / (kFrameClocks * scale);
  return before < kLastFrame ? before + 1 : 0;
}

// SECONDS[.FRACTION] as the digits stand, the fraction at most kMostDecimals long.
std::optional<uint64_t> FrameAtDecimal(uint64_t minutes, std::string_view seconds, bool twoDigits) {
  const auto dot = seconds.find('.');
  const std::string_view whole = seconds.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : seconds.substr(dot + 1);
  uint64_t wholeValue = 0;
  uint64_t fractionValue = 0;
  if (!AllDigits(whole) || (twoDigits && whole.size() != 2) ||
      (dot != std::string_view::npos && !AllDigits(fraction)) || fraction.size() > kMostDecimals ||
      whole.size() > 5 || !ParseWholeNumber(whole, wholeValue) ||
      (!fraction.empty() && !ParseWholeNumber(fraction, fractionValue))) {
    return std::nullopt;
  }
  if (twoDigits && wholeValue >= 60) return std::nullopt;
  const uint64_t total = minutes * 60 + wholeValue;
  if (total > kMostSeconds) return std::nullopt;
  const uint64_t frame = FrameAtSeconds(total, fractionValue, fraction.size());
  if (frame == 0) return std::nullopt;
  return frame;
}

// M:SS[.ss] or N[.n]s.
std::optional<uint64_t> FrameAtTime(std::string_view text) {
  if (text.size() > 1 && text.back() == 's') {
    return FrameAtDecimal(0, text.substr(0, text.size() - 1), false);
  }
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view minutes = text.substr(0, colon);
  uint64_t minutesValue = 0;
  if (!AllDigits(minutes) || minutes.size() > 3 || !ParseWholeNumber(minutes, minutesValue)) {
    return std::nullopt;
  }
  return FrameAtDecimal(minutesValue, text.substr(colon + 1), true);
}

// The hundredths of a second from the first frame to the moment frame n goes on screen, rounded
// up: a frame lasts longer than a hundredth, so that moment is still within the frame.
uint64_t HundredthsOf(uint64_t frame) {
  const uint64_t clocks = (frame > 0 ? frame - 1 : 0) * kFrameClocks * 100;
  return (clocks + kClocksPerSecond - 1) / kClocksPerSecond;
}

std::string Hundredths(uint64_t hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu.%02llu",
                static_cast<unsigned long long>(hundredths / 6000),
                static_cast<unsigned long long>(hundredths / 100 % 60),
                static_cast<unsigned long long>(hundredths % 100));
  return text;
}

}  // namespace

std::optional<uint64_t> ParseShowPlace(std::string_view text) {
  if (const auto chapter = ChapterNamed(text)) return kChapters[*chapter].first;
  uint64_t frame = 0;
  if (AllDigits(text)) {
    if (ParseWholeNumber(text, frame) && frame >= 1 && frame <= kLastFrame) return frame;
    return std::nullopt;
  }
  return FrameAtTime(text);
}

std::string ShowTime(uint64_t frame) { return Hundredths(HundredthsOf(frame)); }

std::string ChapterNames() {
  std::string text;
  for (size_t i = 0; i < kChapterCount; ++i) {
    text += (i == 0 ? "" : ", ") + std::string(kChapters[i].name);
  }
  return text;
}

std::string ShowPlaceExpected() {
  // The last hundredth of a second at which the last frame is still on screen.
  const uint64_t end = kLastFrame * kFrameClocks * 100 / kClocksPerSecond;
  return "expected a frame from 1 to " + std::to_string(kLastFrame) + ", a time to " +
         Hundredths(end) + " (as 1:00.5 or 60s) or a chapter: " + ChapterNames();
}

double FrameSeconds(uint64_t frame) {
  return frame == 0 ? 0.0
                    : static_cast<double>(frame - 1) * static_cast<double>(kFrameClocks) /
                          static_cast<double>(kClocksPerSecond);
}

std::string ChapterTable() {
  std::string table;
  for (const Chapter& chapter : kChapters) {
    char line[64];
    std::snprintf(line, sizeof line, "%-9s %5llu  %s\n", std::string(chapter.name).c_str(),
                  static_cast<unsigned long long>(chapter.first), ShowTime(chapter.first).c_str());
    table += line;
  }
  return table;
}

}  // namespace host
