/*
 * Retrace waits, keyboard draining and the ROM font's address, around globals the effects share.
 */
#include "routines/routines.h"

#include "pc/dos.h"
#include "vga/modex.h"

bool SoundOn;
uint16_t RomFont[2];
uint16_t LoopCounter;

void WaitFrames(uint16_t count) {
  uint16_t i = 0;
  while (true) {
    WaitRetrace();
    // Tested before the increment, so a count of 65535 still ends.
    if (i == count) break;
    ++i;
  }
}

void FlushKeys() {
  while (pc::KeyPressed()) pc::ReadKey();
}

void GetRomFont() {
  uint16_t segment = 0;
  uint16_t offset = 0;
  pc::BiosFontAddress(3, segment, offset);
  RomFont[0] = segment;
  RomFont[1] = offset;
}
