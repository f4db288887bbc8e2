#pragma once

#include <cstdint>

// The logo drop: the logo decodes unseen into page 0 while the blank page 1 is shown, slides
// down into view in 21 frames by the start address alone, stands for 301 frames and fades to
// white in 128. It never looks at the keyboard.

extern uint16_t LogoStep;  // the step counter of the drop and of the fade

void LogoDropPart();
