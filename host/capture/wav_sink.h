#pragma once

#include <memory>
#include <string>

#include "host/capture/capture_host.h"
#include "host/capture/capture_sound.h"

namespace host {

// --wav FILE: the sound of the run as a WAV file, 8-bit unsigned mono PCM at the mixing rate,
// every frame's samples in turn. Without music it holds no samples (its header then names
// 16,000 Hz). The file is made at once, so that a name that cannot be written is reported
// before the run; nothing with the reason then.
std::unique_ptr<FrameSink> MakeWavSink(const std::string& path, CaptureSound& sound,
                                       std::string& error);

}  // namespace host
