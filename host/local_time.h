#pragma once

#include "pc/clock.h"

namespace host {

// The real time of day on this computer's clock, as DOS would report it.
pc::TimeOfDay LocalTimeOfDay();

}  // namespace host
