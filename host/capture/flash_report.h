#pragma once

#include <memory>

#include "host/files/output_file.h"
#include "host/run/capture_host.h"

namespace host {

// --flashes FILE: the run's flashes by WCAG 2.3.1 (host/frame/flash_meter.h), one CSV line for
// each second of the run: its frames, the largest part of the picture (in percent) that flashed
// more than three times in a second up to any of its frames, in general and in red, and
// whether either reaches the rule's quarter.
std::unique_ptr<FrameSink> MakeFlashSink(OutputFile file);

}  // namespace host
