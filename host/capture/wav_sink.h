#pragma once

#include <memory>
#include <string>

#include "host/run/capture_host.h"
#include "host/run/capture_sound.h"

namespace host {

// --wav FILE: the sound of the run as a WAV file, 8-bit unsigned mono PCM at the mixing rate,
// the samples of every frame from `first` on in turn. Without music it holds no samples (its
// header then names 16,000 Hz).
std::unique_ptr<FrameSink> MakeWavSink(OutputFile file, CaptureSound& sound, uint64_t first = 1);

}  // namespace host
