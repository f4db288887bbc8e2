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

std::optional<uint64_t> ParseShowPlace(std::string_view text) {
  if (const auto chapter = ChapterNamed(text)) return kChapters[*chapter].first;
  uint64_t frame = 0;
  if (ParseWholeNumber(text, frame) && frame >= 1 && frame <= kLastFrame) return frame;
  return std::nullopt;
}

std::string ChapterNames() {
  std::string text;
  for (size_t i = 0; i < kChapterCount; ++i) {
    text += (i == 0 ? "" : ", ") + std::string(kChapters[i].name);
  }
  return text;
}

std::string ShowPlaceExpected() {
  return "expected a frame from 1 to " + std::to_string(kLastFrame) + " or a chapter: " +
         ChapterNames();
}

double FrameSeconds(uint64_t frame) {
  // A frame is 800 x 449 clocks of 25.175 MHz: 1796/125875 of a second.
  return frame == 0 ? 0.0 : static_cast<double>(frame - 1) * 1796.0 / 125875.0;
}

std::string ChapterTable() {
  std::string table;
  for (const Chapter& chapter : kChapters) {
    const double seconds = FrameSeconds(chapter.first);
    const int minutes = static_cast<int>(seconds / 60);
    char line[64];
    std::snprintf(line, sizeof line, "%-9s %5llu  %d:%05.2f\n", std::string(chapter.name).c_str(),
                  static_cast<unsigned long long>(chapter.first), minutes, seconds - minutes * 60);
    table += line;
  }
  return table;
}

}  // namespace host
