#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/capture/options.h"
#include "host/capture/video_format.h"

namespace host {

// What a web or upload video carries beyond an archive's pictures and sound: its tags (title,
// artist, year) and the show's chapters as an ffmpeg metadata file, the captions of the show's
// texts as WebVTT, and its sound brought to the loudness video sites play at. ffmpeg reads the
// two texts from pipes after the sound's.
struct VideoExtras {
  std::string metadata;        // ";FFMETADATA1" and its lines; empty for none
  std::string captions;        // WebVTT; empty for none
  std::optional<double> gain;  // dB before the limiter; none: the show's own levels
};

// The extras of a video of `frames` for `profile`: none for archives; a run with keys has
// other times than the chapters' and the captions', and keeps only the tags.
VideoExtras ExtrasFor(VideoProfile profile, FrameRange frames, bool keys);

// The metadata file: the tags, and the chapters within frames `first` to `last` (cut to them),
// in milliseconds from frame `first`'s retrace.
std::string VideoMetadata(uint64_t first, uint64_t last, bool chapters);

// The gain that brings the music as `device` plays it (pc::kPcSpeaker or pc::kSoundBlaster) to
// -14 LUFS integrated through LoudnessFilter, measured once over the run without keys (at any
// mixing rate from 4000 to 25000 it lands within 0.7 LU).
double LoudnessGain(int16_t device);

// ffmpeg's sound filter: the gain, then a limiter at -2 dBFS on the sound at four times 48 kHz,
// which holds its true peak under -1 dBTP after AAC or Opus, its delay taken out so that the
// sound stays in step with the pictures.
std::string LoudnessFilter(double gain);

}  // namespace host
