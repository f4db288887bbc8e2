#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/look/look.h"
#include "host/run/run_inputs.h"
#include "pc/clock.h"

namespace host {

// What the page's address asks for, in its query or its fragment alike (?t=2000 is #t=2000):
// sound=none|speaker[:RATE]|sb[:RATE] answers the two questions; capture=virtual runs the show
// on the virtual clock with the keys of repeated key=N[:NAME] and the time of day
// time=HH:MM:SS.hh, as the capture program would. start=PLACE or t=PLACE starts the show there
// (a chapter, a frame, a time M:SS.ss or 60s); keys=N[:NAME],N[:NAME]... beside it are the keys
// the show took before it (a moment: #t=1672&keys=1391,1460:up,1502), each arriving at its frame
// as the capture program's --key. loop (loop=0, no or false: not) starts it again from the
// titles at its end. look=auto|sharp|vga chooses the look, as the window's --look does. kiosk,
// autoplay and captions are the page script's. Any other parameter is a mistake.
struct PageOptions {
  std::optional<std::vector<std::string>> answers;  // the lines that answer the questions
  bool virtualCapture = false;
  std::vector<ScheduledKey> keys;     // key= and keys=, as the capture program's --key takes them
  std::optional<pc::TimeOfDay> time;  // as its --time-of-day takes it
  Look look = Look::kAuto;
  uint64_t start = 0;  // the first frame on screen; 0 for the titles
  bool loop = false;
};

// Parses the query (without '?') and the fragment (without '#'); on a mistake gives nothing,
// with one line in error that names the parameters as the address gives them, and in `wrong`
// (when asked) the parameters to leave out for an address the page can play, each as it stands
// in the address ("key=12%3Anokey"; "#t=nowhere" for a pair of the fragment).
std::optional<PageOptions> ParsePageOptions(std::string_view query, std::string& error,
                                            std::string_view fragment = {},
                                            std::vector<std::string>* wrong = nullptr);

}  // namespace host
