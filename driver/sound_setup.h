#pragma once

#include <cstdint>

// The sound questions at the start, and the music kit's settings they lead to.

extern int16_t
    SoundDevice;  // the first answer, then the kit's device: 0 PC speaker, 7 Sound Blaster
extern int16_t MixingRate;       // the second answer: samples a second, 4000 to 25000
extern uint16_t MusicOption;     // the kit's effect switch: 0, off
extern uint16_t MusicPlayMode;   // 4: the song starts again from its first position when it ends
extern char MusicFileName[256];  // the module, a bare name of up to 255 characters
extern uint16_t MusicStatus;     // written by MusicStart, never read

// The mixing rates the second question takes.
inline constexpr int16_t LowestMixingRate = 4000;
inline constexpr int16_t HighestMixingRate = 25000;

// Asks for the sound device and the mixing rate on the console and, when a device is chosen,
// starts the music. SoundOn tells afterwards whether it plays. At the end of the input the
// show runs silent.
void SoundSetup();

// Reads a whole number from the console: codes 1 to 32 are skipped across lines (a NUL counts as
// an answer's character), the first 32 characters of the answer are taken, an optional sign,
// then decimal digits or "$" and hexadecimal digits; the rest of its line (at most 255
// characters in all, pc::Console) is discarded. A number beyond the 16-bit range is
// stored as the nearest end of the range, which no question takes. Anything else is run-time
// error 106. False at the end of the input before an answer is complete.
bool ReadWholeNumber(int16_t& value);
