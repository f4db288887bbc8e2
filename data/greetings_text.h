#pragma once

#include <cstdint>

// A length-prefixed text of up to 255 characters: character t (1 to length) is characters[t - 1].
struct LengthPrefixedText {
  uint8_t length;
  char characters[255];
};
static_assert(sizeof(LengthPrefixedText) == 256);

// The greetings that the dot scroller feeds through its strip, with blanks behind them so the
// last name leaves the strip before the part ends.
extern const LengthPrefixedText GreetingsText;
