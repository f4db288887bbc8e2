#pragma once

#include <cstdint>

// The driver's small routines and state, which the effects share; the driver's order of events
// sits above them and the effects, in driver/driver.h.

extern bool SoundOn;          // a sound device was chosen; read once, at the end
extern uint16_t RomFont[2];   // the BIOS 8 x 8 font: segment, then offset
extern uint16_t LoopCounter;  // scratch counter of the driver, the logo drop and the plasma

// Waits count + 1 retraces.
void WaitFrames(uint16_t count);
// Throws away every waiting key, both codes of an extended key; never waits.
void FlushKeys();
void GetRomFont();
