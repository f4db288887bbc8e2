#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// What the page's address asks for: ?sound=none|speaker[:RATE]|sb[:RATE] answers the two
// questions; ?capture=virtual runs the show on the virtual clock with the keys of repeated
// &key=N[:NAME] and the time of day &time=HH:MM:SS.hh, as the capture program would.
// ?start=CHAPTER|FRAME, or #t=CHAPTER|FRAME in the fragment, starts the show there; ?loop starts
// it again from the titles at its end.
struct PageOptions {
  std::optional<std::vector<std::string>> answers;  // the lines that answer the questions
  bool virtualCapture = false;
  std::vector<std::string> keys;      // as the capture program's --key takes them
  std::optional<std::string> time;    // as its --time-of-day takes it
  uint64_t start = 0;                 // the first frame on screen; 0 for the titles
  bool loop = false;
};

// Parses the query (without '?') and the fragment (without '#'); on a mistake gives nothing,
// with one line in error.
std::optional<PageOptions> ParsePageOptions(std::string_view query, std::string& error,
                                            std::string_view fragment = {});

// The answers for a ?sound= value: none gives "0", speaker "1" and the rate, sb "2" and the
// rate (22050 when none is given); a rate from 4000 to 25000.
std::optional<std::vector<std::string>> SoundAnswers(std::string_view value, std::string& error);

}  // namespace host
