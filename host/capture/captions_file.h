#pragma once

#include <memory>

#include "host/capture/options.h"
#include "host/files/output_file.h"
#include "host/run/capture_host.h"

namespace host {

// --captions FILE: the show's texts as WebVTT (host/player/captions.h), those of the clip of
// --frames with times from its first frame, written once the run has gone through it.
std::unique_ptr<FrameSink> MakeCaptionsSink(OutputFile file, FrameRange frames);

}  // namespace host
