#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The answers to the show's two questions, given before it starts: `--sound` in the window,
// `?sound=` in the page.
struct SoundChoice {
  int device = 0;  // as typed: 0 no sound, 1 PC speaker, 2 Sound Blaster
  int rate = 0;    // the mixing rate; 0 with no sound
};

// The mixing rate of "speaker" and "sb" without one.
inline constexpr int kDefaultMixingRate = 22050;

// none|speaker[:RATE]|sb[:RATE]; on a mistake nothing, with one line in error that names the
// value as `option` spells it ("--sound" on the command line, "sound=" in the page's address).
std::optional<SoundChoice> ParseSoundChoice(std::string_view text, std::string& error,
                                            std::string_view option = "--sound");

// The lines the user would have typed for the two questions: {"2", "22050"}, or {"0"}.
std::vector<std::string> AnswerLines(const SoundChoice& sound);
// The same, typed: "2\n22050\n".
std::string TypedAnswers(const SoundChoice& sound);

}  // namespace host
