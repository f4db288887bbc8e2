#include "driver/driver.h"

#include "dots/dot_cloud.h"
#include "dots/dot_grid.h"
#include "dots/dot_scroller.h"
#include "driver/sound_setup.h"
#include "pc/dos.h"
#include "plasma/plasma.h"
#include "routines/routines.h"
#include "textfx/credits.h"
#include "textfx/logo_drop.h"
#include "textfx/title_texts.h"
#include "vga/modex.h"
#include "vga/palette.h"

void EndOfShow() {
  pc::BiosSetVideoMode(0x13);
  if (SoundOn) pc::MusicStop();
  pc::BiosSetVideoMode(0x03);
}

void KorvidMain() {
  SoundOn = false;
  // The sound questions come first, in text mode.
  SoundSetup();
  GetRomFont();
  SetModeX();
  // The title texts.
  TitleTextsPart();
  // The logo drop, which ends all white.
  LogoDropPart();
  // A pause on the white screen.
  WaitFrames(200);
  // The plasma, which ends with the whole screen in colour 0, white in its palettes.
  PlasmaPart();
  // Colour 0 then fades from white to black over 64 frames.
  for (LoopCounter = 63;; --LoopCounter) {
    WaitRetrace();
    const auto v = static_cast<uint8_t>(LoopCounter);
    SetDacColor(0, v, v, v);
    if (LoopCounter == 0) break;
  }
  // The dot grid, the dot scroller and the dot cloud, in mode 13h.
  DotGridPart();
  DotScrollerPart();
  DotCloudPart();
  // The credits.
  CreditsPart();
  EndOfShow();
}
