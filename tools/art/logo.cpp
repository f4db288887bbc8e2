#include "tools/art/logo.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>

namespace art {

namespace {

struct Point {
  double x;
  double y;
};

// One line of the description: its keyword, its plain values, its key=value settings.
class Statement {
 public:
  Statement(int line, std::string keyword) : line_(line), keyword_(std::move(keyword)) {}

  const std::string& Keyword() const { return keyword_; }
  std::vector<std::string>& Values() { return values_; }
  const std::vector<std::string>& Values() const { return values_; }
  void Set(const std::string& key, const std::string& value) { settings_[key].push_back(value); }

  [[noreturn]] void Fail(const std::string& what) const {
    throw ArtError("logo line " + std::to_string(line_) + " (" + keyword_ + "): " + what);
  }

  bool Has(const std::string& key) const { return settings_.count(key) != 0; }

  std::string Text(const std::string& key) const {
    const auto it = settings_.find(key);
    if (it == settings_.end()) Fail("needs " + key + "=");
    return it->second.back();
  }
  std::vector<std::string> All(const std::string& key) const {
    const auto it = settings_.find(key);
    return it == settings_.end() ? std::vector<std::string>{} : it->second;
  }

  std::vector<double> Numbers(const std::string& key, size_t count) const {
    return Split(Text(key), count, key);
  }
  double Number(const std::string& key) const { return Numbers(key, 1)[0]; }
  double Number(const std::string& key, double otherwise) const {
    return Has(key) ? Number(key) : otherwise;
  }
  int Whole(const std::string& key) const { return static_cast<int>(std::lround(Number(key))); }

  // A colour range "A-B" of the palette, or a single colour.
  std::pair<int, int> Colours(const std::string& key) const {
    const std::string text = Text(key);
    const size_t dash = text.find('-');
    const int first = ToColour(text.substr(0, dash), key);
    const int last = dash == std::string::npos ? first : ToColour(text.substr(dash + 1), key);
    if (last < first) Fail(key + "= runs backwards");
    return {first, last};
  }

  std::vector<double> Split(const std::string& text, size_t count, const std::string& what) const {
    std::vector<double> numbers;
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
      try {
        size_t used = 0;
        numbers.push_back(std::stod(part, &used));
        if (used != part.size()) throw std::invalid_argument(part);
      } catch (const std::logic_error&) {
        Fail(what + " holds \"" + part + "\", not a number");
      }
    }
    if (count != 0 && numbers.size() != count) {
      Fail(what + " takes " + std::to_string(count) + " numbers");
    }
    return numbers;
  }

 private:
  int ToColour(const std::string& text, const std::string& key) const {
    const double value = Split(text, 1, key)[0];
    if (value < 0 || value > 255 || value != std::floor(value)) Fail(key + "= names no colour");
    return static_cast<int>(value);
  }

  int line_;
  std::string keyword_;
  std::vector<std::string> values_;
  std::map<std::string, std::vector<std::string>> settings_;
};

std::vector<Statement> Parse(const std::string& description) {
  std::vector<Statement> statements;
  std::istringstream in(description);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    Statement statement(number, word);
    while (words >> std::ws && !words.eof()) {
      if (words.peek() == '"') {
        words.get();
        std::string quoted;
        std::getline(words, quoted, '"');
        statement.Values().push_back(quoted);
        continue;
      }
      words >> word;
      const size_t equals = word.find('=');
      if (equals == std::string::npos) {
        statement.Values().push_back(word);
      } else {
        statement.Set(word.substr(0, equals), word.substr(equals + 1));
      }
    }
    statements.push_back(std::move(statement));
  }
  return statements;
}

// A small generator of our own, so the stars fall the same way on every build.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed == 0 ? 1 : seed) {}
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_ / 4294967296.0;
  }

 private:
  uint32_t state_;
};

int Pick(std::pair<int, int> colours, double t) {
  const int count = colours.second - colours.first + 1;
  const int step = std::clamp(static_cast<int>(std::floor(t * count)), 0, count - 1);
  return colours.first + step;
}

// A letter: the union of its shapes, each shape its contours filled by the even-odd rule (so a
// contour inside another is a hole).
struct Glyph {
  using Shape = std::vector<std::vector<Point>>;
  double width = 0;  // the advance, in units
  std::vector<Shape> shapes;
  Point low{0, 0};  // the corners of the points' box, in units
  Point high{0, 0};
};

bool InsideShape(const Glyph::Shape& contours, Point p) {
  bool inside = false;
  for (const auto& contour : contours) {
    for (size_t i = 0, j = contour.size() - 1; i < contour.size(); j = i++) {
      const Point a = contour[i];
      const Point b = contour[j];
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
        inside = !inside;
      }
    }
  }
  return inside;
}

bool InsideGlyph(const Glyph& glyph, Point p) {
  if (p.x < glyph.low.x || p.x > glyph.high.x || p.y < glyph.low.y || p.y > glyph.high.y) {
    return false;
  }
  return std::any_of(glyph.shapes.begin(), glyph.shapes.end(),
                     [p](const Glyph::Shape& shape) { return InsideShape(shape, p); });
}

class Painter {
 public:
  Painter() : image_(320, 200) {}

  Image Take() { return std::move(image_); }

  void Run(const Statement& s) {
    const std::string& k = s.Keyword();
    if (k == "canvas") return Canvas(s);
    if (k == "colour") return Colour(s);
    if (k == "ramp") return Ramp(s);
    if (k == "stars") return Stars(s);
    if (k == "sphere") return Sphere(s);
    if (k == "orbit") return Orbit(s);
    if (k == "sparkle") return Sparkle(s);
    if (k == "glyph") return DefineGlyph(s);
    if (k == "text") return Text(s);
    s.Fail("no such thing to paint");
  }

 private:
  void Plot(int x, int y, int colour) {
    if (image_.Inside(x, y)) image_.At(x, y) = static_cast<uint8_t>(colour);
  }

  void Canvas(const Statement& s) {
    const std::vector<double> size = s.Split(s.Values().empty() ? "" : s.Values()[0], 2, "size");
    image_ = Image(static_cast<int>(size[0]), static_cast<int>(size[1]));
  }

  std::array<double, 3> Rgb(const Statement& s, size_t at) const {
    std::array<double, 3> rgb{};
    for (size_t c = 0; c < 3; ++c) {
      const double v = s.Split(s.Values()[at + c], 1, "a colour")[0];
      if (v < 0 || v > 63) s.Fail("colour values run from 0 to 63");
      rgb[c] = v;
    }
    return rgb;
  }

  void SetColour(int index, const std::array<double, 3>& rgb) {
    for (size_t c = 0; c < 3; ++c) {
      image_.palette[static_cast<size_t>(3 * index) + c] =
          static_cast<uint8_t>(std::lround(rgb[c]));
    }
  }

  // colour INDEX R G B
  void Colour(const Statement& s) {
    if (s.Values().size() != 4) s.Fail("takes an index and red, green, blue");
    const int index = static_cast<int>(s.Split(s.Values()[0], 1, "index")[0]);
    if (index < 0 || index > 255) s.Fail("names no colour");
    SetColour(index, Rgb(s, 1));
  }

  // ramp FIRST LAST  R G B  R G B ...: the stops spread evenly over the colours.
  void Ramp(const Statement& s) {
    const auto& v = s.Values();
    if (v.size() < 8 || (v.size() - 2) % 3 != 0) s.Fail("takes FIRST LAST and two or more stops");
    const int first = static_cast<int>(s.Split(v[0], 1, "first")[0]);
    const int last = static_cast<int>(s.Split(v[1], 1, "last")[0]);
    if (first < 0 || last > 255 || last <= first) s.Fail("needs 0 <= FIRST < LAST <= 255");
    std::vector<std::array<double, 3>> stops;
    for (size_t at = 2; at < v.size(); at += 3) stops.push_back(Rgb(s, at));
    for (int i = first; i <= last; ++i) {
      const double t =
          static_cast<double>(i - first) / (last - first) * static_cast<double>(stops.size() - 1);
      const size_t lower = std::min(static_cast<size_t>(t), stops.size() - 2);
      const double f = t - static_cast<double>(lower);
      std::array<double, 3> rgb{};
      for (size_t c = 0; c < 3; ++c) rgb[c] = stops[lower][c] * (1 - f) + stops[lower + 1][c] * f;
      SetColour(i, rgb);
    }
  }

  // stars count=N seed=S colours=A-B: mostly dim, a few bright.
  void Stars(const Statement& s) {
    Random random(static_cast<uint32_t>(s.Whole("seed")));
    const auto colours = s.Colours("colours");
    for (int i = 0, n = s.Whole("count"); i < n; ++i) {
      const int x = static_cast<int>(random.Next() * image_.width);
      const int y = static_cast<int>(random.Next() * image_.height);
      const double brightness = std::pow(random.Next(), 3.0);
      Plot(x, y, Pick(colours, brightness));
    }
  }

  // sphere centre=X,Y radius=R colours=A-B light=X,Y,Z [ambient=A] [shine=P] [axis=DEG]
  //        [belt=FROM,TO,SHADE ...]: lit by a far light; the belts darken bands of latitude
  //        around an axis tipped by axis degrees.
  void Sphere(const Statement& s) {
    const auto c = s.Numbers("centre", 2);
    const double r = s.Number("radius");
    const auto colours = s.Colours("colours");
    auto light = s.Numbers("light", 3);
    const double length = std::hypot(light[0], light[1], light[2]);
    for (double& l : light) l /= length;
    const double ambient = s.Number("ambient", 0.0);
    const double shine = s.Number("shine", 0.0);
    const double tip = s.Number("axis", 0.0) * std::numbers::pi / 180;
    std::vector<std::vector<double>> belts;
    for (const std::string& belt : s.All("belt")) belts.push_back(s.Split(belt, 3, "belt"));

    for (int y = static_cast<int>(c[1] - r) - 1; y <= static_cast<int>(c[1] + r) + 1; ++y) {
      for (int x = static_cast<int>(c[0] - r) - 1; x <= static_cast<int>(c[0] + r) + 1; ++x) {
        const double nx = (x + 0.5 - c[0]) / r;
        const double ny = (y + 0.5 - c[1]) / r;
        const double rr = nx * nx + ny * ny;
        if (rr > 1) continue;
        const double nz = std::sqrt(1 - rr);
        const double lambert = std::max(0.0, nx * light[0] + ny * light[1] + nz * light[2]);
        double intensity = ambient + (1 - ambient) * lambert;
        // The latitude runs along the tipped axis: up the picture, leaning right.
        const double latitude = -ny * std::cos(tip) + nx * std::sin(tip);
        for (const auto& belt : belts) {
          if (latitude >= belt[0] && latitude < belt[1]) intensity *= belt[2];
        }
        if (shine > 0) {
          // The light's mirror image: half-way between the light and the eye.
          const double hz = light[2] + 1;
          const double hl = std::hypot(light[0], light[1], hz);
          const double spec = (nx * light[0] + ny * light[1] + nz * hz) / hl;
          intensity += std::pow(std::max(0.0, spec), shine);
        }
        Plot(x, y, Pick(colours, std::min(intensity, 1.0)));
      }
    }
  }

  // orbit centre=X,Y radii=RX,RY tilt=DEG width=W colours=A-B [half=back|front]
  //       [within=X,Y,R]: an ellipse seen from a little above, brighter where it passes in
  //       front; the back half goes behind what is painted after it. With within= only what
  //       falls inside that circle is painted (the orbit's shadow on a planet).
  void Orbit(const Statement& s) {
    const auto c = s.Numbers("centre", 2);
    const auto radii = s.Numbers("radii", 2);
    const double tilt = s.Number("tilt") * std::numbers::pi / 180;
    const double half = s.Number("width") / 2;
    const auto colours = s.Colours("colours");
    const std::string part = s.Has("half") ? s.Text("half") : "all";
    if (part != "all" && part != "back" && part != "front") s.Fail("half= is back or front");
    const std::vector<double> within =
        s.Has("within") ? s.Numbers("within", 3) : std::vector<double>{0, 0, 1e9};
    const int steps = static_cast<int>(8 * (radii[0] + radii[1]));
    for (int i = 0; i < steps; ++i) {
      const double t = 2 * std::numbers::pi * i / steps;
      const double front = std::sin(t);  // 1 nearest the eye, -1 farthest
      if ((part == "back" && front > 0) || (part == "front" && front <= 0)) continue;
      const double ex = radii[0] * std::cos(t);
      const double ey = radii[1] * front;
      const double px = c[0] + ex * std::cos(tilt) - ey * std::sin(tilt);
      const double py = c[1] + ex * std::sin(tilt) + ey * std::cos(tilt);
      const int colour = Pick(colours, 0.5 + 0.5 * front);
      for (int y = static_cast<int>(std::floor(py - half)); y <= static_cast<int>(py + half); ++y) {
        for (int x = static_cast<int>(std::floor(px - half)); x <= static_cast<int>(px + half);
             ++x) {
          if (std::hypot(x + 0.5 - px, y + 0.5 - py) <= half &&
              std::hypot(x + 0.5 - within[0], y + 0.5 - within[1]) <= within[2]) {
            Plot(x, y, colour);
          }
        }
      }
    }
  }

  // sparkle centre=X,Y size=N colours=A-B: a four-pointed glint, brightest at its heart.
  void Sparkle(const Statement& s) {
    const auto c = s.Numbers("centre", 2);
    const int size = s.Whole("size");
    const auto colours = s.Colours("colours");
    const int cx = static_cast<int>(c[0]);
    const int cy = static_cast<int>(c[1]);
    for (int d = size; d >= 0; --d) {
      const int colour = Pick(colours, 1.0 - static_cast<double>(d) / (size + 1));
      for (const auto& [dx, dy] : {std::pair{d, 0}, {-d, 0}, {0, d}, {0, -d}}) {
        Plot(cx + dx, cy + dy, colour);
      }
    }
  }

  // glyph C width=W  x,y x,y ... | x,y ... + x,y ...: the outline of a letter in units of a
  // glyph 12 high; "|" begins another contour of the same shape, "+" another shape.
  void DefineGlyph(const Statement& s) {
    if (s.Values().empty() || s.Values()[0].size() != 1) s.Fail("names one character");
    Glyph glyph;
    glyph.width = s.Number("width");
    glyph.shapes.emplace_back(1);
    glyph.low = {1e9, 1e9};
    glyph.high = {-1e9, -1e9};
    for (size_t i = 1; i < s.Values().size(); ++i) {
      const std::string& v = s.Values()[i];
      if (v == "|") {
        glyph.shapes.back().emplace_back();
      } else if (v == "+") {
        glyph.shapes.emplace_back(1);
      } else {
        const auto xy = s.Split(v, 2, "a point");
        glyph.shapes.back().back().push_back({xy[0], xy[1]});
        glyph.low = {std::min(glyph.low.x, xy[0]), std::min(glyph.low.y, xy[1])};
        glyph.high = {std::max(glyph.high.x, xy[0]), std::max(glyph.high.y, xy[1])};
      }
    }
    for (const auto& shape : glyph.shapes) {
      for (const auto& contour : shape) {
        if (contour.size() < 3) s.Fail("a contour needs three points or more");
      }
    }
    glyphs_[s.Values()[0][0]] = glyph;
  }

  // text "TEXT" x=X|centre top=Y height=H gap=G space=S colours=A-B outline=I bevel=B lit=I
  //      shade=I: the face runs down the colours from top to bottom like chrome reflecting
  //      sky and ground; a bevel of B pixels inside the outline catches the light from the
  //      top left (lit) or turns from it (shade).
  void Text(const Statement& s) {
    if (s.Values().size() != 1) s.Fail("takes one quoted text");
    const std::string& text = s.Values()[0];
    const double height = s.Number("height");
    const double scale = height / 12;
    const double gap = s.Number("gap", 1.5);
    const double space = s.Number("space", 6);
    double width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == ' ') {
        width += space;
        continue;
      }
      const auto it = glyphs_.find(text[i]);
      if (it == glyphs_.end()) s.Fail(std::string("no glyph for '") + text[i] + "'");
      width += it->second.width + (i + 1 < text.size() ? gap : 0);
    }
    const double top = s.Number("top");
    const double left =
        s.Text("x") == "centre" ? (image_.width - width * scale) / 2 : s.Number("x");

    // Where the letters are, with a border for what overhangs and for the shading's look-around.
    const int margin = static_cast<int>(std::ceil(2 * scale)) + 2;
    const int x0 = static_cast<int>(std::floor(left)) - margin;
    const int y0 = static_cast<int>(std::floor(top)) - margin;
    const int w = static_cast<int>(std::ceil(width * scale)) + 2 * margin + 1;
    const int h = static_cast<int>(std::ceil(height)) + 2 * margin + 1;
    std::vector<int> depth(static_cast<size_t>(w * h), 0);
    const auto at = [w](int x, int y) { return static_cast<size_t>(y * w + x); };
    double pen = 0;
    for (const char ch : text) {
      if (ch == ' ') {
        pen += space;
        continue;
      }
      const Glyph& glyph = glyphs_.at(ch);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const Point p{(x0 + x + 0.5 - left) / scale - pen, (y0 + y + 0.5 - top) / scale};
          if (InsideGlyph(glyph, p)) depth[at(x, y)] = -1;
        }
      }
      pen += glyph.width + gap;
    }

    // Depth: steps to the nearest pixel outside the letters, counted over all eight neighbours.
    const auto inside = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < w && y < h && depth[at(x, y)] != 0;
    };
    for (int d = 1;; ++d) {
      bool any = false;
      std::vector<int> next = depth;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          if (depth[at(x, y)] != -1) continue;
          for (int dy = -1; dy <= 1 && next[at(x, y)] == -1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
              const int nx = x + dx;
              const int ny = y + dy;
              const bool out = nx < 0 || ny < 0 || nx >= w || ny >= h ||
                               (depth[at(nx, ny)] != -1 && depth[at(nx, ny)] < d);
              if (out) {
                next[at(x, y)] = d;
                break;
              }
            }
          }
          any = true;
        }
      }
      depth = std::move(next);
      if (!any) break;
    }

    const auto colours = s.Colours("colours");
    const int outline = s.Whole("outline");
    const int bevel = s.Whole("bevel");
    const int lit = s.Whole("lit");
    const int shade = s.Whole("shade");
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int d = depth[at(x, y)];
        if (d == 0) continue;
        int colour = Pick(colours, (y0 + y + 0.5 - top) / height);
        if (d == 1) {
          colour = outline;
        } else if (d <= bevel + 1) {
          // The way out of the letter, averaged over the neighbourhood, is the way the bevel
          // faces; against the light from the top left it is lit, turned away it is shaded.
          double ox = 0;
          double oy = 0;
          const int reach = bevel + 2;
          for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
              if ((dx != 0 || dy != 0) && !inside(x + dx, y + dy)) {
                const double weight = 1.0 / (dx * dx + dy * dy);
                ox += dx * weight;
                oy += dy * weight;
              }
            }
          }
          const double facing = -(ox + oy) / (std::sqrt(2.0) * std::hypot(ox, oy) + 1e-9);
          if (facing > 0.35) colour = lit;
          if (facing < -0.35) colour = shade;
        }
        Plot(x0 + x, y0 + y, colour);
      }
    }
  }

  Image image_;
  std::map<char, Glyph> glyphs_;
};

}  // namespace

Image RenderLogo(const std::string& description) {
  Painter painter;
  for (const Statement& statement : Parse(description)) painter.Run(statement);
  return painter.Take();
}

}  // namespace art
