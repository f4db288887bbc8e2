#include "host/player/captions.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string_view>

#include "data/greetings_text.h"
#include "data/text_lines.h"
#include "pc/rom_font.h"

namespace host {

namespace {

// The title lines: each fades in over 64 frames, a level a frame, holds for 101 and fades out
// over 64. The ink's brightest grey, 63, is lit from the fades' level 2 of 64 (63 x 2 / 64).
constexpr uint64_t kFadeFrames = 64;
constexpr uint64_t kHoldFrames = 101;
constexpr uint64_t kTitleFrames = 2 * kFadeFrames + kHoldFrames;
constexpr uint64_t FirstLitLevel(uint64_t grey) {
  uint64_t level = 0;
  while ((grey * level) >> 6 == 0) ++level;
  return level;
}
constexpr uint64_t kFirstLitLevel = FirstLitLevel(63);

// The greetings' strip is 80 dots wide and takes a column of the 8 x 8 font a frame at its
// right end: the column fed in the part's frame m (from 0) is drawn in the next, so it is on
// screen from frame m + 2 for 80 frames, one dot further left each frame.
constexpr uint64_t kStripColumns = 80;
constexpr uint64_t kGlyphColumns = 8;

// The credits: 16-row lines from video row 248 on, the screen's 200 rows from row 48 on, half
// a row further down the text each frame.
constexpr uint64_t kFirstLineRow = 248;
constexpr uint64_t kLineRows = 16;
constexpr uint64_t kScreenRows = 200;
constexpr uint64_t kFirstShownRow = 48;
// Letters and digits stand in the top 12 rows of their cells; Q's tail reaches row 13 and the
// comma's row 12.
constexpr uint64_t kLetterRows = 12;

// What the glyph sheet shows for a stored character: the digits and the punctuation are stored
// as the characters after Z.
char ShownCharacter(char stored) {
  if (stored >= '[' && stored <= 'd') return static_cast<char>('0' + (stored - '['));
  switch (stored) {
    case 'e': return ':';
    case 'f': return '.';
    case 'g': return ',';
    case 'h': return '-';
    default: return stored;
  }
}

std::string Shown(const TextLine& line) {
  std::string text;
  for (uint8_t i = 0; i < std::min<uint8_t>(line.length, sizeof line.text); ++i) {
    text += ShownCharacter(line.text[i]);
  }
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

struct Appearance {
  uint64_t first;
  uint64_t last;  // its own, before the next caption cuts it short
  std::string text;
};

void AddTitles(std::vector<Appearance>& out) {
  const uint64_t start = kChapters[*ChapterNamed("titles")].first;
  for (int i = 0; i < TitleLineCount; ++i) {
    // The line's first frame shows it black; level l shows from frame 1 + l of it during the
    // fade in, and from frame 1 + kTitleFrames - l during the fade out.
    const uint64_t line = start + kTitleFrames * static_cast<uint64_t>(i);
    out.push_back(
        {line + 1 + kFirstLitLevel, line + kTitleFrames - kFirstLitLevel, Shown(TitleLines[i])});
  }
}

// The font's columns of a character that hold ink: the first and the last, or nothing.
bool InkColumns(char c, uint64_t& first, uint64_t& last) {
  uint8_t columns = 0;
  for (int row = 0; row < 8; ++row) {
    columns |= pc::kRomFont[8 * static_cast<uint8_t>(c) + static_cast<size_t>(row)];
  }
  if (columns == 0) return false;
  first = static_cast<uint64_t>(std::countl_zero(columns));
  last = kGlyphColumns - 1 - static_cast<uint64_t>(std::countr_zero(columns));
  return true;
}

void AddGreetings(std::vector<Appearance>& out) {
  const size_t part = *ChapterNamed("scroller");
  const uint64_t start = kChapters[part].first;
  // The last character is never fed.
  const std::string_view text(GreetingsText.characters, GreetingsText.length - 1u);
  for (size_t begin = 0; begin < text.size();) {
    size_t end = std::min(text.find(',', begin), text.size());
    const size_t a = text.find_first_not_of(' ', begin);
    if (a < end) {
      const size_t b = text.find_last_not_of(' ', end - 1);
      uint64_t firstInk = 0, lastInk = 0, ignored = 0;
      InkColumns(text[a], firstInk, ignored);
      InkColumns(text[b], ignored, lastInk);
      const uint64_t from = kGlyphColumns * a + firstInk;
      const uint64_t to = kGlyphColumns * b + lastInk;
      out.push_back({start + 2 + from, std::min(start + 1 + to + kStripColumns, ChapterLast(part)),
                     std::string(text.substr(a, b - a + 1))});
    }
    begin = end + 1;
  }
}

void AddCredits(std::vector<Appearance>& out) {
  const size_t part = *ChapterNamed("credits");
  const uint64_t start = kChapters[part].first;
  const uint64_t end = ChapterLast(part);
  // The top row on screen in frame f: the start address is set after each retrace from the
  // part's second frame on.
  const auto top = [start](uint64_t f) {
    return kFirstShownRow + (f > start ? (f - start - 1) / 2 : 0);
  };
  for (int i = 0; i < CreditLineCount;) {
    if (Shown(CreditLines[i]).empty()) {
      ++i;
      continue;
    }
    std::string text;
    uint64_t bottom = 0;
    const int first = i;
    for (; i < CreditLineCount && !Shown(CreditLines[i]).empty(); ++i) {
      const std::string line = Shown(CreditLines[i]);
      text += (text.empty() ? "" : "\n") + line;
      const uint64_t ink = line.find('Q') != std::string::npos   ? kLetterRows + 1
                           : line.find(',') != std::string::npos ? kLetterRows
                                                                 : kLetterRows - 1;
      bottom = kFirstLineRow + kLineRows * static_cast<uint64_t>(i) + ink;
    }
    const uint64_t high = kFirstLineRow + kLineRows * static_cast<uint64_t>(first);
    uint64_t f = start;
    while (f <= end && top(f) + kScreenRows - 1 < high) ++f;
    uint64_t last = f;
    while (last < end && top(last + 1) <= bottom) ++last;
    if (f <= end) out.push_back({f, last, text});
  }
}

std::vector<Caption> MakeCaptions() {
  std::vector<Appearance> seen;
  AddTitles(seen);
  AddGreetings(seen);
  AddCredits(seen);
  std::vector<Caption> captions;
  for (size_t i = 0; i < seen.size(); ++i) {
    uint64_t last = seen[i].last;
    if (i + 1 < seen.size()) last = std::min(last, seen[i + 1].first - 1);
    captions.push_back({seen[i].first, last, seen[i].text});
  }
  return captions;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

const std::vector<Caption>& ShowCaptions() {
  static const std::vector<Caption> captions = MakeCaptions();
  return captions;
}

uint64_t FrameMilliseconds(uint64_t frame) {
  // A frame is 1796/125875 of a second.
  return frame <= 1 ? 0 : ((frame - 1) * 1796 * 1000 + 125875 / 2) / 125875;
}

std::string VttTime(uint64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu.%03llu",
                static_cast<unsigned long long>(ms / 3600000),
                static_cast<unsigned long long>(ms / 60000 % 60),
                static_cast<unsigned long long>(ms / 1000 % 60),
                static_cast<unsigned long long>(ms % 1000));
  return text;
}

std::string CaptionsWebVtt(uint64_t first, uint64_t last) {
  std::string vtt = "WEBVTT\n";
  const uint64_t origin = FrameMilliseconds(first);
  int number = 0;
  for (const Caption& caption : ShowCaptions()) {
    if (caption.last < first || caption.first > last) continue;
    const uint64_t from = std::max(caption.first, first);
    const uint64_t to = std::min(caption.last, last);
    vtt += "\n" + std::to_string(++number) + "\n" + VttTime(FrameMilliseconds(from) - origin) +
           " --> " + VttTime(FrameMilliseconds(to + 1) - origin) + "\n" + caption.text + "\n";
  }
  return vtt;
}

std::string CaptionsJson() {
  std::string json = "[";
  for (const Caption& caption : ShowCaptions()) {
    char times[128];
    std::snprintf(times, sizeof times, "{\"first\":%llu,\"last\":%llu,\"start\":%.3f,\"end\":%.3f,",
                  static_cast<unsigned long long>(caption.first),
                  static_cast<unsigned long long>(caption.last),
                  static_cast<double>(FrameMilliseconds(caption.first)) / 1000,
                  static_cast<double>(FrameMilliseconds(caption.last + 1)) / 1000);
    json += (json.size() > 1 ? "," : "") + std::string(times) +
            "\"text\":" + JsonString(caption.text) + "}";
  }
  return json + "]";
}

}  // namespace host
