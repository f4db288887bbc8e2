#pragma once

// The show's order of events, on top of the effects (and of the routines they share, in
// routines/routines.h).

// The program entry: the whole show, from the sound questions to text mode.
void KorvidMain();

// The end of the run: mode 13h, the music stopped if it plays, text mode.
void EndOfShow();
