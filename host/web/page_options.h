#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/run/run_inputs.h"
#include "pc/clock.h"
#include "host/look/look.h"

namespace host {

// What the page's address asks for: ?sound=none|speaker[:RATE]|sb[:RATE] answers the two
// questions; ?capture=virtual runs the show on the virtual clock with the keys of repeated
// &key=N[:NAME] and the time of day &time=HH:MM:SS.hh, as the capture program would.
// ?start=CHAPTER|FRAME, or #t=CHAPTER|FRAME in the fragment, starts the show there; ?loop starts
// it again from the titles at its end.
// ?look=auto|sharp|vga chooses the look, as the window's --look does.
struct PageOptions {
  std::optional<std::vector<std::string>> answers;  // the lines that answer the questions
  bool virtualCapture = false;
  std::vector<ScheduledKey> keys;       // as the capture program's --key takes them
  std::optional<pc::TimeOfDay> time;    // as its --time-of-day takes it
  Look look = Look::kAuto;
  uint64_t start = 0;                   // the first frame on screen; 0 for the titles
  bool loop = false;
};

// Parses the query (without '?') and the fragment (without '#'); on a mistake gives nothing,
// with one line in error that names the parameters as the address gives them, and in `wrong`
// (when asked) the parameters to leave out for an address the page can play, each as it stands
// in the address ("key=12%3Anokey", or "#t=nowhere" for the fragment).
std::optional<PageOptions> ParsePageOptions(std::string_view query, std::string& error,
                                            std::string_view fragment = {},
                                            std::vector<std::string>* wrong = nullptr);

}  // namespace host
