/*
 * Turns the text of a page's address into one PageOptions value, or into an error and the parts of
 * the address at fault. The query is read pair by pair, then the fragment, with shared helpers for
 * places and key lists; a rule that spans several parameters is checked last. Pairs are split
 * before they are decoded, so an escaped & or = stays inside its value. The first mistake ends the
 * parse.
 */
#include "host/web/page_options.h"

#include "host/files/long_options.h"
#include "host/player/chapters.h"
#include "host/player/sound_choice.h"
#include "host/run/run_inputs.h"

namespace host {

namespace {

// Gives -1 for anything but a hex digit, which is how Decode tells an escape from a plain percent
// sign.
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
    } else if (text[i] == '%' && i + 2 < text.size() &&
               HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      // For "%3A" this is 3 * 16 + 10 = 58, the colon, so "12%3Aup" becomes "12:up".
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      // A % without two hex digits after it also lands here and stays as it is: "50%" remains
      // "50%".
      out += text[i];
    }
  }
  return out;
}

}  // namespace


std::optional<PageOptions> ParsePageOptions(std::string_view query, std::string& error,
                                            std::string_view fragment,
                                            std::vector<std::string>* wrong) {
  PageOptions options;
  std::vector<std::string_view> keyAndTime;  // the pairs that need capture=virtual
  // Callers set error first, except where a parser has filled it; the pairs go out undecoded, so
  // they can be found again in the address.
  const auto refuse = [&](std::vector<std::string_view> pairs) -> std::optional<PageOptions> {
    if (wrong != nullptr) wrong->assign(pairs.begin(), pairs.end());
    return std::nullopt;
  };
  const auto place = [&options, &error](const std::string& name, const std::string& value) {
    const auto frame = ParseShowPlace(value);
    if (!frame) {
      error = name + "=" + Quoted(value) + ": " + ShowPlaceExpected();
      return false;
    }
    // The last place read wins, so t= in the fragment replaces start= in the query.
    options.start = *frame;
    return true;
  };
  const auto keysOf = [&options, &error](const std::string& name, const std::string& value) {
    std::vector<ScheduledKey> keys;
    if (!ParseKeyList(value, keys, error, name + "=")) return false;
    // Keys add up instead of replacing each other: those of the fragment follow those of the
    // query.
    options.keys.insert(options.keys.end(), keys.begin(), keys.end());
    return true;
  };
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    const std::string name = Decode(pair.substr(0, eq));
    const std::string value = eq == std::string_view::npos ? "" : Decode(pair.substr(eq + 1));
    if (name == "sound") {
      const auto sound = ParseSoundChoice(value, error, "sound=");
      if (!sound) return refuse({pair});
      options.answers = AnswerLines(*sound);
    } else if (name == "capture") {
      if (value != "virtual") {
        error = "capture=" + Quoted(value) + ": the only capture is virtual";
        return refuse({pair});
      }
      options.virtualCapture = true;
    } else if (name == "key") {
      ScheduledKey key;
      if (!ParseScheduledKey(value, key, error, "key=")) return refuse({pair});
      options.keys.push_back(key);
      // Not refused yet, as capture=virtual may come later in the query. The views point into the
      // caller's text, so they outlast the changes to query.
      keyAndTime.push_back(pair);
    } else if (name == "keys") {
      if (!keysOf("keys", value)) return refuse({pair});
    } else if (name == "time") {
      pc::TimeOfDay time;
      if (!ParseTimeOption(value, time, error, "time=")) return refuse({pair});
      options.time = time;
      keyAndTime.push_back(pair);
    } else if (name == "look") {
      const auto look = LookNamed(value);
      if (!look) {
        error = "look=" + Quoted(value) + ": expected auto, sharp or vga";
        return refuse({pair});
      }
      options.look = *look;
    } else if (name == "start") {
      if (!place(name, value)) return refuse({pair});
    } else if (name == "loop") {
      options.loop = true;
    }
    // Other parameters belong to whoever links to the page.
  }
  // The fragment t=PLACE&keys=LIST, which a paused page shows for its moment on screen; the
  // page without it is the same address without its fragment.
  const std::string hash = "#" + std::string(fragment);
  for (std::string_view rest = fragment; !rest.empty();) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    if (pair.substr(0, 2) == "t=") {
      if (!place("#t", Decode(pair.substr(2)))) return refuse({hash});
    } else if (pair.substr(0, 5) == "keys=") {
      if (!keysOf("#keys", Decode(pair.substr(5)))) return refuse({hash});
    }
  }
  // keys= is not held to this rule, since its pairs never enter keyAndTime.
  if (!options.virtualCapture && !keyAndTime.empty()) {
    error = "key= and time= go with capture=virtual";
    return refuse(keyAndTime);
  }
  return options;
}

}  // namespace host
