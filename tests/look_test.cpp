/*
 * Checks how a 320x400 picture of colour indexes becomes screen pixels in the sharp look and in
 * the vga look with its scan lines. Drawing from tables with host::DrawLook is the yardstick:
 * SharpScaler and VgaScaler must give the same pixels. Small made-up pictures are crossed with
 * screen sizes to check brightness, black, symmetry and the period of the lines. VgaScaler keeps
 * state from one draw to the next, so its tests send a changing picture, and then a whole run of
 * the program, through one scaler and compare with tables that draw everything afresh.
 */
#include "host/look/look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "host/look/sharp_layout.h"
#include "host/look/sharp_scaler.h"
#include "host/run/capture_host.h"
#include "pc/machine.h"
#include "tests/support/capture_run.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 400;

using Picture = std::vector<uint8_t>;

// The small pictures the look is tried on, each of colours 0 (black), 1 and 2.
struct PictureCase {
  const char* name;
  // Builds a new picture for each call, so no test can change another's.
  Picture (*make)();
};

Picture Filled(uint8_t index) { return Picture(kWidth * kHeight, index); }

// The order counts: LookPeriodTest takes entry 4, AlternatingColumns, because all its rows are
// alike.
const PictureCase kPictures[] = {
    {"OneColour", [] { return Filled(1); }},
    {"White", [] { return Filled(3); }},
    {"SingleLitPixel",
     [] {
       Picture p = Filled(0);
       p[200 * kWidth + 160] = 3;
       return p;
     }},
    {"AlternatingRows",
     [] {
       Picture p = Filled(1);
       for (int y = 1; y < kHeight; y += 2) std::fill_n(&p[y * kWidth], kWidth, 2);
       return p;
     }},
    {"AlternatingColumns",
     [] {
       Picture p = Filled(1);
       for (size_t i = 1; i < p.size(); i += 2) p[i] = 2;
       return p;
     }},
    {"BlackBorder",
     [] {
       Picture p = Filled(0);
       // Leaves 16 black pixels on each side: colour 2 fills columns 16 to 303 of rows 16 to 383.
       for (int y = 16; y < kHeight - 16; ++y) std::fill_n(&p[y * kWidth + 16], kWidth - 32, 2);
       return p;
     }},
};

// Indexes above 3 stay opaque black. Colour 3 is full white, which can't be drawn any brighter.
std::vector<uint32_t> Colours() {
  std::vector<uint32_t> colours(256, 0xFF000000u);
  colours[1] = 0xFF8A6A3Cu;
  colours[2] = 0xFF30C0F0u;
  colours[3] = 0xFFFFFFFFu;
  return colours;
}

// Screen pixels a scan line, as the picture's height on screen.
struct SizeCase {
  const char* name;
  int width;
  int height;
};

// The names are height / 400: 800 rows give 2 pixels a scan line, 1200 give 3, 1800 give 4.5 and
// 2400 give 6. Only the first is below the 3 from which lines are drawn, and LookPeriodTest relies
// on its being first.
const SizeCase kSizes[] = {
    {"2px", 1067, 800}, {"3px", 1600, 1200}, {"4_5px", 2400, 1800}, {"6px", 3200, 2400}};

// Named in the tests' names and messages.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

struct Drawn {
  std::vector<uint32_t> pixels;
  int width;
  int height;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // The average of red, green and blue over all pixels, without alpha. A picture all of 0xFF8A6A3C
  // gives (138 + 106 + 60) / 3 = 101.33. There must be at least one pixel.
  double Mean() const {
    double sum = 0;
    for (const uint32_t p : pixels) sum += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF);
    return sum / (3.0 * static_cast<double>(pixels.size()));
  }
};

// The result has the layout's size, which need not be the size asked for. Looked uses the same
// layout, so the two can be compared pixel by pixel.
Drawn Sharp(const Picture& picture, int width, int height) {
  const host::SharpLayout layout = host::LayoutSharp(width, height);
  host::SharpScaler scaler;
  scaler.Configure(layout);
  Drawn out{std::vector<uint32_t>(static_cast<size_t>(layout.width) * layout.height), layout.width,
            layout.height};
  scaler.Draw(picture.data(), Colours().data(), out.pixels.data(), layout.width);
  return out;
}

// Draws through the tables, whichever look is asked for. LookTablesFor gets the layout's size and
// factors and so can choose the drawing by height.
Drawn Looked(host::Look look, const Picture& picture, int width, int height) {
  const host::SharpLayout layout = host::LayoutSharp(width, height);
  const host::LookTables tables =
      host::LookTablesFor(look, layout.width, layout.height, layout.factorX, layout.factorY);
  Drawn out{std::vector<uint32_t>(static_cast<size_t>(layout.width) * layout.height), layout.width,
            layout.height};
  host::DrawLook(tables, picture.data(), Colours().data(), out.pixels.data(), layout.width);
  return out;
}

// The phase of output row y in its scan line, 0 to 1.
double Phase(int y, int height) {
  const double v = (y + 0.5) * kHeight / height;
  return v - std::floor(v);
}

class LookTest : public testing::TestWithParam<std::tuple<PictureCase, SizeCase>> {};

TEST_P(LookTest, IsTheSharpLookBelowThreePixelsALineAndLinesFromThere) {
  const auto& [pictureCase, size] = GetParam();
  const Picture picture = pictureCase.make();
  const Drawn sharp = Sharp(picture, size.width, size.height);
  const Drawn vga = Looked(host::Look::kVga, picture, size.width, size.height);
  const Drawn automatic = Looked(host::Look::kAuto, picture, size.width, size.height);
  // Automatic and vga must agree at every size in the list, above and below the threshold.
  EXPECT_EQ(vga.pixels, automatic.pixels);
  // At fewer than 1200 rows there is no room for lines and the vga look falls back to the sharp
  // one, so the checks on lines below don't apply.
  if (size.height < 3 * kHeight) {
    EXPECT_EQ(vga.pixels, sharp.pixels);
    return;
  }
  // The picture's mean brightness stays within 3% of the sharp look's.
  EXPECT_NEAR(vga.Mean(), sharp.Mean(), 0.03 * sharp.Mean());
  // Black stays black: every pixel drawn from black picture pixels alone is black.
  const host::LookTables tables = host::VgaTables(vga.width, vga.height);
  const auto at = [&](int line, int column) { return picture[line * kWidth + column]; };
  for (int y = 0; y < vga.height; ++y) {
    // A tap names the two picture rows, or columns, that an output row or column draws from. An
    // output pixel thus depends on up to four picture pixels, and all four must be 0 before black
    // is demanded.
    const host::LookTap& row = tables.rows[static_cast<size_t>(y)];
    for (int x = 0; x < vga.width; ++x) {
      const host::LookTap& column = tables.columns[static_cast<size_t>(x)];
      const bool black = at(row.first, column.first) == 0 && at(row.first, column.second) == 0 &&
                         at(row.second, column.first) == 0 && at(row.second, column.second) == 0;
      if (black) {
        ASSERT_EQ(vga.At(x, y) & 0xFFFFFF, 0u) << x << "," << y;
      }
    }
  }
  // Symmetric about each line's centre: rows at mirrored places of lines that hold the same
  // picture row, between neighbours that are the same mirrored, are the same.
  const auto same = [&](int a, int b) {
    // Clamped, so that beyond the top and bottom the edge row counts as its own neighbour.
    a = std::clamp(a, 0, kHeight - 1);
    b = std::clamp(b, 0, kHeight - 1);
    return std::equal(&picture[a * kWidth], &picture[a * kWidth + kWidth], &picture[b * kWidth]);
  };
  for (int y = 0; y < vga.height; ++y) {
    // Looks up to four scan lines ahead, 12 rows at a height of 1200, which keeps the number of
    // pairs small. Starting at y itself is harmless, as a centre row is its own mirror.
    for (int z = y; z < std::min(vga.height, y + 4 * vga.height / kHeight); ++z) {
      // Mirrored rows have phases that add up to 1, such as 1/6 and 5/6. The small allowance is
      // for floating-point rounding.
      if (std::abs(Phase(y, vga.height) + Phase(z, vga.height) - 1) > 1e-9) continue;
      const int lineY = static_cast<int>((y + 0.5) * kHeight / vga.height);
      const int lineZ = static_cast<int>((z + 0.5) * kHeight / vga.height);
      // Mirroring swaps above and below, so the line before one is compared with the line after
      // the other. Where these differ, blending between lines may make the rows differ too.
      if (!same(lineY, lineZ) || !same(lineY - 1, lineZ + 1) || !same(lineY + 1, lineZ - 1)) {
        continue;
      }
      for (int x = 0; x < vga.width; ++x) ASSERT_EQ(vga.At(x, y), vga.At(x, z)) << y << "," << z;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, LookTest,
                         testing::Combine(testing::ValuesIn(kPictures), testing::ValuesIn(kSizes)),
                         [](const testing::TestParamInfo<LookTest::ParamType>& param) {
                           // GoogleTest allows only letters, digits and underscores here, hence
                           // names such as White_4_5px without a point.
                           return std::string(std::get<0>(param.param).name) + "_" +
                                  std::get<1>(param.param).name;
                         });

// The pattern of rows follows the scan lines exactly: in every column of a picture whose lines
// are all alike, the rows repeat with the period of one scan line (two where a line is an odd
// number of half pixels: 4.5 pixels a line repeats every 9) and no shorter.
class LookPeriodTest : public testing::TestWithParam<SizeCase> {};

TEST_P(LookPeriodTest, IsOneScanLineInEveryColumn) {
  const SizeCase& size = GetParam();
  const Drawn vga = Looked(host::Look::kVga, kPictures[4].make(), size.width, size.height);
  int period = 1;
  // Finds the fewest rows that make a whole number of scan lines: 3 at 1200 rows, 9 at 1800 (two
  // lines), 6 at 2400. Rounding to millionths keeps floating-point error from hiding a whole
  // number.
  while (std::lround(period * static_cast<double>(kHeight) / vga.height * 1e6) % 1'000'000 != 0) {
    ++period;
  }
  for (int x = 0; x < vga.width; ++x) {
    int shortest = 0;
    // Tries the periods from 1 up, so the first that fits is the shortest. If none fits, shortest
    // stays 0 and the assertion fails.
    for (int p = 1; p <= period && shortest == 0; ++p) {
      bool repeats = true;
      for (int y = 0; y + p < vga.height && repeats; ++y)
        repeats = vga.At(x, y) == vga.At(x, y + p);
      if (repeats) shortest = p;
    }
    ASSERT_EQ(shortest, period) << "column " << x;
  }
}

// The end is exclusive: 3, 4.5 and 6 pixels a line. The 2-pixel size is left out because it is
// drawn sharp, without lines to repeat.
INSTANTIATE_TEST_SUITE_P(Sizes, LookPeriodTest, testing::ValuesIn(kSizes + 1, kSizes + 4),
                         [](const testing::TestParamInfo<SizeCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(LookProfileTest, IsSymmetricWithAMeanOfNothingAndDarkestAtTheGap) {
  for (const double pixels : {3.0, 4.5, 6.0, 10.0}) {
    double sum = 0;
    constexpr int kSteps = 1000;
    for (int i = 0; i < kSteps; ++i) {
      // Samples the middles of 1000 equal steps, so each sample's mirror 1 - f is a sample too.
      const double f = (i + 0.5) / kSteps;
      EXPECT_NEAR(host::VgaLineProfile(f, pixels), host::VgaLineProfile(1 - f, pixels), 1e-12);
      EXPECT_GE(host::VgaLineProfile(f, pixels), host::VgaLineProfile(0, pixels));
      EXPECT_LE(host::VgaLineProfile(f, pixels), host::VgaLineProfile(0.5, pixels) + 1e-12);
      sum += host::VgaLineProfile(f, pixels);
    }
    // A mean of zero is what lets the lines darken the gaps and brighten the centres without
    // changing the overall brightness.
    EXPECT_NEAR(sum / kSteps, 0, 1e-9) << pixels;
    // The gap's depth is -1 whatever the number of pixels a line.
    EXPECT_DOUBLE_EQ(host::VgaLineProfile(0, pixels), -1);
  }
}

TEST(LookLitTest, KeepsBlackAndTheMeanOfALine) {
  // Black has nothing to scale and stays 0 under any gain, while a gain of 0 leaves every value as
  // it is.
  for (const int gain : {-128, -64, 0, 64, 128}) EXPECT_EQ(host::Lit(0, gain), 0);
  for (int c = 0; c < 256; ++c) EXPECT_EQ(host::Lit(c, 0), c);
  // Three pixels a line: the gap's two rows and the centre's, whose gains sum to nothing.
  for (int c = 0; c < 256; ++c) {
    const double mean = (2 * host::Lit(c, -64) + host::Lit(c, 128)) / 3.0;
    // Up to 40 the allowance is one whole step, since results are integers. Above that it is 2.5%,
    // so 5 for a value of 200.
    EXPECT_NEAR(mean, c, std::max(1.0, 0.025 * c)) << c;
  }
}

// The CPU's vga drawing is the tables' drawing, also when it draws only what changed.
TEST(VgaScalerTest, DrawsWhatTheTablesDrawAsThePictureAndColoursChange) {
  // The scale across and down is 5 and 3, then 8 and 4.8, and in the last size neither is a whole
  // number.
  for (const auto& size :
       {SizeCase{"", 1600, 1200}, SizeCase{"", 2560, 1920}, SizeCase{"", 1603, 1207}}) {
    std::mt19937 random(7);
    Picture picture(kWidth * kHeight);
    // About four pixels in five are 9 and the others random, so there are stretches of one colour
    // as well as sudden changes.
    for (auto& p : picture) p = static_cast<uint8_t>(random() % 5 == 0 ? random() : 9);
    std::vector<uint32_t> colours(256);
    for (auto& c : colours) c = 0xFF000000u | (random() & 0xFFFFFFu);
    // One scaler and one output serve all four rounds, while expected is redrawn in full each
    // time. A pixel wrongly left from an earlier round therefore shows as a difference.
    host::VgaScaler scaler;
    scaler.Configure(size.width, size.height);
    const host::LookTables tables = host::VgaTables(size.width, size.height);
    std::vector<uint32_t> out(static_cast<size_t>(size.width) * size.height);
    std::vector<uint32_t> expected(out.size());
    for (int round = 0; round < 4; ++round) {
      // Round 0 is the first drawing, round 1 changes 50 pixels of one picture row, round 2
      // changes only a colour, and round 3 changes nothing.
      if (round == 1) std::fill_n(&picture[37 * kWidth + 10], 50, 3);
      // Colour 3 is the one round 1 has just put in the picture, so the change is sure to be
      // visible.
      if (round == 2) colours[3] ^= 0x00FF00u;
      scaler.Draw(picture.data(), colours.data(), out.data(), size.width);
      host::DrawLook(tables, picture.data(), colours.data(), expected.data(), size.width);
      ASSERT_EQ(out, expected) << size.width << "x" << size.height << " round " << round;
      if (round == 1) {
        // Only the rows of line 37, and only about the columns that changed.
        ASSERT_FALSE(scaler.Changed().empty()) << size.width;
        for (const auto& area : scaler.Changed()) {
          for (int y = area.y; y < area.y + area.height; ++y) {
            const auto& row = tables.rows[static_cast<size_t>(y)];
            EXPECT_TRUE(row.first == 37 || row.second == 37) << y;
          }
          // Columns 10 to 59 changed, and blending may reach a neighbour on each side. At a width
          // of 1600 the area must lie between 9 * 5 - 2 = 43 and 61 * 5 + 2 = 307.
          EXPECT_GE(area.x, 9 * size.width / kWidth - 2);
          EXPECT_LE(area.x + area.width, 61 * size.width / kWidth + 2);
        }
      }
      if (round == 3) {
        EXPECT_TRUE(scaler.Changed().empty());
      }
    }
  }
}

// The sharp tables drawn are what the sharp scaler draws.
TEST(LookTablesTest, SharpTablesDrawAsTheSharpScaler) {
  std::mt19937 random(3);
  Picture picture(kWidth * kHeight);
  for (auto& p : picture) p = static_cast<uint8_t>(random());
  // Neither size is a whole multiple of the picture: 3.6 by 2.16 and 2.5 by 1.5, so pixels that
  // straddle two picture pixels are compared too.
  for (const auto& size : {SizeCase{"", 1152, 864}, SizeCase{"", 800, 600}}) {
    const Drawn sharp = Sharp(picture, size.width, size.height);
    const Drawn tables = Looked(host::Look::kSharp, picture, size.width, size.height);
    EXPECT_EQ(sharp.pixels, tables.pixels) << size.width;
  }
}

TEST(LookNamesTest, CycleAutoSharpVga) {
  EXPECT_EQ(host::LookNamed("auto"), host::Look::kAuto);
  EXPECT_EQ(host::LookNamed("sharp"), host::Look::kSharp);
  EXPECT_EQ(host::LookNamed("vga"), host::Look::kVga);
  EXPECT_FALSE(host::LookNamed("crt").has_value());
  EXPECT_EQ(host::NextLook(host::Look::kAuto), host::Look::kSharp);
  EXPECT_EQ(host::NextLook(host::Look::kSharp), host::Look::kVga);
  EXPECT_EQ(host::NextLook(host::Look::kVga), host::Look::kAuto);
  // The vga look needs 3 * 400 = 1200 rows. One row fewer gives sharp even when vga is asked for,
  // while sharp stays sharp at any height.
  EXPECT_EQ(host::LookDrawn(host::Look::kVga, 1199), host::Look::kSharp);
  EXPECT_EQ(host::LookDrawn(host::Look::kAuto, 1200), host::Look::kVga);
  EXPECT_EQ(host::LookDrawn(host::Look::kSharp, 2400), host::Look::kSharp);
}

}  // namespace

namespace {

// Draws every changed frame of a run with the CPU's vga drawing, and every 512th of them, and
// the last, also with the tables' drawing.
class VgaRunSink : public host::FrameSink {
 public:
  // out_ must stay declared before expected_, whose size is taken from it, because members are
  // initialised in the order of their declaration.
  VgaRunSink(int width, int height)
      : tables_(host::VgaTables(width, height)), out_(static_cast<size_t>(width) * height),
        expected_(out_.size()) {
    scaler_.Configure(width, height);
  }

  void Frame(uint64_t frame, pc::Machine& machine, host::FrameState& state) override {
    const pc::Vga& vga = machine.vga;
    if (!vga.GraphicsMode()) return;
    // A frame is drawn only if the display or the colours changed since the last one drawn.
    if (vga.DisplayGeneration() == display_ && vga.DacGeneration() == dac_) return;
    display_ = vga.DisplayGeneration();
    dac_ = vga.DacGeneration();
    host::DacToArgb(vga.DacData().data(), colours_);
    // A copy, because the last Compare runs after the program has ended and needs the picture that
    // belongs to out_.
    picture_.assign(state.Picture().begin(), state.Picture().end());
    scaler_.Draw(picture_.data(), colours_, out_.data(), tables_.width);
    lastFrame_ = frame;
    // Compares drawings 0, 512, 1024 and so on. Drawing in full from the tables for every frame
    // would be slow.
    if (drawn_++ % 512 == 0) Compare();
  }

  // Does nothing before the first picture or after a mismatch, so mismatch_ keeps the first frame
  // found to differ. The difference itself may have arisen at any drawing since the comparison
  // before.
  void Compare() {
    if (picture_.empty() || mismatch_ != 0) return;
    host::DrawLook(tables_, picture_.data(), colours_, expected_.data(), tables_.width);
    ++compared_;
    if (out_ != expected_) mismatch_ = lastFrame_;
  }

  int compared_ = 0;
  uint64_t mismatch_ = 0;
  int drawn_ = 0;

 private:
  host::LookTables tables_;
  host::VgaScaler scaler_;
  std::vector<uint32_t> out_;
  std::vector<uint32_t> expected_;
  std::vector<uint8_t> picture_;
  uint32_t colours_[256] = {};
  uint64_t display_ = 0;
  uint64_t dac_ = 0;
  uint64_t lastFrame_ = 0;
};

// Over a whole run, drawing only what changed, the CPU's vga drawing stays the tables' drawing.
TEST(VgaScalerTest, DrawsWhatTheTablesDrawOverAWholeRun) {
  const auto dir = test::MakeRunFolder();
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  host::CaptureHost capture({}, pc::TimeOfDay{12, 0, 0, 0});
  auto owned = std::make_unique<VgaRunSink>(1600, 1200);
  // Ownership goes to capture on the next line. This pointer is kept to read the counts after the
  // run.
  VgaRunSink* sink = owned.get();
  capture.AddSink(std::move(owned));
  std::istringstream in("0\n");
  std::ostringstream out;
  pc::Machine machine(capture, in, out);
  capture.Attach(machine);
  const int code = pc::RunProgram(machine, KorvidMain);
  // The current folder belongs to the whole process, so it is put back before the assertion below,
  // which returns from the test if it fails.
  std::filesystem::current_path(before);
  ASSERT_EQ(code, 0) << out.str();
  sink->Compare();
  // A run that ended early or drew nothing would have no mismatch either. Six comparisons, one of
  // them the call above, need at least 4 * 512 + 1 = 2049 drawings.
  EXPECT_GT(sink->compared_, 5);
  EXPECT_EQ(sink->mismatch_, 0u) << "first differing frame";
}

}  // namespace
