/*
 * Turns a sound option into a device and rate, and these into the lines typed at the show's
 * questions. For example \"sb:22050\" gives device 2 and rate 22050, typed as \"2\", then
 * \"22050\".
 */
#include "host/player/sound_choice.h"

#include "driver/sound_setup.h"
#include "host/files/long_options.h"

namespace host {

std::optional<SoundChoice> ParseSoundChoice(std::string_view text, std::string& error,
                                            std::string_view option) {
  const std::string given = std::string(option) + (option.ends_with('=') ? "" : " ") + Quoted(text);
  const auto colon = text.find(':');
  // Without a colon the position is npos, and substr then gives the whole text.
  const std::string_view device = text.substr(0, colon);
  // \"none\" takes no rate: with a colon after it, it falls through to the error below.
  if (device == "none" && colon == std::string_view::npos) return SoundChoice{0, 0};
  if (device != "speaker" && device != "sb") {
    error = given + ": not none, speaker[:RATE] or sb[:RATE]";
    return std::nullopt;
  }
  SoundChoice choice{device == "speaker" ? 1 : 2, kDefaultMixingRate};
  if (colon == std::string_view::npos) return choice;
  // Both limits are themselves accepted.
  if (!ParseWholeNumber(text.substr(colon + 1), choice.rate) || choice.rate < LowestMixingRate ||
      choice.rate > HighestMixingRate) {
    error = given + ": the mixing rate must be from " + std::to_string(LowestMixingRate) + " to " +
            std::to_string(HighestMixingRate);
    return std::nullopt;
  }
  return choice;
}

std::vector<std::string> AnswerLines(const SoundChoice& sound) {
  // With no sound there is one line only, as no rate is given.
  if (sound.device == 0) return {"0"};
  return {std::to_string(sound.device), std::to_string(sound.rate)};
}

std::string TypedAnswers(const SoundChoice& sound) {
  std::string typed;
  for (const std::string& line : AnswerLines(sound)) typed += line + "\n";
  return typed;
}

}  // namespace host
