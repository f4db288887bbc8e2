#pragma once

#include <cstdint>

// A stored text: a length (0 to 20) and 20 character bytes, zero beyond the length.
struct TextLine {
  uint8_t length;
  char text[20];
};
static_assert(sizeof(TextLine) == 21, "text lines are stored 21 bytes apart");
