// The captions of the show's texts: each where the run without keys shows its text, by what the
// frames hold (the picture, the start address, the dots' strip), and as the WebVTT file and the
// page's list write them.

#include "host/player/captions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/greetings_text.h"
#include "dots/dot_engine.h"
#include "driver/driver.h"
#include "host/run/capture_host.h"
#include "pc/machine.h"
#include "pc/rom_font.h"
#include "tests/support/capture_run.h"

namespace {

using host::Caption;
using host::kChapters;

constexpr int kStripColumns = 80;
constexpr int kStripRows = 8;
using Strip = std::array<std::array<bool, kStripColumns>, kStripRows>;

// What the captions are checked against, frame by frame.
struct Seen {
  bool lit = false;        // a pixel of the picture is not black
  bool topLit = false;     // ... in its first scan line
  bool bottomLit = false;  // ... in its last
  unsigned topRow = 0;     // the video row the picture starts with (unchained, 80 bytes a row)
  Strip strip{};           // the scroller's dots, lit or not, as the frame's retrace finds them
};

class Recorder : public host::FrameSink {
 public:
  explicit Recorder(std::vector<Seen>& seen) : seen_(&seen) {}
  void Frame(uint64_t /*frame*/, pc::Machine& machine, host::FrameState& state) override {
    const auto& picture = state.Picture();
    const auto& dac = machine.vga.DacData();
    const auto lit = [&](size_t from, size_t to) {
      for (size_t i = from; i < to; ++i) {
        const size_t c = 3 * picture[i];
        if (dac[c] != 0 || dac[c + 1] != 0 || dac[c + 2] != 0) return true;
      }
      return false;
    };
    Seen s;
    s.lit = lit(0, picture.size());
    s.topLit = lit(0, pc::Vga::kWidth);
    s.bottomLit = lit(picture.size() - pc::Vga::kWidth, picture.size());
    s.topRow = machine.vga.StartAddress() / 80u;
    for (int r = 0; r < kStripRows; ++r) {
      for (int c = 0; c < kStripColumns; ++c) {
        s.strip[r][c] = DotScene.points[r * kStripColumns + c].colour != 0;
      }
    }
    seen_->push_back(s);
  }

 private:
  std::vector<Seen>* seen_;
};

// The whole run without keys, frame 1 at index 0.
const std::vector<Seen>& WholeRun() {
  static const std::vector<Seen>* seen = [] {
    auto* out = new std::vector<Seen>;
    const auto dir = test::MakeRunFolder();
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    host::CaptureHost capture({}, pc::TimeOfDay{12, 0, 0, 0});
    capture.AddSink(std::make_unique<Recorder>(*out));
    std::istringstream in("0\n");
    std::ostringstream said;
    pc::Machine machine(capture, in, said);
    capture.Attach(machine);
    pc::RunProgram(machine, KorvidMain);
    std::filesystem::current_path(before);
    return out;
  }();
  return *seen;
}

const Seen& At(uint64_t frame) { return WholeRun().at(frame - 1); }

uint64_t First(const char* chapter) { return kChapters[host::ChapterNamed(chapter).value()].first; }
uint64_t Last(const char* chapter) {
  return host::ChapterLast(host::ChapterNamed(chapter).value());
}

std::vector<Caption> In(const char* chapter) {
  std::vector<Caption> out;
  for (const Caption& c : host::ShowCaptions()) {
    if (c.first >= First(chapter) && c.last <= Last(chapter)) out.push_back(c);
  }
  return out;
}

TEST(Captions, FollowOneAnotherInTheShowsOrder) {
  const auto& captions = host::ShowCaptions();
  ASSERT_EQ(captions.size(), In("titles").size() + In("scroller").size() + In("credits").size());
  for (size_t i = 0; i < captions.size(); ++i) {
    EXPECT_LE(captions[i].first, captions[i].last) << captions[i].text;
    if (i > 0) {
      EXPECT_GT(captions[i].first, captions[i - 1].last) << captions[i].text;
    }
    EXPECT_FALSE(captions[i].text.empty());
  }
}

// The title lines are the only thing on their screens: a caption is lit exactly where the
// picture is, and the lines come as the show stores them, digits and all.
TEST(Captions, TitlesAreTheFramesTheirLinesShowIn) {
  ASSERT_GE(WholeRun().size(), host::kLastFrame);
  const auto titles = In("titles");
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_EQ(titles[0].text, "MIRKOVA 1996");
  EXPECT_EQ(titles[1].text, "MQ PRESENTATION");
  EXPECT_EQ(titles[2].text, "OUT OF ORBIT");
  for (uint64_t f = First("titles"); f <= Last("titles"); ++f) {
    const bool captioned = std::any_of(titles.begin(), titles.end(), [f](const Caption& c) {
      return c.first <= f && f <= c.last;
    });
    EXPECT_EQ(captioned, At(f).lit) << "frame " << f;
  }
}

// Column m of the greetings (8 font columns a character) as the strip's dots show it.
bool TextDot(int64_t m, int row) {
  if (m < 0 || m >= 8 * (GreetingsText.length - 1)) return false;
  const auto c = static_cast<uint8_t>(GreetingsText.characters[m / 8]);
  return (pc::kRomFont[8 * c + static_cast<size_t>(row)] & (0x80 >> (m % 8))) != 0;
}

bool Dark(const Strip& strip) {
  for (const auto& row : strip) {
    if (std::find(row.begin(), row.end(), true) != row.end()) return false;
  }
  return true;
}

// The strip's dots move one to the left each frame and take the next column of the text at the
// right; what a frame's retrace finds in them is on screen from the next frame on. A caption of
// the greetings begins in the frame whose dots end in the first column of ink of its name, and
// the last ends where the strip goes dark.
TEST(Captions, GreetingsAreWhereTheirNamesEnterTheStrip) {
  ASSERT_GE(WholeRun().size(), host::kLastFrame);
  const uint64_t from = First("scroller"), to = Last("scroller");
  uint64_t firstLit = 0, firstDots = 0;
  for (uint64_t f = from; f <= to; ++f) {
    if (firstLit == 0 && At(f).lit) firstLit = f;
    if (firstDots == 0 && !Dark(At(f).strip)) firstDots = f;
    if (f == from) continue;
    for (int r = 0; r < kStripRows; ++r) {
      for (int c = 0; c + 1 < kStripColumns; ++c) {
        ASSERT_EQ(At(f).strip[r][c], At(f - 1).strip[r][c + 1]) << "frame " << f;
      }
    }
  }
  ASSERT_NE(firstDots, 0u);
  EXPECT_EQ(firstLit, firstDots + 1);

  const auto greetings = In("scroller");
  ASSERT_EQ(greetings.size(), 7u);
  const std::string_view text(GreetingsText.characters, GreetingsText.length);
  size_t searched = 0;
  for (const Caption& c : greetings) {
    const size_t at = text.find(c.text, searched);
    ASSERT_NE(at, std::string_view::npos) << c.text;
    searched = at + c.text.size();
    const auto inked = [](int64_t m) {
      for (int r = 0; r < kStripRows; ++r) {
        if (TextDot(m, r)) return true;
      }
      return false;
    };
    int64_t ink = 8 * static_cast<int64_t>(at);
    while (!inked(ink)) ++ink;
    const Strip& shown = At(c.first - 1).strip;
    for (int r = 0; r < kStripRows; ++r) {
      for (int col = 0; col < kStripColumns; ++col) {
        ASSERT_EQ(shown[r][col], TextDot(ink - (kStripColumns - 1) + col, r))
            << c.text << ", row " << r << ", column " << col;
      }
    }
  }
  EXPECT_EQ(greetings[0].text, "GREETINGS TO TAPE SMASHERS");
  const Caption& last = greetings.back();
  EXPECT_FALSE(Dark(At(last.last - 1).strip));
  EXPECT_TRUE(Dark(At(last.last).strip));
}

// The credits scroll up half a row a frame: a caption begins in the frame whose last scan line
// shows the top row of its first line, and the last ends as the screen goes dark.
TEST(Captions, CreditsAreWhereTheirLinesComeIntoView) {
  ASSERT_GE(WholeRun().size(), host::kLastFrame);
  const auto credits = In("credits");
  ASSERT_EQ(credits.size(), 6u);
  EXPECT_EQ(credits[0].text, "THIS HAS BEEN\nA MOONQUAKE\nPRODUCTION");
  EXPECT_EQ(credits[1].text, "CREDITS:");
  EXPECT_EQ(credits[5].text.substr(0, 11), "THANK YOU:\n");
  // Where each block's first line lies in video memory: 16 rows a line from row 248, the
  // blocks parted by blank lines.
  const unsigned firstLines[] = {0, 7, 9, 12, 15, 24};
  for (size_t i = 0; i < credits.size(); ++i) {
    const unsigned row = 248 + 16 * firstLines[i];
    const Seen& now = At(credits[i].first);
    EXPECT_EQ(now.topRow + 199, row) << credits[i].text;
    EXPECT_TRUE(now.bottomLit) << credits[i].text;
    EXPECT_LT(At(credits[i].first - 1).topRow + 199, row) << credits[i].text;
  }
  const Caption& last = credits.back();
  EXPECT_TRUE(At(last.last).topLit);
  for (uint64_t f = last.last + 1; f <= Last("credits"); ++f) EXPECT_FALSE(At(f).lit) << f;
}

TEST(Captions, WebVttHoldsTheCuesFromTheClipsFirstFrame) {
  const std::string whole = host::CaptionsWebVtt();
  EXPECT_EQ(whole.rfind("WEBVTT\n\n1\n00:00:00.043 --> 00:00:03.253\nMIRKOVA 1996\n", 0), 0u)
      << whole;
  EXPECT_NE(whole.find("\n16\n00:01:26.707 --> 00:01:35.011\nTHANK YOU:\nJOHN Q EXAMPLE\n"),
            std::string::npos)
      << whole;
  // A clip from the middle of the second line: it is cut to the clip, and times start at 0.
  const std::string clip = host::CaptionsWebVtt(300, 500);
  EXPECT_EQ(clip,
            "WEBVTT\n\n1\n00:00:00.000 --> 00:00:02.255\nMQ PRESENTATION\n"
            "\n2\n00:00:02.312 --> 00:00:02.868\nOUT OF ORBIT\n")
      << clip;
}

TEST(Captions, ThePagesListIsJson) {
  const std::string json = host::CaptionsJson();
  EXPECT_EQ(json.rfind("[{\"first\":4,\"last\":228,\"start\":0.043,\"end\":3.253,"
                       "\"text\":\"MIRKOVA 1996\"},",
                       0),
            0u)
      << json;
  EXPECT_NE(json.find("\"text\":\"THIS HAS BEEN\\nA MOONQUAKE\\nPRODUCTION\"}"), std::string::npos)
      << json;
  EXPECT_EQ(json.back(), ']');
}

// korvid-capture --captions writes the same cues, those of a clip with times from its start,
// and refuses keys, which move the texts.
TEST(Captions, CaptureWritesThemForTheWholeRunOrAClip) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string vtt;  // empty: no file
  };
  const Case cases[] = {
      {{"--captions", "c.vtt"}, 0, host::CaptionsWebVtt()},
      {{"--captions", "c.vtt", "--frames", "scroller"},
       0,
       host::CaptionsWebVtt(First("scroller"), Last("scroller"))},
      {{"--captions", "c.vtt", "--key", "5"}, 64, ""},
  };
  for (const Case& c : cases) {
    const auto run = test::RunCapture(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back() << ": " << run.err;
    const auto path = run.dir / "c.vtt";
    if (c.vtt.empty()) {
      EXPECT_FALSE(std::filesystem::exists(path));
      EXPECT_NE(run.err.find("--captions are timed to the run without keys"), std::string::npos)
          << run.err;
      continue;
    }
    const auto bytes = test::ReadFileBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.vtt) << c.args.back();
  }
  EXPECT_NE(host::CaptionsWebVtt(First("scroller"), Last("scroller"))
                .find("\n1\n00:00:00.029 --> 00:00:03.225\nGREETINGS TO TAPE SMASHERS\n"),
            std::string::npos)
      << host::CaptionsWebVtt(First("scroller"), Last("scroller"));
}

}  // namespace
