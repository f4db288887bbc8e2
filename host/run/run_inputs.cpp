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

bool ParseTimeOption(std::string_view text, pc::TimeOfDay& out, std::string& error,
                     std::string_view option) {
  const auto time = ParseTimeOfDay(text);
  if (!time) {
    error = "expected " + Spelled(option, "HH:MM:SS.hh") + ", got " + Quoted(text);
    return false;
  }
  out = *time;
  return true;
}

}  // namespace host
