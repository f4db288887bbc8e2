#pragma once

#include <cstdint>

// The show's order of events and the small routines the effects share.

extern bool SoundOn;           // a sound device was chosen; read once, at the end
extern uint16_t RomFont[2];    // the BIOS 8 x 8 font: segment, then offset
extern uint16_t LoopCounter;   // scratch counter of the driver, the logo drop and the plasma

// The program entry: the whole show, from the sound questions to text mode.
void KorvidMain();

// Waits count + 1 retraces.
void WaitFrames(uint16_t count);
// Throws away every waiting key, both codes of an extended key; never waits.
void FlushKeys();
void GetRomFont();

// The end of the run: mode 13h, the music stopped if it plays, text mode.
void EndOfShow();
