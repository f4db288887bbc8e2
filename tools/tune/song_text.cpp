/*
 * Turns a song text into a Song in one pass: each line is split into words and handled according
 * to its first word. Samples, drums, bars and patterns are looked up by name in maps that fill as
 * lines are read, so a name must be defined above the line that uses it. Bars resolve their notes
 * to periods and sample numbers at once, and channel lines copy finished bars into the newest
 * pattern. The first failure ends the reading, and a last check looks at the play order.
 */
#include "tools/tune/song_text.h"

#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <sstream>
#include <vector>

#include "tools/tune/synth.h"

namespace tune {

namespace {

constexpr int kBarRows = 16;
constexpr int kBarsPerPattern = kRows / kBarRows;

using Bar = std::array<Cell, kBarRows>;

struct Drum {
  uint8_t sample = 0;
  uint16_t period = 0;
};

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  // A word that begins with "#" begins a comment; inside a word it is a sharp, as in "F#1".
  for (std::string word; in >> word && word[0] != '#';) words.push_back(word);
  return words;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "C-2", "F#1": a period of the table, or 0.
uint16_t NotePeriod(std::string_view text) {
  static constexpr std::string_view kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                  "F#", "G-", "G#", "A-", "A#", "B-"};
  // The digit test keeps the index below within the 36 periods: "F#2" gives (2 - 1) * 12 + 6 = 18,
  // which is period 302.
  if (text.size() != 3 || text[2] < '1' || text[2] > '3') return 0;
  for (int i = 0; i < 12; ++i) {
    if (text.substr(0, 2) == kNames[i])
      return kPeriods[static_cast<size_t>((text[2] - '1') * 12 + i)];
  }
  return 0;
}

// "~EXX": an effect and its parameter.
bool ParseEffect(std::string_view text, Cell& cell) {
  if (text.size() != 4 || text[0] != '~') return false;
  const int e = HexDigit(text[1]), hi = HexDigit(text[2]), lo = HexDigit(text[3]);
  if (e < 0 || hi < 0 || lo < 0) return false;
  cell.effect = static_cast<uint8_t>(e);
  // "~C40" gives 4 * 16 + 0 = 64, the loudest volume accepted; "~C41" is refused below.
  cell.parameter = static_cast<uint8_t>(hi * 16 + lo);
  // A volume above 64 is no volume.
  return !(cell.effect == 0xC && cell.parameter > 64);
}

class Reader {
 public:
  // Blank and comment lines are counted too, so the reported number is the line's place in the
  // text. A failure from Finish concerns the whole song and carries no number. The song is moved
  // out at the end, so a Reader serves for one text.
  std::optional<Song> Read(std::istream& in, std::string& error) {
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      const auto words = Words(line);
      if (words.empty()) continue;
      if (!Line(words)) {
        error = "line " + std::to_string(number) + ": " + problem_;
        return std::nullopt;
      }
    }
    if (!Finish()) {
      error = problem_;
      return std::nullopt;
    }
    return std::move(song_);
  }

 private:
  // Returns false so that a handler can record its reason and fail in a single return statement.
  bool Fail(std::string why) {
    problem_ = std::move(why);
    return false;
  }

  bool Line(const std::vector<std::string>& w) {
    const std::string& what = w[0];
    if (what == "title") {
      song_.title.clear();
      // The words are joined by single spaces, so wider gaps in the text shrink before the length
      // is checked.
      for (size_t i = 1; i < w.size(); ++i) song_.title += (i > 1 ? " " : "") + w[i];
      return song_.title.size() <= 20 || Fail("a title has at most 20 characters");
    }
    if (what == "sample") return SampleLine(w);
    if (what == "drum") return DrumLine(w);
    if (what == "channels") {
      if (w.size() != kChannels + 1) return Fail("four channel names");
      channels_.assign(w.begin() + 1, w.end());
      return true;
    }
    if (what == "bar") return BarLine(w);
    if (what == "pattern") {
      if (w.size() != 2 || patterns_.count(w[1]) != 0) return Fail("a new pattern name");
      // The index is taken before the pattern is appended, so the first pattern gets 0.
      patterns_[w[1]] = static_cast<uint8_t>(song_.patterns.size());
      song_.patterns.emplace_back();
      inPattern_ = true;
      return true;
    }
    if (what == "order") {
      for (size_t i = 1; i < w.size(); ++i) {
        const auto it = patterns_.find(w[i]);
        if (it == patterns_.end()) return Fail("no pattern " + w[i]);
        // Order lines add up: a second one continues the list of the first.
        song_.order.push_back(it->second);
      }
      return true;
    }
    // Channel names are tried after the keywords, so a channel named like a keyword would not be
    // reached here. The position in the list is the channel's column in the pattern.
    for (size_t c = 0; c < channels_.size(); ++c) {
      if (what == channels_[c]) return PatternLine(c, w);
    }
    return Fail("unknown word " + what);
  }

  bool SampleLine(const std::vector<std::string>& w) {
    // sample NAME KIND volume=N
    if (w.size() != 4 || w[3].rfind("volume=", 0) != 0) return Fail("sample NAME KIND volume=N");
    if (w[1].size() > 22 || samples_.count(w[1]) != 0)
      return Fail("a new sample name of up to 22 characters");
    auto sample = MakeSample(w[2]);
    if (!sample) return Fail("no kind of sample called " + w[2]);
    int volume = -1;
    const std::string_view v = std::string_view(w[3]).substr(7);
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), volume);
    // The number must use up the whole rest of the word: "volume=64x" stops early and "volume="
    // yields no number, and both are refused.
    if (ec != std::errc() || end != v.data() + v.size() || volume < 0 || volume > 64) {
      return Fail("a volume from 0 to 64");
    }
    sample->name = w[1];
    sample->volume = static_cast<uint8_t>(volume);
    song_.samples.push_back(std::move(*sample));
    if (song_.samples.size() > kMaxSamples) return Fail("more than 31 samples");
    // Taken after the sample is appended, so the first one is number 1 and 0 stays free to mean no
    // sample.
    samples_[w[1]] = static_cast<uint8_t>(song_.samples.size());
    return true;
  }

  bool DrumLine(const std::vector<std::string>& w) {
    // drum LETTER SAMPLE NOTE
    if (w.size() != 4 || w[1].size() != 1 || !std::islower(static_cast<unsigned char>(w[1][0]))) {
      return Fail("drum LETTER SAMPLE NOTE");
    }
    const auto it = samples_.find(w[2]);
    if (it == samples_.end()) return Fail("no sample " + w[2]);
    const uint16_t period = NotePeriod(w[3]);
    if (period == 0) return Fail("a note from C-1 to B-3");
    // A letter may be defined again; bars read earlier keep the old sample and period, because
    // they hold copies.
    drums_[w[1][0]] = Drum{it->second, period};
    return true;
  }

  bool BarLine(const std::vector<std::string>& w) {
    // bar NAME SAMPLE|drums TOKEN x 16
    if (w.size() != 3 + kBarRows) return Fail("a bar is a name, a sample and 16 rows");
    // "-" is kept back because channel lines use it for an empty bar.
    if (bars_.count(w[1]) != 0 || w[1] == "-") return Fail("a new bar name");
    const bool drums = w[2] == "drums";
    uint8_t instrument = 0;
    if (!drums) {
      const auto it = samples_.find(w[2]);
      if (it == samples_.end()) return Fail("no sample " + w[2]);
      instrument = it->second;
    }
    Bar bar{};
    // The effect that ":" repeats. Rows with "." or "^" leave it alone, so in "C-2~A04 ^ . :" the
    // fourth row gets A04 again. It starts empty in each bar.
    std::optional<Cell> lastEffect;
    for (int row = 0; row < kBarRows; ++row) {
      const std::string& token = w[static_cast<size_t>(3 + row)];
      Cell& cell = bar[static_cast<size_t>(row)];
      if (token == ".") continue;
      if (token == ":") {
        if (!lastEffect) return Fail("':' with no effect before it");
        cell.effect = lastEffect->effect;
        cell.parameter = lastEffect->parameter;
        continue;
      }
      if (token == "^") {
        cell.effect = 0xC;  // volume 0: the note stops
        continue;
      }
      const size_t tilde = token.find('~');
      // Without a tilde this is the whole token. "C-2~C20" splits into a note and an effect, while
      // "~C20" leaves an empty note and so a cell with an effect alone.
      const std::string note = token.substr(0, tilde);
      if (tilde != std::string::npos) {
        if (!ParseEffect(std::string_view(token).substr(tilde), cell)) {
          return Fail("an effect is ~ and three hex digits (a volume at most C40): " + token);
        }
        lastEffect = cell;
      }
      if (note.empty()) continue;
      if (drums) {
        const auto it = note.size() == 1 ? drums_.find(note[0]) : drums_.end();
        if (it == drums_.end()) return Fail("no drum " + note);
        cell.sample = it->second.sample;
        cell.period = it->second.period;
      } else {
        cell.period = NotePeriod(note);
        if (cell.period == 0) return Fail("a note from C-1 to B-3, not " + note);
        cell.sample = instrument;
      }
    }
    bars_[w[1]] = bar;
    return true;
  }

  bool PatternLine(size_t channel, const std::vector<std::string>& w) {
    // Without this guard the call to back() below could meet an empty list of patterns.
    if (!inPattern_) return Fail("a channel line outside a pattern");
    if (w.size() != 1 + kBarsPerPattern) return Fail("a channel line names four bars");
    Pattern& pattern = song_.patterns.back();
    for (int b = 0; b < kBarsPerPattern; ++b) {
      const std::string& name = w[static_cast<size_t>(1 + b)];
      // The rows are left as they are: empty in a new pattern, or as an earlier line for the same
      // channel set them.
      if (name == "-") continue;
      const auto it = bars_.find(name);
      if (it == bars_.end()) return Fail("no bar " + name);
      // Row 5 of the third bar (b = 2) lands in pattern row 2 * 16 + 5 = 37.
      for (int row = 0; row < kBarRows; ++row) {
        pattern[static_cast<size_t>(b * kBarRows + row)][channel] =
            it->second[static_cast<size_t>(row)];
      }
    }
    return true;
  }

  // Runs after the last line, since a pattern may be put in the order by any later line. The
  // order's entries come from patterns_, so they are valid indexes into used.
  bool Finish() {
    if (song_.order.empty()) return Fail("no order");
    std::vector<bool> used(song_.patterns.size(), false);
    for (const uint8_t p : song_.order) used[p] = true;
    for (const auto& [name, index] : patterns_) {
      if (!used[index]) return Fail("pattern " + name + " is never played");
    }
    return true;
  }

  Song song_;
  std::string problem_;
  std::vector<std::string> channels_;
  std::map<std::string, uint8_t> samples_;
  std::map<char, Drum> drums_;
  std::map<std::string, Bar> bars_;
  std::map<std::string, uint8_t> patterns_;
  // Set by the first pattern line and never cleared, so bars and samples may be defined between a
  // pattern's channel lines.
  bool inPattern_ = false;
};

}  // namespace

// A fresh Reader for each call, so no names or channels carry over from one text to the next.
std::optional<Song> ReadSongText(std::istream& in, std::string& error) {
  return Reader().Read(in, error);
}

}  // namespace tune
