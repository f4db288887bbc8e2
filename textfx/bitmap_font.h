#pragma once

#include <cstdint>

#include "data/text_line.h"

// The 16 x 16 bitmap font. Its glyph sheet lies in video rows 0 to 31 of mode X: 40 cells,
// 20 to a row of cells, cell c at byte column 4 (c mod 20) of video row 16 (c div 20). A text
// is drawn by copying cells inside video memory through the latches, so the font never exists
// in main memory. Character k is drawn with cell k - 65: A to Z are cells 0 to 25, and the
// characters after Z reach the digits 0 to 9 ("[" to "d") and the colon, period, comma and
// hyphen ("e" to "h"). A space draws nothing.

// The advance widths in video bytes (4 pixels each): 2 for I, f (the period) and space, else 4.
uint8_t TextWidth(const TextLine& line);

// Copies one cell so that its top-left pixel lands at byte column x of video row y. Needs the
// latch copy of BeginLatchCopy; the cell's background is copied too.
void DrawGlyph(uint8_t cell, uint16_t x, uint16_t y);

// Draws the text from byte column x of video row y, left to right; under its spaces the earlier
// pixels stay. Needs the latch copy of BeginLatchCopy.
void DrawText(const TextLine& line, uint16_t x, uint16_t y);
