#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

// The player's keys, which the hosts take for themselves: they never reach the show.
enum class HostAction {
  kNextChapter,   // PageDown
  kChapterStart,  // PageUp: the start of this chapter, or of the previous one in its first 2 s
  kShowStart,     // Home
  kPause,         // Pause, P: holds the show, or lets it go on
  kStepForward,   // while paused: Right, '.'
  kStepBack,      // while paused: Left, ','
  kMute,          // M, the keyboard's mute key: the sound off, or on again
  kVolumeUp,      // '=' ('+' with Shift), keypad '+', the keyboard's volume key
  kVolumeDown,    // '-', keypad '-', the keyboard's volume key
};

// The keys by their place, in the two names the hosts get them by (as the PC's key table has
// them): the USB HID usage (SDL's scan codes) and the web's KeyboardEvent.code. The steps are
// the show's keys unless it is paused; the others are never the show's. Every other key is, and
// the show takes any key alike, so that a laptop without a Pause key pauses with P.
struct HostKey {
  uint16_t usage;
  std::string_view code;
  HostAction action;
  bool whilePaused;
};
extern const HostKey kHostKeys[];
extern const size_t kHostKeyCount;

std::optional<HostAction> HostActionAtUsage(int usage, bool paused);
std::optional<HostAction> HostActionAtCode(std::string_view code, bool paused);

// Where a jump of the player lands from `frame` on screen: a frame from 1 to the show's last;
// nothing for the pause, the sound's keys and a next chapter after the last.
std::optional<uint64_t> HostActionTarget(HostAction action, uint64_t frame);

}  // namespace host
