#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The show's chapters: its seven stages, each from its first frame in the run without keys to
// the frame before the next one's. The logo holds the pause on white after its drop, the plasma
// the fade of colour 0 after it.
struct Chapter {
  std::string_view name;
  uint64_t first;
};
inline constexpr Chapter kChapters[] = {
    {"titles", 1},      {"logo", 688},   {"plasma", 1339},  {"grid", 2403},
    {"scroller", 3153}, {"cloud", 4193}, {"credits", 5307},
};
inline constexpr size_t kChapterCount = sizeof kChapters / sizeof kChapters[0];
// The last frame of the run without keys: the credits' last.
inline constexpr uint64_t kLastFrame = 6739;

// The chapter that holds frame (1 to kLastFrame; later frames are the credits').
size_t ChapterAt(uint64_t frame);
// A chapter's last frame.
uint64_t ChapterLast(size_t chapter);
std::optional<size_t> ChapterNamed(std::string_view name);

// A place in the show: a chapter's name (its first frame), a frame number from 1 to kLastFrame,
// or a time from the show's first frame, as M:SS, M:SS.ss or seconds with an s (60s, 19.5s), as
// media fragments count them: the frame on screen at that time. A bare number is a frame.
std::optional<uint64_t> ParseShowPlace(std::string_view text);
// "expected a frame from 1 to 6739, a time to 1:36.15 (as 1:00.5 or 60s) or a chapter: titles, ..."
// for a place that is none of them.
std::string ShowPlaceExpected();
// "titles, logo, plasma, grid, scroller, cloud, credits".
std::string ChapterNames();

// The seconds from frame 1 to frame n on screen, at the adapter's 70.086 frames a second: frame
// n is on screen from FrameSeconds(n) until FrameSeconds(n + 1), and a time names that frame.
double FrameSeconds(uint64_t frame);
// The time of frame n as M:SS.ss, which ParseShowPlace takes back to n: the first hundredth of
// a second at which it is on screen ("0:19.10" for frame 1339, which starts at 19.0909 s).
std::string ShowTime(uint64_t frame);

// The table as the programs print it: one line a chapter, its name, first frame and time
// (ShowTime: a start place for --start and #t= as it stands).
std::string ChapterTable();

}  // namespace host
