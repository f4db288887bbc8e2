#include "host/web/page_options.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "host/files/long_options.h"
#include "host/player/chapters.h"
#include "host/player/sound_choice.h"
#include "host/run/run_inputs.h"

namespace host {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// application/x-www-form-urlencoded: '+' is a space, %XX a byte.
std::string Decode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The parameters the page knows, in the query and the fragment alike; any other is a mistake
// of the address, named in its line. kiosk, autoplay and captions are the page script's own.
constexpr std::string_view kParameters[] = {"sound", "capture", "key",      "keys",
                                            "time",  "look",    "start",    "t",
                                            "loop",  "kiosk",   "autoplay", "captions"};

// ?loop, ?loop=1|yes|true|on loop; ?loop=0|no|false|off do not.
std::optional<bool> LoopValue(std::string_view value) {
  std::string lower(value);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const char* yes : {"", "1", "yes", "true", "on"}) {
    if (lower == yes) return true;
  }
  for (const char* no : {"0", "no", "false", "off"}) {
    if (lower == no) return false;
  }
  return std::nullopt;
}

// A pair as the address spells it ("x=1"), quoted where it holds more than plain characters
// or is long.
std::string AsSpelled(std::string_view pair) {
  constexpr size_t kLongest = 40;
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.:,=+%";
  const bool plain =
      pair.size() <= kLongest && pair.find_first_not_of(kPlain) == std::string_view::npos;
  return plain ? std::string(pair) : Quoted(pair, kLongest);
}

}  // namespace

std::optional<PageOptions> ParsePageOptions(std::string_view query, std::string& error,
                                            std::string_view fragment,
                                            std::vector<std::string>* wrong) {
  PageOptions options;
  std::vector<std::string> keyAndTime;  // the pairs that need capture=virtual
  const auto refuse = [&](std::vector<std::string> pairs) -> std::optional<PageOptions> {
    if (wrong != nullptr) *wrong = std::move(pairs);
    return std::nullopt;
  };
  // One pair of the query, or of the fragment (`where` "#": it is named and left out with it).
  const auto take = [&](std::string_view pair, const std::string& where) {
    const auto eq = pair.find('=');
    const std::string name = Decode(pair.substr(0, eq));
    const std::string value = eq == std::string_view::npos ? "" : Decode(pair.substr(eq + 1));
    const std::string spelled = where + name + "=";  // "sound=", "#t="
    if (name == "sound") {
      const auto sound = ParseSoundChoice(value, error, spelled);
      if (!sound) return false;
      options.answers = AnswerLines(*sound);
    } else if (name == "capture") {
      if (value != "virtual") {
        error = spelled + Quoted(value) + ": the only capture is virtual";
        return false;
      }
      options.virtualCapture = true;
    } else if (name == "key") {
      ScheduledKey key;
      if (!ParseScheduledKey(value, key, error, spelled)) return false;
      options.keys.push_back(key);
      keyAndTime.push_back(where + std::string(pair));
    } else if (name == "keys") {
      // The keys of a moment, beside its place: #t=1672&keys=1391,1460:up,1502.
      std::vector<ScheduledKey> keys;
      if (!ParseKeyList(value, keys, error, spelled)) return false;
      options.keys.insert(options.keys.end(), keys.begin(), keys.end());
    } else if (name == "time") {
      pc::TimeOfDay time;
      if (!ParseTimeOption(value, time, error, spelled)) return false;
      options.time = time;
      keyAndTime.push_back(where + std::string(pair));
    } else if (name == "look") {
      const auto look = LookNamed(value);
      if (!look) {
        error = spelled + Quoted(value) + ": expected auto, sharp or vga";
        return false;
      }
      options.look = *look;
    } else if (name == "start" || name == "t") {
      const auto frame = ParseShowPlace(value);
      if (!frame) {
        error = spelled + Quoted(value) + ": " + ShowPlaceExpected();
        return false;
      }
      options.start = *frame;
    } else if (name == "loop") {
      const auto loop = LoopValue(value);
      if (!loop) {
        constexpr const char* kLoops =
            ": expected nothing, 1, yes or true to loop, or 0, no or false not to";
        error = spelled + Quoted(value) + kLoops;
        return false;
      }
      options.loop = *loop;
    } else if (std::find(std::begin(kParameters), std::end(kParameters), name) ==
               std::end(kParameters)) {
      error = (where.empty() ? "?" : where) + AsSpelled(pair) + ": not a parameter of this page";
      return false;
    }
    return true;
  };
  // The query's pairs, then the fragment's, which a paused page writes for its moment on screen
  // (#t=1672&keys=1391,1502); the page without a wrong one is the address without that pair.
  for (const auto& [text, where] :
       {std::pair{query, std::string()}, std::pair{fragment, std::string("#")}}) {
    for (std::string_view rest = text; !rest.empty();) {
      const auto amp = rest.find('&');
      const std::string_view pair = rest.substr(0, amp);
      rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
      if (pair.empty()) continue;
      if (!take(pair, where)) return refuse({where + std::string(pair)});
    }
  }
  if (!options.virtualCapture && !keyAndTime.empty()) {
    error = "key= and time= go with capture=virtual";
    return refuse(keyAndTime);
  }
  return options;
}

}  // namespace host
