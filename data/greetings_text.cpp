/*
 * Holds the scroller's text; its length byte, 131, includes the 14 trailing blanks.
 */
#include "data/greetings_text.h"

constinit const LengthPrefixedText GreetingsText = {
    131,
    "GREETINGS TO TAPE SMASHERS, QUASARS, VORTEX, COPPERLINE MAGIC, PAPERCLIP CONSORTIUMS, "
    "HEXAGRAM CREW, QRX AND NULLWARE"
    "              ",
};
