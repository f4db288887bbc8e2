#include "host/capture/video_extras.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "host/player/captions.h"
#include "host/player/chapters.h"
#include "pc/music_kit.h"

namespace host {

std::string VideoMetadata(uint64_t first, uint64_t last, bool chapters) {
  std::string text = ";FFMETADATA1\ntitle=Out of Orbit\nartist=MQ\ndate=1996\n";
  if (!chapters) return text;
  const uint64_t origin = FrameMilliseconds(first);
  for (size_t i = 0; i < kChapterCount; ++i) {
    const uint64_t from = std::max(kChapters[i].first, first);
    const uint64_t to = std::min(ChapterLast(i), last);
    if (from > to) continue;
    std::string name(kChapters[i].name);
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    text +=
        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + std::to_string(FrameMilliseconds(from) - origin) +
        "\nEND=" + std::to_string(FrameMilliseconds(to + 1) - origin) + "\ntitle=" + name + "\n";
  }
  return text;
}

VideoExtras ExtrasFor(VideoProfile profile, FrameRange frames, bool keys) {
  VideoExtras extras;
  if (profile == VideoProfile::kArchive) return extras;
  const uint64_t last = std::min(frames.last, kLastFrame);
  extras.metadata = VideoMetadata(frames.first, last, !keys);
  if (!keys) {
    extras.captions = CaptionsWebVtt(frames.first, last);
    // A clip without a text has no track of them.
    if (extras.captions.find("-->") == std::string::npos) extras.captions.clear();
  }
  extras.gain = 0;  // the device's, once the music has started
  return extras;
}

double LoudnessGain(int16_t device) {
  // ffmpeg's ebur128 over the whole run's sound through LoudnessFilter and AAC: the Sound
  // Blaster's music is at -19.5 LUFS, the speaker's at -17.9; the limiter takes 0.2 and 0.4 LU.
  return device == pc::kSoundBlaster ? 5.7 : 4.3;
}

std::string LoudnessFilter(double gain) {
  char text[160];
  std::snprintf(text, sizeof text,
                "volume=%.1fdB,aresample=192000,alimiter=limit=0.794:level=false:latency=true,"
                "aresample=48000",
                gain);
  return text;
}

}  // namespace host
