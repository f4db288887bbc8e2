/*
 * Reads the run options for keys and time of day, and writes keys back as text. A list is split at
 * its commas and each item parsed as a frame with an optional key name; in the other direction
 * KeyList and KeyArguments share KeyStrokeName. Parsers return false with a message in error,
 * worded for the option's spelling.
 */
#include "host/run/run_inputs.h"

#include "host/files/local_time.h"
#include "host/files/long_options.h"
#include "host/frame/key_table.h"

namespace host {

namespace {

bool ParseFrame(std::string_view text, uint64_t& frame) {
  return ParseWholeNumber(text, frame) && frame >= 1;
}

// "--key VALUE", "key=VALUE": the value as the option's spelling joins it.
std::string Spelled(std::string_view option, std::string_view value) {
  return std::string(option) + (option.ends_with('=') ? "" : " ") + std::string(value);
}

}  // namespace

// \"120:enter\" gives frame 120 and the enter key, and \"120\" alone means space. The frame is
// stored before the name is checked, so out is to be used only on true.
bool ParseScheduledKey(std::string_view text, ScheduledKey& out, std::string& error,
                       std::string_view option) {
  const auto colon = text.find(':');
  const std::string_view name = colon == std::string_view::npos ? "space" : text.substr(colon + 1);
  if (!ParseFrame(text.substr(0, colon), out.frame)) {
    error = "expected " + Spelled(option, "N[:NAME]") + " with a frame number from 1, got " +
            Quoted(text);
    return false;
  }
  const auto key = KeyStrokeByName(name);
  if (!key) {
    error = Spelled(option, Quoted(text)) + ": unknown key name " + Quoted(name) +
            "; the names are " + std::string(kKeyNames) + ", in any case";
    return false;
  }
  out.key = *key;
  return true;
}

bool ParseKeyList(std::string_view text, std::vector<ScheduledKey>& out, std::string& error,
                  std::string_view option) {
  // Collected apart, so out keeps its old contents when an item is wrong.
  std::vector<ScheduledKey> keys;
  const std::string_view whole = text;
  // An empty text skips the loop and gives an empty list.
  while (!text.empty()) {
    const auto comma = text.find(',');
    ScheduledKey key;
    if (!ParseScheduledKey(text.substr(0, comma), key, error, option)) return false;
    keys.push_back(key);
    if (comma == std::string_view::npos) break;
    text = text.substr(comma + 1);
    // Without this check the loop would end here and accept \"120,\" as a full list.
    if (text.empty()) {
      error = Spelled(option, Quoted(whole)) + ": a comma ends the list";
      return false;
    }
  }
  out = std::move(keys);
  return true;
}

bool ParseTimeOption(std::string_view text, pc::TimeOfDay& out, std::string& error,
                     std::string_view option) {
  const auto time = ParseTimeOfDay(text);
  if (!time) {
    error = "expected " + Spelled(option, "HH:MM:SS.hh") + ", got " + Quoted(text);
    return false;
  }
  // Written only on success, so a default already in out survives a mistake.
  out = *time;
  return true;
}

namespace {

// Every name --key takes, the keys without a character first.
std::vector<std::string> AllKeyNames() {
  std::vector<std::string> names = {"space", "enter", "escape", "up", "down", "left", "right"};
  for (int f = 1; f <= 10; ++f) names.push_back("f" + std::to_string(f));
  for (char c = 'a'; c <= 'z'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
  return names;
}

}  // namespace

// Prefers a name whose scan code and character both match. Failing that, it takes the first name
// with the same scan code, so a stroke with another character is named by its key; with no match
// at all it gives \"space\". The order of the names therefore decides ties.
std::string KeyStrokeName(pc::KeyStroke key) {
  // Built once, at the first call.
  static const std::vector<std::string> names = AllKeyNames();
  const std::string* atPlace = nullptr;
  for (const std::string& name : names) {
    const auto stroke = KeyStrokeByName(name);
    // A name the key table does not know is skipped.
    if (!stroke || stroke->scan != key.scan) continue;
    if (stroke->character == key.character) return name;
    if (atPlace == nullptr) atPlace = &name;
  }
  return atPlace != nullptr ? *atPlace : "space";
}

// Gives the form ParseKeyList reads, such as \"120,300:enter\". Space is left out because it is
// the parser's default name.
std::string KeyList(const std::vector<ScheduledKey>& keys) {
  std::string text;
  for (const ScheduledKey& key : keys) {
    if (!text.empty()) text += ',';
    text += std::to_string(key.frame);
    const std::string name = KeyStrokeName(key.key);
    if (name != "space") text += ":" + name;
  }
  return text;
}

// The same keys as separate options: \"--key 120 --key 300:enter\". No keys give an empty text.
std::string KeyArguments(const std::vector<ScheduledKey>& keys) {
  std::string text;
  for (const ScheduledKey& key : keys) {
    const std::string name = KeyStrokeName(key.key);
    // Only the first option goes without a leading blank.
    text += (text.empty() ? "--key " : " --key ") + std::to_string(key.frame) +
            (name == "space" ? "" : ":" + name);
  }
  return text;
}

}  // namespace host
