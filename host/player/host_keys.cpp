/*
 * Turns a key into a player action and an action into the frame to jump to. Both lookups, by usage
 * and by code, search one table through Find, which also applies the pause rule. HostActionTarget
 * then works from the frame and the chapter table alone, and keeps no state.
 */
#include "host/player/host_keys.h"

#include <algorithm>

#include "host/player/chapters.h"

namespace host {

const HostKey kHostKeys[] = {
    {0x4E, "PageDown", HostAction::kNextChapter, false},
    {0x4B, "PageUp", HostAction::kChapterStart, false},
    {0x4A, "Home", HostAction::kShowStart, false},
    {0x48, "Pause", HostAction::kPause, false},
    {0x13, "KeyP", HostAction::kPause, false},
    {0x10, "KeyM", HostAction::kMute, false},
    {0x7F, "AudioVolumeMute", HostAction::kMute, false},
    {0x2E, "Equal", HostAction::kVolumeUp, false},
    {0x57, "NumpadAdd", HostAction::kVolumeUp, false},
    {0x80, "AudioVolumeUp", HostAction::kVolumeUp, false},
    {0x2D, "Minus", HostAction::kVolumeDown, false},
    {0x56, "NumpadSubtract", HostAction::kVolumeDown, false},
    {0x81, "AudioVolumeDown", HostAction::kVolumeDown, false},
    {0x4F, "ArrowRight", HostAction::kStepForward, true},
    {0x37, "Period", HostAction::kStepForward, true},
    {0x50, "ArrowLeft", HostAction::kStepBack, true},
    {0x36, "Comma", HostAction::kStepBack, true},
};
const size_t kHostKeyCount = sizeof kHostKeys / sizeof kHostKeys[0];

namespace {

// Two seconds: within them, PageUp goes on to the chapter before.
constexpr uint64_t kRewindFrames = 140;

template <typename Match>
std::optional<HostAction> Find(Match match, bool paused) {
  for (size_t i = 0; i < kHostKeyCount; ++i) {
    // A step key matches only while paused: usage 0x4F gives kStepForward then, and nothing while
    // the show runs.
    if (match(kHostKeys[i]) && (paused || !kHostKeys[i].whilePaused)) return kHostKeys[i].action;
  }
  return std::nullopt;
}

}  // namespace

std::optional<HostAction> HostActionAtUsage(int usage, bool paused) {
  return Find([usage](const HostKey& key) { return key.usage == usage; }, paused);
}

std::optional<HostAction> HostActionAtCode(std::string_view code, bool paused) {
  return Find([code](const HostKey& key) { return key.code == code; }, paused);
}

std::optional<uint64_t> HostActionTarget(HostAction action, uint64_t frame) {
  // Frame 0 counts as 1, so that frame - first below can't wrap; a frame past the end counts as
  // the last.
  frame = std::clamp<uint64_t>(frame, 1, kLastFrame);
  const size_t chapter = ChapterAt(frame);
  switch (action) {
    case HostAction::kNextChapter:
      if (chapter + 1 == kChapterCount) return std::nullopt;
      return kChapters[chapter + 1].first;
    case HostAction::kChapterStart: {
      const uint64_t first = kChapters[chapter].first;
      // From frame 1400, 61 frames into the plasma, this goes to the logo's 688; from 1479, 140
      // frames in, to the plasma's own 1339. The first chapter has none before it and restarts at
      // 1.
      if (frame - first < kRewindFrames && chapter > 0) return kChapters[chapter - 1].first;
      return first;
    }
    case HostAction::kShowStart: return 1;
    // Steps stop at the show's ends instead of wrapping round.
    case HostAction::kStepForward: return std::min(frame + 1, kLastFrame);
    case HostAction::kStepBack: return frame > 1 ? frame - 1 : 1;
    case HostAction::kPause:
    case HostAction::kMute:
    case HostAction::kVolumeUp:
    case HostAction::kVolumeDown: break;
  }
  return std::nullopt;
}

}  // namespace host
